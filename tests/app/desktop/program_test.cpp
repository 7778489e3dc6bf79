// The norva program on the desktop, as a user quits it: with a connected tab and an input
// window open, closing the main window asks its one question (in Qt's buttons, in
// Chinese) and then ends the program with its input window, its instance channel and
// its hot key; the next start is a program of its own, not a hand-over.
#include <gtest/gtest.h>

#include <QProcess>

#include "app/instance/instancekit.h"
#include "desktopkit.h"

using desktopkit::Shot;
using desktopkit::Xdotool;

extern desktopkit::Desktop* g_desktop;

namespace {

class ProgramOnDesktop : public instancekit::InstanceTest {
protected:
    void SetUp() override {
        if (!g_desktop->Ok()) GTEST_SKIP() << "needs Xvfb, openbox, trayer and xdotool";
        InstanceTest::SetUp();
        if (IsSkipped()) return;
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("NORVA_HOME", home.path());
        env.insert("XDG_RUNTIME_DIR", runtime.path());
    }

    // The shown windows of a norva process (each titled "... — NORVA"; the search by
    // process also finds the notification area's panel).
    static QStringList Windows(QProcess* p) {
        QStringList out;
        for (const QString& id : Xdotool({"search", "--onlyvisible", "--pid", QString::number(p->processId()), "--name", "."})
                                     .split('\n', Qt::SkipEmptyParts))
            if (Xdotool({"getwindowname", id}).endsWith(QStringLiteral("NORVA"))) out << id;
        return out;
    }
    // Each shown window's title, for the reports.
    static std::string Titles(QProcess* p) {
        QStringList out;
        for (const QString& id : Windows(p)) out << Xdotool({"getwindowname", id});
        return out.join(QStringLiteral(" | ")).toStdString();
    }
    // Waits until the process shows count windows, one of them with a title that starts
    // with first (compared here: xdotool's own search does not match non-ASCII titles).
    static bool WaitWindows(QProcess* p, int count, const QString& first = {}) {
        return testkit::WaitFor([&] {
            const QStringList ids = Windows(p);
            if (ids.size() != count) return false;
            if (first.isEmpty()) return true;
            for (const QString& id : ids)
                if (Xdotool({"getwindowname", id}).startsWith(first)) return true;
            return false;
        }, 30000);
    }
};

}  // namespace

TEST_F(ProgramOnDesktop, QuittingWithAnInputWindowOpenEndsTheProgram) {
    paneltest::FakeBoard board("quiet");
    ASSERT_GT(board.Port(), 0);
    QProcess* norva = Start({QStringLiteral("telnet://127.0.0.1:%1/").arg(board.Port())});
    ASSERT_TRUE(WaitConnects(board, 1));
    ASSERT_TRUE(Listening());
    ASSERT_TRUE(WaitWindows(norva, 1)) << Titles(norva);
    const QString main = Windows(norva).front();

    // 檢視 > 輔助輸入窗, from the keyboard.
    Xdotool({"windowactivate", "--sync", main});
    Xdotool({"key", "--delay", "150", "alt+v", "Down", "Down", "Down", "Return"});
    ASSERT_TRUE(WaitWindows(norva, 2, QStringLiteral("輔助輸入窗"))) << "the input window opened: " << Titles(norva);

    // The window manager's close of the main window: the connected tab asks first.
    Xdotool({"windowactivate", "--sync", main});
    Xdotool({"key", "alt+F4"});
    ASSERT_TRUE(WaitWindows(norva, 3)) << "the question box joined the two windows: " << Titles(norva);
    QTest::qWait(300);  // painted, for the picture
    EXPECT_TRUE(desktopkit::Desktop::Picture(Shot("quit-question.png")));
    Xdotool({"key", "y"});

    EXPECT_EQ(Finish(norva), 0) << "the program ended with its main window";

    // Nothing answers on the instance channel any more: the next start runs on its own.
    QProcess* next = Start({});
    ASSERT_TRUE(Listening()) << "a program of its own";
    EXPECT_TRUE(WaitWindows(next, 1)) << "with its own window";
    EXPECT_EQ(next->state(), QProcess::Running) << "not a second start handing over";
}
