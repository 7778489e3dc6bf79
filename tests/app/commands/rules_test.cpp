// The key bar, the timers' rules and the start targets.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/model/notices.h"
#include "app/model/targets.h"
#include "app/model/userkeys.h"
#include "common/boardscreen.h"

using namespace norva;
using norva::test::B5;

namespace {

void AddHotkey(std::vector<THotkeyEntry>& list, const std::string& caption, const std::string& category,
               int kind = 0, const std::string& command = "x") {
    // The entry owns its TScriptObj through a unique_ptr, so it is moved into the list.
    THotkeyEntry e;
    e.Caption = caption;
    e.Object = std::make_unique<TScriptObj>();
    e.Object->Category = category;
    e.Object->CmdType = kind;
    e.Object->Command = command;
    list.push_back(std::move(e));
}

// A submenu renders as Caption{children}, recursing; a leaf renders as Caption#Entry, where Entry
// is the index into the hotkey list.
std::string Shape(const std::vector<TKeyBarItem>& items) {
    std::string s;
    for (const TKeyBarItem& it : items) {
        if (!s.empty()) s += ' ';
        if (it.IsSubmenu()) s += it.Caption + "{" + Shape(it.Children) + "}";
        else s += it.Caption + "#" + std::to_string(it.Entry);
    }
    return s;
}

}  // namespace

// Each new category opens a submenu at the place of its first entry; entries with an empty
// category sit at the top level. For example, A{1#0 3#3} gathers list entries 0 and 3.
TEST(UserKeys, BarByCategoriesInFirstUseOrder) {
    std::vector<THotkeyEntry> list;
    AddHotkey(list, "1", "A");
    AddHotkey(list, "t", "");
    AddHotkey(list, "2", "B");
    AddHotkey(list, "3", "A");
    AddHotkey(list, "4", "a");  // another category: bytes compared exactly
    AddHotkey(list, "u", "");
    EXPECT_EQ(Shape(BuildUserKeyBarItems(list)), "A{1#0 3#3} t#1 B{2#2} a{4#4} u#5");
    // An item's hint is its entry's command.
    EXPECT_EQ(BuildUserKeyBarItems(list)[0].Children[0].Hint, "x");
    // A Big5 category whose trail byte is an ASCII letter stays one category.
    std::vector<THotkeyEntry> big5;
    // Both entries land in one submenu, so the bar has a single item.
    AddHotkey(big5, "1", B5("功能"));
    AddHotkey(big5, "2", B5("功能"));
    EXPECT_EQ(BuildUserKeyBarItems(big5).size(), 1u);
    // An empty list gives an empty bar.
    EXPECT_TRUE(BuildUserKeyBarItems({}).empty());
}

// Each item runs its own entry, also when captions differ only in letter case.
TEST(UserKeys, ClickRunsItsOwnEntry) {
    // CmdType 0 sends a macro, 1 runs a program and 2 opens a document. Type 7 and the empty
    // caption are expected to do nothing.
    std::vector<THotkeyEntry> list;
    AddHotkey(list, "Mail", "", 0, "m^M");
    AddHotkey(list, "mail", "", 1, "/usr/bin/mutt -f \"my box\"");
    AddHotkey(list, "web", "", 2, "https://example.org/a b");
    AddHotkey(list, "odd", "", 7, "x");
    AddHotkey(list, "", "", 0, "x");
    const auto bar = BuildUserKeyBarItems(list);

    // With no categories the bar keeps list order, so bar[1] is "mail", not "Mail". The command
    // line is split with the quoted "my box" kept as one argument.
    TUserKeyStep s = UserKeyStep(list, bar[1].Entry, true);
    EXPECT_EQ(s.K, TUserKeyStep::RunProgram);
    EXPECT_EQ(s.Program, "/usr/bin/mutt");
    EXPECT_EQ(s.Args, (QStringList{"-f", "my box"}));

    // A macro goes out only while connected; UserKeyStep(list, 0, false) yields Nothing.
    s = UserKeyStep(list, bar[0].Entry, true);
    EXPECT_EQ(s.K, TUserKeyStep::SendMacro);
    EXPECT_EQ(s.Macro, "m^M");
    EXPECT_EQ(UserKeyStep(list, 0, false).K, TUserKeyStep::Nothing) << "not connected: nothing";

    // A document opens even when not connected, its text passed unchanged, space included.
    s = UserKeyStep(list, 2, false);
    EXPECT_EQ(s.K, TUserKeyStep::OpenDocument);
    EXPECT_EQ(s.Document, "https://example.org/a b");
    // Entry 3 has an unknown type, entry 4 an empty caption, and 5 and -1 lie outside the list;
    // each gives Nothing.
    for (int e : {3, 4, 5, -1}) EXPECT_EQ(UserKeyStep(list, e, true).K, TUserKeyStep::Nothing) << e;
}

