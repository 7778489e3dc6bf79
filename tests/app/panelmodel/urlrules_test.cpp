// The link dialog's prefixes and where a confirmed link goes.
#include "app/model/urlrules.h"

#include <gtest/gtest.h>

using namespace norva;

namespace {

TEST(UrlRules, ButtonPrefixes) {
    struct Case {
        const char* text;
        TUrlButton button;
        bool newBefore;
        std::string completed;
        bool newAfter;
    } cases[] = {
        {"ptt.cc", TUrlButton::Go, false, "http://ptt.cc", false},
        {"mailto:a@b.c", TUrlButton::Go, false, "mailto:a@b.c", false},
        {"https://x.y/", TUrlButton::Go, true, "https://x.y/", true},
        {"x.y", TUrlButton::Http, true, "http://x.y", false},
        {"x.y", TUrlButton::NewIE, false, "http://x.y", true},
        {"ftp://x.y", TUrlButton::NewIE, false, "ftp://x.y", true},
        {"x.y", TUrlButton::Ftp, false, "ftp://x.y", false},
        {"bbs.x.y", TUrlButton::Telnet, false, "telnet://bbs.x.y", false},
        {"mailto:a@b.c", TUrlButton::Telnet, false, "telnet://mailto:a@b.c", false},
        {"http://x.y", TUrlButton::Telnet, false, "http://x.y", false},
    };
    for (const auto& c : cases) {
        // The flag is copied because CompleteUrl writes through it, and the case's value must stay
        // as the input.
        bool nb = c.newBefore;
        EXPECT_EQ(CompleteUrl(c.text, c.button, nb), c.completed) << c.text;
        EXPECT_EQ(nb, c.newAfter) << c.text;
    }
}

// RouteUrl trims surrounding spaces and sends web, mail and ftp links to the address opener. An
// ftp link goes instead to a given ftp program, as its one whole argument. A telnet link in any
// letter case starts exe itself with "--" before the link. Files, script links, bare paths and
// option-like text are refused, and blank text gives Nothing.
TEST(UrlRules, Routing) {
    const std::string exe = "/opt/norva/norva";
    using K = TUrlLaunch::Kind;
    struct Case {
        const char* target;
        const char* ftpApp;
        bool newBrowser;
        K what;
        std::string program;
        std::vector<std::string> args;
        std::string url;
    } cases[] = {
        {"  http://ptt.cc/ ", "", false, K::Address, "", {}, "http://ptt.cc/"},
        {"https://x.y/a b", "", true, K::Address, "", {}, "https://x.y/a b"},
        {"mailto:a@b.c", "", false, K::Address, "", {}, "mailto:a@b.c"},
        {"ftp://x.y/f", "", false, K::Address, "", {}, "ftp://x.y/f"},
        {"ftp://x.y/f;rm -rf ~", "/usr/bin/gftp", false, K::Start, "/usr/bin/gftp",
         {"ftp://x.y/f;rm -rf ~"}, ""},
        {"telnet://bbs.x.y:23", "", false, K::Start, exe, {"--", "telnet://bbs.x.y:23"}, ""},
        {"TELNET://bbs.x.y", "/usr/bin/gftp", false, K::Start, exe, {"--", "TELNET://bbs.x.y"}, ""},
        // a link of another scheme that merely holds "telnet://" is no telnet link
        {"http://x.y/?u=telnet://z", "", false, K::Address, "", {}, "http://x.y/?u=telnet://z"},
        {"file:///etc/passwd", "", false, K::Refused, "", {}, ""},
        {"javascript:alert(1)", "", false, K::Refused, "", {}, ""},
        {"/usr/bin/xterm", "", false, K::Refused, "", {}, ""},
        {"--help", "", false, K::Refused, "", {}, ""},
        {"   ", "", false, K::Nothing, "", {}, ""},
        {"", "", false, K::Nothing, "", {}, ""},
    };
    // All four fields are compared in every case, so an Address result must also leave Program and
    // Args empty, and a Start result leave Url empty.
    for (const auto& c : cases) {
        TUrlLaunch r = RouteUrl(c.target, c.ftpApp, exe, c.newBrowser);
        EXPECT_EQ(r.What, c.what) << c.target;
        EXPECT_EQ(r.Program, c.program) << c.target;
        EXPECT_EQ(r.Args, c.args) << c.target;
        EXPECT_EQ(r.Url, c.url) << c.target;
    }
}

}  // namespace
