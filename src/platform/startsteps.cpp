// Platform: the start's steps, passed on to the listener.
#include "platform/startsteps.h"

#include <atomic>

namespace norva {
namespace {
std::atomic<TStartStepSink> theSink{nullptr};
}  // namespace

void SetStartStepSink(TStartStepSink sink) { theSink.store(sink, std::memory_order_release); }

void StartStep(const char* step) {
    if (TStartStepSink sink = theSink.load(std::memory_order_acquire)) sink(step);
}

}  // namespace norva