// The third argument is a millisecond tick and the last an interval that 10 turns into 10000 ms.
// The first call at 1000 records a send, so 10999 is not due and 11000 is.
TEST(Timers, KeepAliveOnMonotonicTime) {
    TSendWatch w;
    const double wall = 46000.5;  // days
    EXPECT_FALSE(KeepAliveDue(w, wall, 1000, 10)) << "the first look counts as a send";
    EXPECT_FALSE(KeepAliveDue(w, wall, 10999, 10));
    EXPECT_TRUE(KeepAliveDue(w, wall, 11000, 10));
    w.Sent(wall + 1, 11000);
    EXPECT_FALSE(KeepAliveDue(w, wall + 1, 20999, 10));
    // The terminal sent (its stamp moved, here backwards with the wall clock): count anew.
    EXPECT_FALSE(KeepAliveDue(w, wall - 30, 25000, 10));
    // Once the stamp changed at 25000, counting starts from there: 34999 is not due, and 35000 is,
    // exactly 10000 ms later.
    EXPECT_FALSE(KeepAliveDue(w, wall - 30, 34999, 10));
    EXPECT_TRUE(KeepAliveDue(w, wall - 30, 35000, 10)) << "a clock set back does not stop it";
}

// Tick returns the step to take and updates AutoAwayActive. Away starts at exactly idleMinutes of
// idle; input while away and checked gives AllOff.
TEST(Timers, AutoAwayInWholeMinutes) {
    constexpr uint32_t kMin = 60000;
    struct Step {
        uint32_t idleMs;
        bool autoReplyChecked;
        AwayStep want;
        bool activeAfter;
    };
    struct Case {
        const char* what;
        int idleMinutes;
        bool startActive;
        std::vector<Step> steps;
    } cases[] = {
        {"3 minutes", 3, false,
         {{3 * kMin - 1, false, AwayStep::None, false},
          {3 * kMin, false, AwayStep::AllOn, true},
          {3 * kMin + 500, true, AwayStep::None, true},
          {0, true, AwayStep::AllOff, false},
          {0, false, AwayStep::None, false}}},
        {"switched on by hand stays", 3, false,
         {{0, true, AwayStep::None, false}, {10 * kMin, true, AwayStep::None, false},
          {0, true, AwayStep::None, false}}},
        {"user switched off while away", 3, true,
         {{0, false, AwayStep::None, false}}},
        {"0 minutes: always on again", 0, false,
         {{0, false, AwayStep::AllOn, true}, {0, false, AwayStep::AllOn, true}}},
    };
    for (const Case& c : cases) {
        TAutoAway away;
        away.AutoAwayActive = c.startActive;
        int i = 0;
        for (const Step& s : c.steps) {
            // now stays at 5000000 and the last input is idleMs before it.
            EXPECT_EQ(away.Tick(5000000u, 5000000u - s.idleMs, c.idleMinutes, s.autoReplyChecked), s.want)
                << c.what << " step " << i;
            EXPECT_EQ(away.AutoAwayActive, s.activeAfter) << c.what << " step " << i;
            ++i;
        }
    }
    TAutoAway wrap;  // ticks across the 32-bit wrap
    // Here now is 100 and the last input is 0xFFFFFFFF - 180000 + 101. Unsigned subtraction wraps
    // to an idle time of exactly 180000 ms, three minutes, so the step is AllOn.
    EXPECT_EQ(wrap.Tick(100u, 0xFFFFFFFFu - 3 * kMin + 101, 3, false), AwayStep::AllOn);
}

