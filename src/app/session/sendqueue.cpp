// Terminal application session: the tab's send queue (see sendqueue.h).
#include "app/session/sendqueue.h"

namespace norva {

TSendQueue::TSendQueue() {
    timer_.setSingleShot(true);
    // A pause never ends early.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Run(); });
}

int TSendQueue::Send(const char* data, int len) {
    if (!Busy()) return Write ? Write(data, len) : -1;
    if (len > 0) steps_.push_back({std::string(data, static_cast<size_t>(len)), 0});
    return len;
}

void TSendQueue::Pause(int ms) {
    if (ms <= 0) return;
    if (Busy()) {
        steps_.push_back({{}, ms});
        return;
    }
    StartPause(ms);
}

void TSendQueue::Clear() {
    steps_.clear();
    timer_.stop();
}

void TSendQueue::StartPause(int ms) {
    if (Flush) Flush();
    timer_.start(ms);
}

void TSendQueue::Run() {
    // A write may close the link, which clears the queue: each step is taken before it runs.
    while (!steps_.empty() && !timer_.isActive()) {
        TStep step = std::move(steps_.front());
        steps_.pop_front();
        if (step.PauseMs > 0) {
            StartPause(step.PauseMs);
        } else if (Write) {
            Write(step.Bytes.data(), static_cast<int>(step.Bytes.size()));
        }
    }
}

}  // namespace norva
