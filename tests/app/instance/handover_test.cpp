// A second norva hands its command line to the running one and ends: addresses, site
// names from the locale, its own path, toolkit options after "--", two at once; the
// running one answering "not me", killed, or never taking the text.
#include <signal.h>

#include <QTest>

#include "platform/owntexts.h"
#include "app/model/book.h"
#include "app/model/siterecord.h"
#include "app/ui/instance.h"
#include "instancekit.h"

using namespace norva;
using namespace instancekit;

namespace {

QString Address(int port) { return QStringLiteral("telnet://127.0.0.1:%1/x.exe").arg(port); }

// A book with one site on the board, named by Big5 bytes.
void WriteBook(const std::string& name, int port) {
    TAddressBook book;
    TSiteRecord rec;
    InitSiteRecord(rec);
    rec.NodeKind = 2;
    rec.Name = name;
    rec.Host = "127.0.0.1";
    rec.Port = std::to_string(port);
    rec.IsBBS = 0;
    rec.AutoLogin = 0;
    rec.UseSSH = 0;
    rec.UseProxy = 0;
    book.AddTreeNode(name, book.FirstNode(), rec);
    ASSERT_TRUE(book.SaveBook());
}

}  // namespace

TEST_F(InstanceTest, SecondStartsHandOverAndEnd) {
    paneltest::FakeBoard board("quiet");
    ASSERT_GT(board.Port(), 0);
    QProcess* a = Start();
    ASSERT_TRUE(Listening()) << a->readAllStandardError().toStdString();
    const QString url = Address(board.Port());
    struct Case {
        const char* what;
        QStringList args;
        int opens;
    } cases[] = {
        {"an address whose path names an .exe", {url}, 1},
        {"the program's own path first", {NorvaExe(), url}, 1},
        {"toolkit options after --", {"--", "-platform", "nonexistent", url}, 1},
        {"no arguments: the window only comes forward", {}, 0},
    };
    for (const Case& c : cases) {
        const int before = Connects(board);
        QProcess* b = Start(c.args);
        EXPECT_EQ(Finish(b), 0) << c.what << ": " << b->readAllStandardError().toStdString();
        if (c.opens) {
            EXPECT_TRUE(WaitConnects(board, before + c.opens)) << c.what;
        } else {
            QTest::qWait(1000);
            EXPECT_EQ(Connects(board), before) << c.what;
        }
    }
    // Two at once: both handed over, both opened by the running one.
    const int before = Connects(board);
    QProcess* b1 = Start({url});
    QProcess* b2 = Start({url});
    EXPECT_EQ(Finish(b1), 0);
    EXPECT_EQ(Finish(b2), 0);
    EXPECT_TRUE(WaitConnects(board, before + 2));
    EXPECT_EQ(a->state(), QProcess::Running);
}

TEST_F(InstanceTest, SiteNamesComeFromTheLocale) {
    paneltest::FakeBoard board("quiet");
    ASSERT_GT(board.Port(), 0);
    const std::string big5 = "\xB4\xFA\xB8\xD5\xAF\xB8";  // 測試站
    WriteBook(big5, board.Port());
    QProcessEnvironment utf8 = env;
    utf8.insert("LC_ALL", "C.UTF-8");
    // The first start opens its first argument; a second one hands the same name over.
    QProcess* a = Start({QStringLiteral("測試站")}, utf8);
    EXPECT_TRUE(WaitConnects(board, 1)) << a->readAllStandardError().toStdString();
    ASSERT_TRUE(Listening());
    QProcess* b = Start({QStringLiteral("測試站")}, utf8);
    EXPECT_EQ(Finish(b), 0);
    EXPECT_TRUE(WaitConnects(board, 2));
}

TEST_F(InstanceTest, RunningCopyWithTheOptionOffLetsTheSecondRun) {
    paneltest::FakeBoard board("quiet");
    ASSERT_GT(board.Port(), 0);
    WriteIni(false);
    Start({Address(board.Port())});
    ASSERT_TRUE(WaitConnects(board, 1)) << "settings read, target opened";
    ASSERT_TRUE(Listening());
    WriteIni(true);  // the second start asks; the running one answers that it does not take over
    QProcess* b = Start({Address(board.Port())});
    EXPECT_TRUE(WaitConnects(board, 2)) << "the second start opens its target itself";
    EXPECT_TRUE(StillRunning(b, 500)) << b->exitCode() << " " << b->readAllStandardError().toStdString();
}

TEST_F(InstanceTest, KilledCopyLeavesItsSocketToTheNext) {
    paneltest::FakeBoard board("quiet");
    ASSERT_GT(board.Port(), 0);
    QProcess* a = Start();
    ASSERT_TRUE(Listening());
    ::kill(static_cast<pid_t>(a->processId()), SIGKILL);
    a->waitForFinished(10000);
    ASSERT_TRUE(QFileInfo::exists(SocketName())) << "a socket nobody answers on";
    QProcess* b = Start({Address(board.Port())});
    EXPECT_TRUE(WaitConnects(board, 1));
    EXPECT_TRUE(StillRunning(b, 500)) << "the next start runs";
    ASSERT_TRUE(Listening()) << "and took the socket over";
    QProcess* c = Start({Address(board.Port())});
    EXPECT_EQ(Finish(c), 0);
    EXPECT_TRUE(WaitConnects(board, 2));
}

TEST_F(InstanceTest, TextNotTakenEndsWithOne) {
    // A copy that answers the question but never takes the text.
    TSingleInstance fake(home.path(), nullptr, "norva");
    ASSERT_TRUE(fake.Listen());
    int texts = 0;
    fake.OnAsk = [&](const QByteArray& word, const QByteArray&) -> std::optional<QByteArray> {
        if (word == "QUERY") return QByteArray("\x4E\x52\x56\x41", 4);
        ++texts;
        return std::nullopt;
    };
    QProcess* b = Start({"telnet://127.0.0.1:1/"});
    EXPECT_EQ(Finish(b), 1);
    EXPECT_NE(b->readAllStandardError().indexOf(owntext::CommandLineNotTaken), -1);
    EXPECT_EQ(texts, 1);
}
