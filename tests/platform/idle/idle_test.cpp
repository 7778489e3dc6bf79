// The time of the user's last input: the program's own input events, and the X server's
// idle time when running on X11 (a real Xvfb server on a display it chose).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QWindow>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "platform/idle/idle.h"

using namespace norva;

namespace {

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool InX11Child() { return std::getenv("NORVA_IDLE_X11_CHILD") != nullptr; }

TEST(IdleSource, OwnInputCountsKeysAndMouseButNotOtherEvents) {
    if (InX11Child()) GTEST_SKIP();
    ASSERT_EQ(IdleSource(), IdleSourceKind::OwnInput);
    QWindow window;
    uint32_t before = 0, tick = 0;
    ASSERT_TRUE(LastInputTick(before));
    Pause(60);
    QEvent other(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window, &other);
    ASSERT_TRUE(LastInputTick(tick));
    EXPECT_EQ(tick, before) << "no input, no change";
    EXPECT_GE(TickCount() - tick, 50u);

    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(&window, &key);
    ASSERT_TRUE(LastInputTick(tick));
    EXPECT_GE(tick - before, 50u);
    EXPECT_LT(TickCount() - tick, 1000u);

    Pause(60);
    const uint32_t afterKey = tick;
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), QPointF(3, 3), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &move);
    ASSERT_TRUE(LastInputTick(tick));
    EXPECT_GE(tick - afterKey, 50u);
}

TEST(IdleSource, TickDifferencesSurviveTheWrap) {
    const uint32_t last = 0xFFFFFF00u, now = 0x00000100u;
    EXPECT_EQ(now - last, 0x200u);
    const uint32_t a = TickCount();
    Pause(20);
    EXPECT_GE(TickCount() - a, 20u);
}

// Run by the X11 test in a child process on the Xvfb display.
TEST(IdleSourceX11Child, AsksTheServer) {
    if (!InX11Child()) GTEST_SKIP() << "runs inside the X11 test";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    ASSERT_EQ(IdleSource(), IdleSourceKind::XScreenSaver);
    uint32_t first = 0, tick = 0;
    ASSERT_TRUE(LastInputTick(first));
    Pause(700);
    // Events inside the program are no input the server saw: the idle time keeps growing.
    QWindow window;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(&window, &key);
    ASSERT_TRUE(LastInputTick(tick));
    EXPECT_GE(TickCount() - tick, 600u);
    // The server's last input stays where it was (within the server's clock steps and
    // the time between asking the server and reading our clock).
    EXPECT_LT(tick - first + 300u, 600u);
}

TEST(IdleSource, AsksTheXServerOnX11) {
    if (InX11Child()) GTEST_SKIP();
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is needed";
    // Xvfb picks a free display and writes its number to the pipe.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    QProcess xvfb;
    xvfb.setProgram("/usr/bin/Xvfb");
    xvfb.setArguments({"-displayfd", QString::number(fds[1]), "-nolisten", "tcp", "-screen", "0", "640x480x24"});
    xvfb.setChildProcessModifier([fd = fds[0]] { ::close(fd); });
    xvfb.start();
    ASSERT_TRUE(xvfb.waitForStarted());
    ::close(fds[1]);
    std::string display;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') display.push_back(c);
    ::close(fds[0]);
    ASSERT_FALSE(display.empty()) << "Xvfb reported no display";

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(":" + display));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("NORVA_IDLE_X11_CHILD", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=IdleSourceX11Child.*"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

}  // namespace
