// Sound tests: a private PulseAudio server with a null sink (its own socket in a
// temporary folder) takes the program's sound; parec records what reached the sink.
#include "common/pulsepeer.h"

testkit::PulsePeer* g_pulse = nullptr;

int main(int argc, char** argv) { return testkit::RunWidgetTestsWithPulse(argc, argv, g_pulse); }
