// Terminal application model: the main window's timers (keep-alive, automatic away,
// the sound after a bell) as plain rules over a monotonic clock, and the notice texts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QString>

namespace norva {

// Timer periods in milliseconds.
constexpr int kBlinkInterval = 1000;
constexpr int kKeepAliveInterval = 1000;
constexpr int kAutoAwayInterval = 500;
constexpr int kBeepCheckInterval = 300;

// Keep-alive: the seconds since a terminal last sent, from a monotonic clock so that a
// clock set back or forward neither stops nor hurries it. The terminal stamps its
// LastSendTime (a date-time) on every send; a stamp unlike the one seen before marks a
// send at the monotonic now.
class TSendWatch {
public:
    // Whole seconds since the last send seen (the first look counts as a send).
    std::int64_t SecondsSinceSend(double lastSendTime, std::int64_t monoMs);
    // The keep-alive text went out: the terminal's stamp is now `lastSendTime`.
    void Sent(double lastSendTime, std::int64_t monoMs);

private:
    bool seen_ = false;
    double stamp_ = 0;
    std::int64_t mono_ = 0;
};

// True when a connected board tab is due its keep-alive text.
bool KeepAliveDue(TSendWatch& watch, double lastSendTime, std::int64_t monoMs, int interval);

// Automatic away mode.
enum class AwayStep { None, AllOn, AllOff };
struct TAutoAway {
    bool AutoAwayActive = false;  // auto-reply was switched on by idleness, not by hand
    // One tick: the idle time in whole minutes from the 32-bit tick difference; on
    // reaching idleMinutes with auto-reply off, all on (away); below it after going away,
    // all off (unless the user already switched it off). Hand-on auto-reply stays.
    AwayStep Tick(std::uint32_t nowTick, std::uint32_t lastInputTick, int idleMinutes,
                  bool autoReplyChecked);
};

// The sound after a bell, at the check's tick, from the current tab.
struct TBellSound {
    enum Kind { Silence, Beep, File } K = Silence;
    std::string Path;
};
// msgArrived: the current tab recorded a message after the bell; ringType the current
// site's; exists tells whether a sound file is there.
TBellSound BellSound(bool msgArrived, int ringType, const std::string& msgFile,
                     const std::string& waveFile1, const std::string& waveFile2,
                     const std::function<bool(const std::string&)>& exists);

// A balloon's title and text, cut to 63 and 255 characters.
QString BalloonTitle(const QString& title);
QString BalloonText(const QString& text);
constexpr int kBalloonTimeout = 10000;

}  // namespace norva
