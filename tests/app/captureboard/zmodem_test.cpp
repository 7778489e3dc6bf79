// The capture on a ZModem site against the scripted board running lrzsz's sz: the article
// is filed byte for byte under a stamp name, shown and listed; a transfer cut short files
// nothing; the binding lasts one transfer, so later downloads land in zdownload/ again.
#include "boardsession.h"
#include "common/editsite.h"

#include "net/telnet/tncnx.h"
#include "net/zmodem/zpmodem.h"
#include "net/zmodem/zstatdlg.h"

#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

using namespace boardtest;
using namespace norva;

namespace {

bool HaveSz() { return HaveBoard() && QFile::exists("/usr/bin/sz"); }

// A Big5 article with colours, a title on line 2 and 0xFF bytes (doubled on the telnet
// link, single in the file).
std::string ArticleText(int bodyLines) {
    std::string t = B5("作者: sysop (站長) 看板: Test") + "\r\n" + B5("標題: 測試 ZModem 文章") + "\r\n\r\n";
    for (int i = 1; i <= bodyLines; ++i)
        t += "\x1b[1;33m" + B5(QString("第%1行 許功蓋").arg(i)) + "\x1b[m \xFF\xFF end\r\n";
    return t;
}

std::string Fixture(const QTemporaryDir& dir, const std::string& text) {
    const std::string path = dir.path().toStdString() + "/article.txt";
    QFile f(QString::fromStdString(path));
    f.open(QIODevice::WriteOnly);
    f.write(text.data(), qint64(text.size()));
    return path;
}

QStringList Files(const std::string& folder) {
    return QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::NoDotAndDotDot);
}

}  // namespace

TEST(CaptureZModem, ArticleFiledShownListedThenDownloadsAreDownloadsAgain) {
    if (!HaveSz()) GTEST_SKIP() << "no python3 or lrzsz's sz";
    QTemporaryDir dir;
    const std::string text = ArticleText(40);
    const std::string fixture = Fixture(dir, text);
    Session s(0, QString::fromStdString("kind=0,pages=1,zmodem=" + fixture));
    testsite::EditSite(s.panel, [](TSiteRecord& r) { r.ZModem = 1; });
    ASSERT_TRUE(s.Open());
    TTnCnx* cnx = s.panel->GetEmulator()->TelnetCnx();
    const std::string downloads = cnx->DownloadPath();
    EXPECT_EQ(downloads, ProgramFolder() + "zdownload/");

    s.panel->StartCapture(s.panel);
    EXPECT_TRUE(s.panel->ArchiveBound());
    EXPECT_EQ(cnx->DownloadPath(), ProgramFolder() + "archive/");
    ASSERT_TRUE(s.board->WaitFor([&] { return !s.panel->ArchiveBound(); }, 30000));
    EXPECT_EQ(s.Received().substr(0, 5), "\x19y\r\r*");  // the command, then the receiver's headers
    EXPECT_TRUE(s.errors.empty()) << (s.errors.empty() ? "" : s.errors[0].toStdString());

    ASSERT_EQ(s.reader->BatchCount(), 1);
    const std::string name = s.reader->Batch()[0].FileName;
    EXPECT_TRUE(QRegularExpression("^[0-9A-V]{7}-[0-9A-V]{7}\\.txt$").match(QString::fromStdString(name)).hasMatch())
        << name;
    std::string filed;
    ASSERT_TRUE(ReadWholeFile(ProgramFolder() + "archive/" + name, filed));
    EXPECT_EQ(filed, text);
    EXPECT_EQ(Files(ProgramFolder() + "archive"), QStringList{QString::fromStdString(name)});
    // Shown in the reader, titled from line 2's 7th byte on.
    EXPECT_TRUE(s.reader->isVisible());
    ASSERT_GE(s.reader->TextView1->GetLines().size(), 3u);
    EXPECT_EQ(s.reader->TextView1->GetLines()[1], B5("標題: 測試 ZModem 文章"));
    EXPECT_EQ(s.reader->Batch()[0].Title, B5("測試 ZModem 文章"));
    EXPECT_EQ(s.reader->Indicator(), TAnsiReadForm::kGreen);
    EXPECT_EQ(cnx->DownloadPath(), downloads);

    // The user's own download afterwards keeps its name and lands in zdownload/.
    s.panel->GetEmulator()->SendStr("\x19y\r\r");
    ASSERT_TRUE(s.board->WaitFor([&] { return s.board->Of("SZEND").size() == 2 && cnx->FilterState() == fsIdle; }, 30000));
    std::string downloaded;
    ASSERT_TRUE(ReadWholeFile(ProgramFolder() + "zdownload/article.txt", downloaded));
    EXPECT_EQ(downloaded, text);
    EXPECT_EQ(s.reader->BatchCount(), 1);
    EXPECT_EQ(Files(ProgramFolder() + "archive").size(), 1);
}

