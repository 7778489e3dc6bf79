// Automatic login: prompts in one chunk or split, Big5 and GB, the password window, keys.
#include "app/model/loginmatch.h"

#include <gtest/gtest.h>

#include <vector>

using namespace norva;

namespace {

// Big5 and GB2312 prompts, written as bytes.
const std::string kUserBig5 = "\xBD\xD0\xBF\xE9\xA4\x4A\xA5\x4E\xB8\xB9:";  // 請輸入代號:
const std::string kPassBig5 = "\xBD\xD0\xBF\xE9\xA4\x4A\xB1\x4B\xBD\x58:";  // 請輸入密碼:
const std::string kAcctBig5 = "\xB1\x62\xB8\xB9";                          // 帳號
const std::string kUserGb = "\xC7\xEB\xCA\xE4\xC8\xEB\xB4\xFA\xBA\xC5:";    // 请输入代号:
const std::string kPassGb = "\xC7\xEB\xCA\xE4\xC8\xEB\xC3\xDC\xC2\xEB:";    // 请输入密码:

struct Fixture {
    int64_t now = 1000;
    TLoginMatcher m;
    Fixture() { m.Clock = [this] { return now; }; }
};

// The steps of a chunk sequence as letters: U user, P password, A after-login (+delay).
std::string Steps(Fixture& f, const std::vector<std::string>& chunks) {
    std::string out;
    for (const auto& c : chunks) {
        TLoginStep s = f.m.Feed(c);
        if (s.SendUser) out += "U";
        if (s.SendPassword) out += "P";
        if (s.RunAfterLogin) out += "A" + std::to_string(s.AfterLoginDelayMs);
        out += "|";
    }
    return out;
}

TEST(LoginMatcher, PromptSequences) {
    struct Case {
        const char* name;
        bool gbk;
        std::vector<std::string> chunks;
        std::string steps;
        bool armedAfter;
    } cases[] = {
        {"apart", false, {"welcome\r\n", kUserBig5, "\r\n" + kPassBig5, "menu"}, "|U|PA0||", false},
        {"apart, GB", true, {kUserGb, kPassGb}, "U|PA0|", false},
        {"together", false, {kUserBig5 + "\r\n" + kPassBig5}, "UPA0|", false},
        {"together, GB", true, {kUserGb + kPassGb}, "UPA0|", false},
        {"split inside a character", false,
         {kUserBig5.substr(0, 9), kUserBig5.substr(9), kPassBig5.substr(0, 7), kPassBig5.substr(7)},
         "|U||PA0|", false},
        {"split ascii", false, {"log", "in: ", "Pass", "word: "}, "|U||PA0|", false},
        {"split over three chunks", false, {"lo", "gi", "n:", "Pa", "ss", "word:"}, "||U|||PA0|", false},
        {"deep in a long chunk", false, {std::string(3000, 'x') + "login:"}, "U|", true},
        {"split after a long chunk", false, {std::string(3000, 'x') + "log", "in:"}, "|U|", true},
        {"account prompt", false, {kAcctBig5, "Password:"}, "U|PA0|", false},
        {"password before any user prompt", false, {kPassBig5, kUserBig5}, "|U|", true},
        {"a password word that ends the chunk before the user prompt", false,
         {kPassBig5.substr(0, kPassBig5.size() - 1), kUserBig5}, "|U|", true},
        {"GB prompt on a Big5 site", false, {kUserGb, kPassGb}, "||", true},
        {"a prompt seen once is answered once", false, {kUserBig5, "x", "y"}, "U|||", true},
        {"a NUL does not end the search", false, {std::string("\0\0", 2) + "login:"}, "U|", true},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.m.Arm(false, true, true, true, c.gbk);
        EXPECT_EQ(Steps(f, c.chunks), c.steps) << c.name;
        EXPECT_EQ(f.m.Armed(), c.armedAfter) << c.name;
    }
}

TEST(LoginMatcher, SiteKinds) {
    {   // SSH: only the after-login macro, 100 ms after the first data
        Fixture f;
        f.m.Arm(true, true, true, true, false);
        EXPECT_EQ(Steps(f, {kUserBig5, kPassBig5}), "A100||");
    }
    {   // no automatic login: disarmed by the first data
        Fixture f;
        f.m.Arm(false, false, true, true, false);
        EXPECT_EQ(Steps(f, {kUserBig5, kPassBig5}), "||");
        EXPECT_FALSE(f.m.Armed());
    }
    {   // no user name: never the password, and it stays armed
        Fixture f;
        f.m.Arm(false, true, false, true, false);
        EXPECT_EQ(Steps(f, {kUserBig5 + kPassBig5, kPassBig5}), "||");
        EXPECT_TRUE(f.m.Armed());
    }
    {   // an empty password: none sent, the login still completes
        Fixture f;
        f.m.Arm(false, true, true, false, false);
        EXPECT_EQ(Steps(f, {kUserBig5 + kPassBig5}), "UA0|");
    }
}

TEST(LoginMatcher, PasswordOnlyInTimeAndBeforeTheUserTypes) {
    {   // 30 s after the user name the prompt still counts; later it does not
        Fixture f;
        f.m.Arm(false, true, true, true, false);
        EXPECT_EQ(Steps(f, {kUserBig5}), "U|");
        f.now += TLoginMatcher::kPasswordWindowMs;
        EXPECT_EQ(Steps(f, {kPassBig5}), "PA0|");
    }
    {
        Fixture f;
        f.m.Arm(false, true, true, true, false);
        EXPECT_EQ(Steps(f, {kUserBig5}), "U|");
        f.now += TLoginMatcher::kPasswordWindowMs + 1;
        EXPECT_EQ(Steps(f, {kPassBig5, kPassBig5}), "||");
        EXPECT_FALSE(f.m.Armed());
    }
    {   // the user typed: the login is the user's
        Fixture f;
        f.m.Arm(false, true, true, true, false);
        EXPECT_EQ(Steps(f, {kUserBig5}), "U|");
        f.m.UserTyped();
        EXPECT_EQ(Steps(f, {kPassBig5}), "|");
    }
    {   // a second password prompt after the login gets nothing
        Fixture f;
        f.m.Arm(false, true, true, true, false);
        EXPECT_EQ(Steps(f, {kUserBig5 + kPassBig5, kPassBig5, "Password:"}), "UPA0|||");
    }
    {   // a new session starts over
        Fixture f;
        f.m.Arm(false, true, true, true, false);
        Steps(f, {kUserBig5 + kPassBig5});
        f.m.Arm(false, true, true, true, false);
        EXPECT_EQ(Steps(f, {kUserBig5 + kPassBig5}), "UPA0|");
    }
}

}  // namespace
