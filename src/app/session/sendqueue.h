// Terminal application session: a tab's outgoing bytes in order, with the macros' pauses
// as a timer on the event loop (the window and the host's data go on meanwhile).
#pragma once

#include <deque>
#include <functional>
#include <string>

#include <QTimer>

namespace norva {

class TSendQueue {
public:
    TSendQueue();
    TSendQueue(const TSendQueue&) = delete;
    TSendQueue& operator=(const TSendQueue&) = delete;

    // Writes bytes to the link; its result is Send's.
    std::function<int(const char* data, int len)> Write;
    // Pushes what was written out before a pause starts.
    std::function<void()> Flush;

    // Bytes go now, or after the pauses queued before them; the length when queued.
    int Send(const char* data, int len);
    // Nothing queued after this goes before ms have passed.
    void Pause(int ms);
    // A pause runs or bytes wait behind one.
    bool Busy() const { return timer_.isActive() || !steps_.empty(); }
    // The link closed: what waits is dropped and the pause ends.
    void Clear();

private:
    struct TStep {
        std::string Bytes;
        int PauseMs = 0;   // > 0: a pause
    };
    // Sends the steps up to the next pause, which it starts.
    void Run();
    void StartPause(int ms);

    std::deque<TStep> steps_;
    QTimer timer_;
};

}  // namespace norva
