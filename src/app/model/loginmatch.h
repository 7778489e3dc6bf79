// Terminal application model: automatic login — which prompt a received chunk answers.
//
// Prompts are searched as bytes in a rolling window (the tail of the previous chunks
// plus the new chunk), so a prompt split across two reads is found; only matches that
// end in the new chunk count, so a prompt is answered once. The password goes out only
// to a prompt within kPasswordWindowMs of the user name, and never after the user typed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace norva {

// What one chunk asks the session to do, in this order.
struct TLoginStep {
    bool SendUser = false;        // the user name + CR LF
    bool SendPassword = false;    // the password + CR LF
    bool RunAfterLogin = false;   // the after-login macro
    int AfterLoginDelayMs = 0;    // pause before it (100 on SSH sites)
    bool operator==(const TLoginStep&) const = default;
};

class TLoginMatcher {
public:
    static constexpr int64_t kPasswordWindowMs = 30000;

    // Monotonic milliseconds.
    std::function<int64_t()> Clock;

    // The session connected: arm the login. gbk picks the GB prompts instead of Big5 ones.
    void Arm(bool ssh, bool autoLogin, bool hasUser, bool hasPassword, bool gbk);
    void Disarm() { armed_ = false; }
    // The user pressed a key in the tab: nothing more is sent for the login.
    void UserTyped() { armed_ = false; }
    TLoginStep Feed(std::string_view chunk);

    bool Armed() const { return armed_; }
    bool UserSent() const { return userSent_; }

private:
    bool FoundInNew(std::string_view window, size_t tailLen, std::string_view pattern) const;
    int64_t Now() const { return Clock ? Clock() : 0; }

    bool armed_ = false, ssh_ = false, autoLogin_ = false, hasUser_ = false,
         hasPassword_ = false, gbk_ = false, userSent_ = false;
    int64_t userSentAt_ = 0;
    std::string tail_;
};

}  // namespace norva