TEST(Timers, BellSoundByTabAndRing) {
    // Only these two paths count as existing files.
    auto exists = [](const std::string& p) { return p == "/s/contact.wav" || p == "/s/ringin.wav"; };
    struct Case {
        bool msg;
        int ring;
        std::string msgFile, w1, w2;
        TBellSound::Kind kind;
        std::string path;
    } cases[] = {
        {true, 0, "/s/contact.wav", "", "", TBellSound::File, "/s/contact.wav"},
        {true, 2, "/s/gone.wav", "/s/ringin.wav", "", TBellSound::Beep, ""},
        {false, 0, "/s/contact.wav", "/s/ringin.wav", "", TBellSound::Silence, ""},
        {false, 1, "/s/contact.wav", "/s/ringin.wav", "", TBellSound::Beep, ""},
        {false, 2, "", "/s/ringin.wav", "", TBellSound::File, "/s/ringin.wav"},
        {false, 2, "", "/s/gone.wav", "", TBellSound::Beep, ""},
        {false, 3, "", "/s/ringin.wav", "/s/gone.wav", TBellSound::Beep, ""},
        {false, 3, "", "", "/s/ringin.wav", TBellSound::File, "/s/ringin.wav"},
        {false, 9, "", "", "", TBellSound::Beep, ""},
    };
    // A message plays its own file if it exists and otherwise beeps, whatever the ring. Without a
    // message, ring 0 is silent and 1 beeps. Ring 2 tries the first file and ring 3 the second,
    // each beeping if that file is missing. Any other ring beeps.
    for (const Case& c : cases) {
        const TBellSound s = BellSound(c.msg, c.ring, c.msgFile, c.w1, c.w2, exists);
        EXPECT_EQ(s.K, c.kind) << c.msg << " " << c.ring;
        EXPECT_EQ(s.Path, c.path) << c.msg << " " << c.ring;
    }
    // Titles are cut to 63 characters and texts to 255.
    EXPECT_EQ(BalloonTitle(QString(70, QChar(0x8a0a))).size(), 63);
    EXPECT_EQ(BalloonText(QString(300, 'a')).size(), 255);
}

