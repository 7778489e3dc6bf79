// Platform: the named steps of a program's start, told to whoever listens (a benchmark
// that times them); without a listener a step costs one test of a pointer.
#pragma once

namespace norva {

using TStartStepSink = void (*)(const char* step);

// The listener, or none (nullptr). Set it before the start it is to hear.
void SetStartStepSink(TStartStepSink sink);
// The step that has just ended: a fixed text naming it.
void StartStep(const char* step);

}  // namespace norva
