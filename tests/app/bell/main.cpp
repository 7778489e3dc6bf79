// Bell tests: the window's sounds go to a private PulseAudio server (a null sink on its
// own socket) that parec records.
#include <QApplication>
#include <gtest/gtest.h>

#include "platform/sound/pulsepeer.h"

testkit::PulsePeer* g_pulse = nullptr;

int main(int argc, char** argv) {
    testkit::PulsePeer pulse;  // before the application: the sound layer reads PULSE_SERVER once
    g_pulse = &pulse;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
