// Terminal core tests: Big5 board text rendered by tmux through luit, compared row by row with our decoded cells.
#include "screen_fixture.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <random>

#include "platform/codepage.h"

namespace norva::test {
namespace {

// Board-like rows: colour codes between characters, hanzi only from the common
// range (no symbols of ambiguous width), cursor jumps, nothing crossing the
// right edge. The last row holds the marker the test waits for.
std::string Big5Page() {
    std::mt19937 rng(7);
    const std::u32string words[] = {U"精華區", U"看板", U"中文", U"測試", U"文章", U"作者", U"標題", U"時間"};
    std::string out = "\x1b[2J";
    for (int row = 1; row <= 23; ++row) {
        if (rng() % 4 == 0) continue;
        out += "\x1b[" + std::to_string(row) + ";" + std::to_string(1 + rng() % 20) + "H";
        int width = 0;
        while (width < 50) {
            out += "\x1b[" + std::to_string(rng() % 2) + ";3" + std::to_string(rng() % 8) + "m";
            if (rng() % 3 == 0) {
                out += "ab 12";
                width += 5;
            } else {
                const std::u32string& w = words[rng() % 8];
                out += Encode(w, CodePage::Big5);
                width += static_cast<int>(w.size()) * 2;
            }
        }
        out += "\x1b[m";
    }
    return out + "\x1b[25;1HEND.";
}

std::string Utf8(const std::u32string& s) { return QString::fromUcs4(s.data(), static_cast<qsizetype>(s.size())).toStdString(); }

std::string RightTrimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TEST(ScreenTmuxBig5, RowsMatchTmuxThroughLuit) {
    const QString tmux = QStandardPaths::findExecutable("tmux");
    const QString luit = QStandardPaths::findExecutable("luit");
    if (tmux.isEmpty() || luit.isEmpty()) GTEST_SKIP() << "tmux or luit (x11-utils) is not installed";
    // Without its table luit passes Big5 on with the eighth bit stripped.
    if (!QFile::exists("/usr/share/fonts/X11/encodings/large/big5.eten-0.enc.gz"))
        GTEST_SKIP() << "luit's Big5 table (xfonts-encodings) is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string page = Big5Page();
    const QString file = dir.filePath("page.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(page.data(), static_cast<qint64>(page.size()));
    }
    const QString socket = dir.filePath("tmux.sock");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LANG", "C.UTF-8");
    env.insert("LC_ALL", "C.UTF-8");
    env.remove("TMUX");
    const auto run = [&](const QStringList& args, QByteArray* out = nullptr) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(tmux, QStringList{"-u", "-f", "/dev/null", "-S", socket} + args);
        const bool ok = p.waitForFinished(10000) && p.exitCode() == 0;
        if (out) *out = p.readAllStandardOutput();
        return ok;
    };
    ASSERT_TRUE(run({"new-session", "-d", "-x", "80", "-y", "25",
                     luit + " -encoding Big5 -- /bin/cat " + file + "; exec sleep 60"}));
    QByteArray captured;
    bool done = false;
    for (int i = 0; i < 100 && !done; ++i) {  // the peer needs a moment to draw the page
        QThread::msleep(100);
        done = run({"capture-pane", "-p"}, &captured) && captured.contains("END.");
    }
    run({"kill-server"});
    ASSERT_TRUE(done) << "tmux never showed the page";

    TScreen s;
    s.FeedString(page);
    const QList<QByteArray> theirs = captured.split('\n');
    ASSERT_GE(theirs.size(), 25);
    for (int r = 0; r < 25; ++r) {
        const TLine& l = s.LineAt(r);
        const std::string bytes(reinterpret_cast<const char*>(l.Text), 80);
        EXPECT_EQ(RightTrimmed(Utf8(Decode(bytes, CodePage::Big5))), RightTrimmed(theirs[r].toStdString())) << "row " << r;
    }
}

}  // namespace
}  // namespace norva::test