TEST(CaptureZModem, TransferCutShortFilesNothing) {
    if (!HaveSz()) GTEST_SKIP() << "no python3 or lrzsz's sz";
    enum How { kKilled, kCancelled };
    for (How how : {kKilled, kCancelled}) {
        const char* label = how == kKilled ? "sz killed" : "dialog cancel";
        QTemporaryDir dir;
        // ~135 KB, of which the board passes on 8 KB and then holds sz's stream until the
        // cancel or sz's end: sz, blocked on its full pipe, has sent at most some 80 KB when
        // it is killed, so the transfer is cut short however slowly the test runs.
        const std::string fixture = Fixture(dir, ArticleText(4000));
        Session s(0, QString::fromStdString("kind=0,pages=1,zhold=8,zmodem=" + fixture));
        testsite::EditSite(s.panel, [](TSiteRecord& r) { r.ZModem = 1; });
        ASSERT_TRUE(s.Open()) << label;
        TTnCnx* cnx = s.panel->GetEmulator()->TelnetCnx();
        s.panel->StartCapture(s.panel);
        ASSERT_TRUE(s.board->WaitFor([&] { return cnx->FilterState() != fsIdle && cnx->Engine(); }, 15000)) << label;
        auto* z = dynamic_cast<TzpModem*>(cnx->Engine());
        ASSERT_NE(z, nullptr) << label;
        // Part of the file has come, and the board has logged its sender and holds the rest.
        ASSERT_TRUE(s.board->WaitFor([&] {
            return z->Core().RxPos() > 0 && !s.board->Of("SZ").empty() && !s.board->Of("ZHOLD").empty();
        }, 15000)) << label;
        if (how == kKilled) {
            ::kill(std::stoi(s.board->Of("SZ")[0].arg), SIGKILL);
            // The engine gives up on a silent sender sooner than it would on a real link.
            TZModemSettings settings = z->Core().Settings();
            settings.InactivityMs = 1000;
            z->Core().Configure(settings);
        } else {
            Tzstatfrm* dlg = nullptr;
            ASSERT_TRUE(s.board->WaitFor([&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<Tzstatfrm*>(w); d && d->isVisible()) dlg = d;
                return dlg != nullptr;
            }, 15000)) << label;
            dlg->psCancel->click();
        }
        ASSERT_TRUE(s.board->WaitFor([&] { return !s.panel->ArchiveBound(); }, 20000)) << label;
        EXPECT_EQ(s.reader->BatchCount(), 0) << label;
        for (const QString& f : Files(ProgramFolder() + "archive"))
            EXPECT_FALSE(f.endsWith(".txt")) << label << " left " << f.toStdString();
        ASSERT_EQ(s.errors.size(), 1u) << label;
        EXPECT_EQ(s.errors[0], QString::fromUtf8("文章沒有完整收到，沒有存檔。")) << label;
        EXPECT_EQ(cnx->DownloadPath(), ProgramFolder() + "zdownload/") << label;
    }
}
