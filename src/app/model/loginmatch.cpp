// Terminal application model: automatic login.
#include "app/model/loginmatch.h"

#include <array>
#include <cstring>

namespace norva {

namespace {

using namespace std::string_view_literals;

// The user prompts: "代號", "帳號" (Big5) / "代号", "帐号" (GB2312), and "login:".
constexpr std::array kUserBig5 = {"\xA5\x4E\xB8\xB9"sv, "\xB1\x62\xB8\xB9"sv, "login:"sv};
constexpr std::array kUserGb = {"\xB4\xFA\xBA\xC5"sv, "\xD5\xCA\xBA\xC5"sv, "login:"sv};
// The password prompts: "密碼" (Big5) / "密码" (GB2312), and "Password:".
constexpr std::array kPassBig5 = {"\xB1\x4B\xBD\x58"sv, "Password:"sv};
constexpr std::array kPassGb = {"\xC3\xDC\xC2\xEB"sv, "Password:"sv};
// Longest prompt less one: enough of the past chunks to complete a split prompt.
constexpr size_t kTailKeep = 8;

}  // namespace

void TLoginMatcher::Arm(bool ssh, bool autoLogin, bool hasUser, bool hasPassword, bool gbk) {
    armed_ = true;
    ssh_ = ssh;
    autoLogin_ = autoLogin;
    hasUser_ = hasUser;
    hasPassword_ = hasPassword;
    gbk_ = gbk;
    userSent_ = false;
    userSentAt_ = 0;
    tail_.clear();
}

bool TLoginMatcher::FoundInNew(std::string_view window, size_t tailLen,
                               std::string_view pattern) const {
    // Only a match ending inside the new chunk: one wholly in the tail was seen before.
    size_t from = tailLen >= pattern.size() ? tailLen - pattern.size() + 1 : 0;
    return window.find(pattern, from) != std::string_view::npos;
}

TLoginStep TLoginMatcher::Feed(std::string_view chunk) {
    TLoginStep step;
    if (!armed_) return step;
    if (ssh_) {
        armed_ = false;
        step.RunAfterLogin = true;
        step.AfterLoginDelayMs = 100;
        return step;
    }
    if (!autoLogin_) {
        armed_ = false;
        return step;
    }
    if (userSent_ && Now() - userSentAt_ > kPasswordWindowMs) {
        // The password prompt never came in time: a later "password" text is not one.
        armed_ = false;
        return step;
    }
    // A prompt is looked for in the chunk itself, and across the seam with what came before
    // (the kept tail and the chunk's first bytes): the chunk is searched where it lies.
    char seamBytes[2 * kTailKeep];
    const size_t tailLen = tail_.size();
    const size_t head = std::min(chunk.size(), kTailKeep);
    if (tailLen) std::memcpy(seamBytes, tail_.data(), tailLen);
    if (head) std::memcpy(seamBytes + tailLen, chunk.data(), head);
    const std::string_view seam(seamBytes, tailLen + head);
    auto any = [&](const auto& patterns) {
        for (std::string_view p : patterns) {
            if (FoundInNew(seam, tailLen, p) || chunk.find(p) != std::string_view::npos) return true;
        }
        return false;
    };
    if (!userSent_ && hasUser_ && any(gbk_ ? kUserGb : kUserBig5)) {
        step.SendUser = true;
        userSent_ = true;
        userSentAt_ = Now();
    }
    if (userSent_ && any(gbk_ ? kPassGb : kPassBig5)) {
        step.SendPassword = hasPassword_;
        step.RunAfterLogin = true;
        armed_ = false;
    }
    if (chunk.size() >= kTailKeep) {
        tail_.assign(chunk.substr(chunk.size() - kTailKeep));
    } else {
        tail_.append(chunk);
        if (tail_.size() > kTailKeep) tail_.erase(0, tail_.size() - kTailKeep);
    }
    return step;
}

}  // namespace norva
