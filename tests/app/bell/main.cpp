// Bell tests: the window's sounds go to a private PulseAudio server (a null sink on its
// own socket) that parec records.
#include "common/pulsepeer.h"

testkit::PulsePeer* g_pulse = nullptr;

int main(int argc, char** argv) { return testkit::RunWidgetTestsWithPulse(argc, argv, g_pulse); }
