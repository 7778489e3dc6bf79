// The idle source's tests run inside one GUI application: offscreen by default (the
// program's own input), or on an X server when started so by the X11 test.
#include <gtest/gtest.h>

#include <QGuiApplication>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
