// Terminal application model: timer rules and notice texts.
#include "app/model/notices.h"

namespace norva {

std::int64_t TSendWatch::SecondsSinceSend(double lastSendTime, std::int64_t monoMs) {
    // A stamp unlike the one seen before means the terminal sent since then, so the monotonic
    // origin moves to now. The first call sets it too.
    if (!seen_ || lastSendTime != stamp_) Sent(lastSendTime, monoMs);
    const std::int64_t ms = monoMs - mono_;
    // A monotonic value behind the origin gives 0. Whole seconds truncate, so 2999 ms is 2.
    return ms < 0 ? 0 : ms / 1000;
}

void TSendWatch::Sent(double lastSendTime, std::int64_t monoMs) {
    seen_ = true;
    stamp_ = lastSendTime;
    mono_ = monoMs;
}

bool KeepAliveDue(TSendWatch& watch, double lastSendTime, std::int64_t monoMs, int interval) {
    return watch.SecondsSinceSend(lastSendTime, monoMs) >= interval;
}

AwayStep TAutoAway::Tick(std::uint32_t nowTick, std::uint32_t lastInputTick, int idleMinutes,
                         bool autoReplyChecked) {
    // Unsigned 32-bit subtraction stays right when the tick counter wraps: now 5 and last input
    // 0xFFFFFFF0 give 21 ms. Then 185000 ms is 3 minutes.
    const std::uint32_t idle = static_cast<std::uint32_t>(nowTick - lastInputTick) / 1000 / 60;
    if (static_cast<std::int64_t>(idle) >= idleMinutes) {
        // Only auto-reply that is off gets switched on. If the user had it on already,
        // AutoAwayActive stays false and coming back changes nothing.
        if (!autoReplyChecked) {
            AutoAwayActive = true;
            return AwayStep::AllOn;
        }
        return AwayStep::None;
    }
    if (AutoAwayActive) {
        AutoAwayActive = false;
        if (autoReplyChecked) return AwayStep::AllOff;
    }
    return AwayStep::None;
}

TBellSound BellSound(bool msgArrived, int ringType, const std::string& msgFile,
                     const std::string& waveFile1, const std::string& waveFile2,
                     const std::function<bool(const std::string&)>& exists) {
    auto fileOrBeep = [&](const std::string& path) {
        // Without an exists function, or with an empty or missing path, a beep is played instead.
        if (!path.empty() && exists && exists(path)) return TBellSound{TBellSound::File, path};
        return TBellSound{TBellSound::Beep, {}};
    };
    if (msgArrived) return fileOrBeep(msgFile);
    // ringType 0 is silence, 2 and 3 pick a wave file, and any other value beeps.
    switch (ringType) {
    case 0: return {};
    case 2: return fileOrBeep(waveFile1);
    case 3: return fileOrBeep(waveFile2);
    default: return {TBellSound::Beep, {}};
    }
}

QString BalloonTitle(const QString& title) { return title.left(63); }
QString BalloonText(const QString& text) { return text.left(255); }

}  // namespace norva