TEST(Targets, ParseTelnetUrl) {
    struct Case {
        std::string text;
        bool ok;
        std::string host, port;
    } cases[] = {
        {"telnet://a.b.c:2323/anything", true, "a.b.c", "2323"},
        {"a.b.c", true, "a.b.c", ""},
        {"x telnet://a.b.c", true, "a.b.c", ""},
        {"a.b", false, "", ""},
        {"a.b.c:", true, "a.b.c", ""},
        {"a.b.c.", false, "", ""},
        {"a.-b.c", false, "", ""},
        {"a..b.c", false, "", ""},
        {"a.b.c:abc", true, "a.b.c", "abc"},
        {"a_b.c-d.e", true, "a_b.c-d.e", ""},
        {"TELNET://a.b.c", false, "", ""},
        {"a.b.c d", false, "", ""},
        {"", false, "", ""},
        {"telnet://", false, "", ""},
        {"-a.b.c", false, "", ""},
        {"a.b.c/p?q=1 2", true, "a.b.c", ""},
        {"a.b.c:23:4", false, "", ""},
        {"bbs.exeter.ac.uk", true, "bbs.exeter.ac.uk", ""},
        {"\xa4\xa4.b.c", false, "", ""},
        {"a.b.\xa4\xa4", false, "", ""},
    };
    for (const Case& c : cases) {
        // Preset to junk so that a success must overwrite both; on failure they are not checked.
        std::string host = "junk", port = "junk";
        EXPECT_EQ(ParseTelnetUrl(c.text, host, port), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
}

// An address after a site with credentials keeps the proxy and look, never the logins.
TEST(Targets, AddressClearsCredentialsKeepsTheRest) {
    TSiteRecord site{};
    InitSiteRecord(site);
    site.AutoLogin = 1;
    site.LoginUser = "me";
    site.LoginPassword = "secret";
    site.SSHUser = "me";
    site.SSHPassword = "secret2";
    site.BeforeLoginCmd = "b^M";
    site.AfterLoginCmd = "a^M";
    site.UseSSH = 1;
    site.UseProxy = 1;
    site.ProxySlot = 3;
    site.BackColor = 5;
    site.RingType = 2;
    site.ZModem = 1;
    site.SSHVersion = 1;
    site.Cols = 132;
    // An empty port becomes 23 and the name becomes the host. Logins, login commands, AutoLogin
    // and UseSSH are cleared; proxy, colour, ring, ZModem and SSHVersion survive, while Cols goes
    // back to its default of 80.
    ApplyTelnetTarget(site, "a.b.c", "");
    EXPECT_EQ(site.Host.str(), "a.b.c");
    EXPECT_EQ(site.Port.str(), "23");
    EXPECT_EQ(site.Name.str(), "a.b.c");
    EXPECT_EQ(site.AutoLogin, 0);
    EXPECT_EQ(site.UseSSH, 0);
    EXPECT_TRUE(site.LoginUser.empty());
    EXPECT_TRUE(site.LoginPassword.empty());
    EXPECT_TRUE(site.SSHUser.empty());
    EXPECT_TRUE(site.SSHPassword.empty());
    EXPECT_TRUE(site.BeforeLoginCmd.empty());
    EXPECT_TRUE(site.AfterLoginCmd.empty());
    EXPECT_EQ(site.UseProxy, 1);
    EXPECT_EQ(site.ProxySlot, 3);
    EXPECT_EQ(site.BackColor, 5);
    EXPECT_EQ(site.RingType, 2);
    EXPECT_EQ(site.ZModem, 1);
    EXPECT_EQ(site.SSHVersion, 1);
    EXPECT_EQ(site.Cols, 80) << "defaults applied in place";

    const std::string longHost(50, 'h');
    // The 54-character host is cut to 40, the port "123456" to 5, and the name to 30.
    ApplyTelnetTarget(site, longHost + ".b.c", "123456");
    EXPECT_EQ(site.Host.size(), 40u);
    EXPECT_EQ(site.Port.str(), "12345");
    EXPECT_EQ(site.Name.size(), 30u);
}

TEST(Targets, ArgumentsAndHandOverText) {
    // Arguments after "--" never reach the toolkit.
    char p[] = "norva", a[] = "-platform", b[] = "offscreen", dd[] = "--", t[] = "-stylesheet=x",
         u[] = "telnet://a.b.c";
    char* argv[] = {p, a, b, dd, t, u};
    TStartArgs args = SplitStartArgs(6, argv);
    // The toolkit gets the three arguments before "--" plus a closing nullptr, hence size 4.
    ASSERT_EQ(args.ToolkitArgv.size(), 4u);
    EXPECT_EQ(args.ToolkitArgv[2], b);
    EXPECT_EQ(args.ToolkitArgv[3], nullptr);
    EXPECT_EQ(args.AfterDashes, (QStringList{"-stylesheet=x", "telnet://a.b.c"}));
    // The first argument is dropped, and the rest is followed by the arguments after the dashes.
    EXPECT_EQ(StartTargets({"norva", "x"}, args.AfterDashes),
              (QStringList{"x", "-stylesheet=x", "telnet://a.b.c"}));
    char* lone[] = {p};
    EXPECT_TRUE(SplitStartArgs(1, lone).AfterDashes.isEmpty());

    // self is an empty file named norva; viaDots reaches the same file through "/./".
    QTemporaryDir dir;
    const QString self = dir.filePath("norva");
    QFile f(self);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString viaDots = dir.path() + "/./norva";
    struct Case {
        QStringList targets;
        QString want;
    } cases[] = {
        {{}, ""},
        {{"telnet://bbs.exeter.ac.uk"}, "telnet://bbs.exeter.ac.uk "},
        {{viaDots, "telnet://a.b.c"}, "telnet://a.b.c "},
        {{"telnet://a.b.c", self}, "telnet://a.b.c " + self + " "},
        {{"x.exe.y"}, "x.exe.y "},
        {{"My", "Site"}, "My Site "},
        {{QString(kMaxHandOverBytes, 'a')}, ""},
        {{QString(kMaxHandOverBytes - 1, 'a')}, QString(kMaxHandOverBytes - 1, 'a') + " "},
    };
    // Each kept target is followed by a space. kMaxHandOverBytes - 1 letters plus that space fill
    // exactly kMaxHandOverBytes and pass; one more letter gives the empty string.
    for (const Case& c : cases) EXPECT_EQ(HandOverText(c.targets, self), c.want) << c.targets.join('|').left(40).toStdString();

    // The text is converted to Big5 with trailing spaces trimmed; a character the conversion
    // cannot represent gives nullopt.
    EXPECT_EQ(TargetBytes(QString::fromUtf8("批踢踢  ")), B5("批踢踢"));
    EXPECT_EQ(TargetBytes(QString::fromUtf8("na\u00EFve")), std::nullopt);
}
