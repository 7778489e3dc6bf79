// Sound tests: a private PulseAudio server with a null sink (its own socket in a
// temporary folder) takes the program's sound; parec records what reached the sink.
#include <gtest/gtest.h>

#include <QApplication>

#include "pulsepeer.h"

testkit::PulsePeer* g_pulse = nullptr;

int main(int argc, char** argv) {
    testkit::PulsePeer pulse;  // before the application: the sound layer reads PULSE_SERVER once
    g_pulse = &pulse;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
