// The norva program on the desktop, as a user quits it: with a connected tab and an input
// window open, closing the main window asks its one question (in Qt's buttons, in
// Chinese) and then ends the program with its input window, its instance channel and
// its hot key; the next start is a program of its own, not a hand-over. A board's flood of
// bells leaves the window manager free: the window icon is told once, and the question
// still comes up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include "app/instance/instancekit.h"
#include "desktopkit.h"
#include "programsetup.h"
#include "propertywatch.h"

using desktopkit::Shot;
using desktopkit::Xdotool;

extern desktopkit::Desktop* g_desktop;

namespace {

class ProgramOnDesktop : public desktopkit::ProgramsOnDesktop {
protected:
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
    // The processor time a process used so far, in milliseconds.
    static qint64 CpuMs(qint64 pid) {
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly)) return -1;
        const QByteArray stat = f.readAll();
        // After the name in parentheses: state is field 3, user and system time fields 14 and 15.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13) return -1;
        return (fields[11].toLongLong() + fields[12].toLongLong()) * 1000 / sysconf(_SC_CLK_TCK);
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

TEST_F(ProgramOnDesktop, BellFloodLeavesTheWindowManagerFree) {
    paneltest::FakeBoard board("quiet");
    ASSERT_GT(board.Port(), 0);
    QProcess* norva = Start({QStringLiteral("telnet://127.0.0.1:%1/").arg(board.Port())});
    ASSERT_TRUE(WaitConnects(board, 1));
    ASSERT_TRUE(WaitWindows(norva, 1)) << Titles(norva);
    const QString main = Windows(norva).front();
    // Active from the start: the activation that clears the mark comes before the bells
    // (should it reach the program only after the first of them: one clearing, one mark more).
    Xdotool({"windowactivate", "--sync", main});
    desktopkit::PropertyWatch watch(main.toULong());
    ASSERT_TRUE(watch.Ok());
    const qint64 wm = g_desktop->WindowManagerPid(), wmBefore = CpuMs(wm);

    // 400,000 bells, then a question the terminal answers once it has read past them all.
    constexpr int kBells = 400000;
    board.Command("bells " + std::to_string(kBells));
    board.Command("send fffa1801fff0");
    ASSERT_TRUE(board.WaitFor([&] { return board.Of("TTYPE").size() >= 2; }, 120000)) << "the stream was read";
    EXPECT_EQ(board.Of("BELLS").size(), 1u);

    // The window manager's close: the connected tab's question comes up.
    QElapsedTimer asked;
    asked.start();
    Xdotool({"key", "alt+F4"});
    EXPECT_TRUE(WaitWindows(norva, 2)) << "the question box is shown: " << Titles(norva);
    const qint64 questionMs = asked.elapsed();
    const qint64 wmMs = CpuMs(wm) - wmBefore;
    RecordProperty("question_ms", static_cast<int>(questionMs));
    RecordProperty("window_manager_cpu_ms", static_cast<int>(wmMs));
    std::printf("%d bells: the question shown after %lld ms; the window manager used %lld ms of processor time;"
                " window properties changed: %s\n",
                kBells, static_cast<long long>(questionMs), static_cast<long long>(wmMs), watch.Summary().c_str());
    QTest::qWait(300);  // painted, for the picture
    EXPECT_TRUE(desktopkit::Desktop::Picture(Shot("bell-flood-question.png")));
    EXPECT_GE(watch.Changes("_NET_WM_ICON"), 1) << "the icon marked: " << watch.Summary();
    EXPECT_LE(watch.Changes("_NET_WM_ICON"), 3) << "not for every bell: " << watch.Summary();
    EXPECT_LE(watch.AllChanges(), 20) << "no property traffic per bell: " << watch.Summary();
    Xdotool({"key", "y"});
    EXPECT_EQ(Finish(norva), 0);
}
