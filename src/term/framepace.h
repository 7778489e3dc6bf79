// Terminal control: paces the repaints of a stream of screen changes to one a frame (no Qt).
//
// A host that floods the terminal delivers hundreds of chunks a second; drawing after each
// one spends the time on frames nobody sees. The first change after a quiet frame is drawn
// at once (a typed character's echo shows without delay); changes within the same frame are
// held and drawn together when the frame ends.
#pragma once

#include <cstdint>

namespace norva {

enum class TPaceStep : std::uint8_t {
    DrawNow,   // pass the change on to the window system now
    Hold,      // keep it with the others: a wait is already running
    StartWait  // keep it and start the wait (WaitMs long); Due() ends it
};

class TFramePacer {
public:
    static constexpr int FrameMs = 16;   // a 60 Hz display shows nothing faster

    // A change at nowMs (a monotonic clock).
    TPaceStep Change(std::int64_t nowMs) {
        if (waiting_) return TPaceStep::Hold;
        if (!drawn_ || nowMs - lastDrawMs_ >= FrameMs) {
            drawn_ = true;
            lastDrawMs_ = nowMs;
            return TPaceStep::DrawNow;
        }
        waiting_ = true;
        waitMs_ = static_cast<int>(FrameMs - (nowMs - lastDrawMs_));
        return TPaceStep::StartWait;
    }
    // How long the wait that Change started lasts.
    int WaitMs() const { return waitMs_; }
    // The wait ended at nowMs: the held changes are drawn now.
    void Due(std::int64_t nowMs) {
        waiting_ = false;
        drawn_ = true;
        lastDrawMs_ = nowMs;
    }
    bool Waiting() const { return waiting_; }

private:
    bool drawn_ = false;
    bool waiting_ = false;
    std::int64_t lastDrawMs_ = 0;
    int waitMs_ = 0;
};

}  // namespace norva
