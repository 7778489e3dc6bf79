// Site application: defaults and clamps kept in the record, the closed-socket split,
// proxy proxies, SSH, fonts and line heights.
#include "app/model/siteapply.h"

#include <cstdint>

#include "common/sitemaker.h"

#include <gtest/gtest.h>

using namespace norva;

namespace {

// A fresh set of inputs for ApplySiteRules: the proxy slots it reads and may write back, the faces
// PickFont was asked for, and the environment that points at both.
struct Env {
    std::array<TSocksSetting, kProxySlots> proxies{};
    std::vector<std::string> asked;   // faces PickFont was asked for
    TSiteApplyEnv env;
    Env() {
        // Slots points at this fixture's own array, so a level that ApplySiteRules writes back
        // (slot 1's 2 becoming 4) shows in proxies and nowhere else.
        env.Slots = &proxies;
        env.DefaultName = "Default";
        env.DefaultHost = "bbs.default.test";
        // The folder ends in a slash; the download path is this folder plus "zdownload/", as the
        // closed-socket test checks.
        env.ProgramFolder = "/home/u/norva/";
        // PickFont reports found only for the face "Installed". For any other face it returns a
        // fallback chosen by charset: 134 gets "GbFallback" and every other value "Big5Fallback".
        // Each call is recorded, so a test can count how often the lookup ran.
        env.PickFont = [this](const std::string& face, uint8_t charset, bool& found) {
            asked.push_back(face);
            found = face == "Installed";
            return found ? face : charset == 134 ? std::string("GbFallback") : std::string("Big5Fallback");
        };
        // Slot 1 holds level 2 with no auth, which the proxy test expects raised to "4". Slot 2
        // holds level 5 with auth and a user and password. Slot 0 stays zeroed.
        proxies[1] = {"proxy.test", "1080", 2, false, "", ""};
        proxies[2] = {"auth.test", "3128", 5, true, "bob", "s3cret"};
    }
};

// The record names the installed face, so the font lookup finds it and no fallback applies unless
// a test changes FontName.
TSiteRecord Board() {
    TSiteRecord r = testsite::Board("Board", "bbs.test", "2323");
    r.FontName = "Installed";
    r.CaretType = 1;
    return r;
}

// The environment is left as built, and Target comes out true. The settings take the default host
// and port 23, and the record gains the default name. Host and port stay empty in the record, so a
// later default host would still apply.
TEST(SiteApply, EmptyTargetOnAClosedSocket) {
    Env e;
    TSiteRecord r = Board();
    r.Name = "";
    r.Port = "";
    r.Host = "";
    TSiteSettings s = ApplySiteRules(r, e.env);
    EXPECT_TRUE(s.Target);
    EXPECT_EQ(s.HostName, "bbs.default.test");
    EXPECT_EQ(s.Port, "23");
    EXPECT_EQ(r.Name.str(), "Default");
    EXPECT_EQ(r.Host.str(), "");   // the record keeps no host
    EXPECT_EQ(r.Port.str(), "");
    EXPECT_FALSE(s.Proxy);
    EXPECT_EQ(s.DownloadPath, "/home/u/norva/zdownload/");
}

// With SocketClosed false, the target, proxy, SSH setup and credentials are all left alone, and
// the default name is not filled in. The clamps and the AutoLogin reset still run: key mode 9
// gives "ansibbs.kbd" and 200 columns give 80.
TEST(SiteApply, OpenSocketKeepsTargetProxyAndSSHSetup) {
    Env e;
    e.env.SocketClosed = false;
    TSiteRecord r = Board();
    r.Name = "";
    r.UseProxy = 1;
    r.ProxySlot = 1;
    r.UseSSH = 1;
    r.AutoLogin = 1;
    r.KeyMode = 9;
    r.Cols = 200;
    TSiteSettings s = ApplySiteRules(r, e.env);
    EXPECT_FALSE(s.Target);
    EXPECT_FALSE(s.Proxy);
    EXPECT_FALSE(s.SSHSetup);
    EXPECT_FALSE(s.Credentials);
    // Also checks that the proxy level 2 was not raised, since the proxy step was skipped.
    EXPECT_EQ(e.proxies[1].Level, 2);      // the global slot is not touched either
    EXPECT_EQ(r.Name.str(), "");
    // the rest still applies
    EXPECT_EQ(r.AutoLogin, 0);
    EXPECT_EQ(s.KeyFile, "ansibbs.kbd");
    EXPECT_EQ(s.Cols, 80);
}

// UseProxy 0 ignores the slot, and slots 5 and -1 give no proxy. A usable slot copies its server,
// level and auth into the settings. The level is the string form of the slot's number after any
// raising.
TEST(SiteApply, ProxySlots) {
    struct Case {
        uint8_t useProxy;
        int32_t slot;
        bool proxy;
        std::string server, level;
        bool auth;
    } cases[] = {
        {1, 1, true, "proxy.test", "4", false},   // level 2 is forced to 4
        {1, 2, true, "auth.test", "5", true},
        {1, 5, false, "", "", false},
        {1, -1, false, "", "", false},
        {0, 1, false, "", "", false},
    };
    // A new Env per case keeps one case's write-back to slot 1 out of the next case.
    for (const auto& c : cases) {
        Env e;
        TSiteRecord r = Board();
        r.UseProxy = c.useProxy;
        r.ProxySlot = c.slot;
        TSiteSettings s = ApplySiteRules(r, e.env);
        EXPECT_EQ(s.Proxy, c.proxy) << c.slot;
        EXPECT_EQ(s.SocksServer, c.server) << c.slot;
        EXPECT_EQ(s.SocksLevel, c.level) << c.slot;
        EXPECT_EQ(s.SocksAuth, c.auth) << c.slot;
        if (c.auth) {
            EXPECT_EQ(s.SocksUser, "bob");
            EXPECT_EQ(s.SocksPassword, "s3cret");
        }
        // Only slot 1 is raised, so only there does the global slot change from 2 to 4.
        if (c.proxy && c.slot == 1) {
            EXPECT_EQ(e.proxies[1].Level, 4);   // written back globally
        }
        // Any case without a proxy must leave slot 1 at its original level.
        if (!c.proxy) {
            EXPECT_EQ(e.proxies[1].Level, 2);
        }
    }
}

// SSHVersion 1 maps to an SSH2 preference and 0 to SSH1. Credentials come only with UseSSH.
// AutoLogin is cleared whenever UseSSH is set.
TEST(SiteApply, SSH) {
    Env e;
    TSiteRecord r = Board();
    r.UseSSH = 1;
    r.SSHVersion = 1;
    r.AutoLogin = 1;
    r.SSHUser = "alice";
    r.SSHPassword = "pw";
    TSiteSettings s = ApplySiteRules(r, e.env);
    EXPECT_TRUE(s.SSHSetup);
    EXPECT_TRUE(s.UseSSH);
    EXPECT_EQ(s.VersionPreference, TSSHProtocol::SSH2);
    EXPECT_TRUE(s.Credentials);
    EXPECT_EQ(s.SSHUser, "alice");
    EXPECT_EQ(s.SSHPassword, "pw");
    EXPECT_EQ(r.AutoLogin, 0);

    // t keeps UseSSH as Board() has it, which the settings show as off, so no credentials are
    // passed.
    TSiteRecord t = Board();
    t.SSHVersion = 0;
    s = ApplySiteRules(t, e.env);
    EXPECT_FALSE(s.UseSSH);
    EXPECT_EQ(s.VersionPreference, TSSHProtocol::SSH1);
    EXPECT_FALSE(s.Credentials);
}

// Each case edits one field of a fresh Board record, then checks both the record and the settings,
// since most clamps are stored back. Examples: 9 or 200 columns become 80; rows 51 or 9 become 24,
// while 10 is kept; key modes outside the table become 1 and "ansibbs.kbd"; font sizes 4 or 31
// become 12. Any SSHVersion other than 0, including INT32_MAX and INT32_MIN, is stored as 1 and
// gives SSH2.
TEST(SiteApply, Clamps) {
    struct Case {
        const char* name;
        void (*edit)(TSiteRecord&);
        bool (*check)(const TSiteRecord&, const TSiteSettings&);
    } cases[] = {
        {"cols 9", [](TSiteRecord& r) { r.Cols = 9; }, [](const TSiteRecord& r, const TSiteSettings& s) { return r.Cols == 80 && s.Cols == 80; }},
        {"cols 132", [](TSiteRecord& r) { r.Cols = 132; }, [](const TSiteRecord& r, const TSiteSettings&) { return r.Cols == 132; }},
        {"rows 51", [](TSiteRecord& r) { r.Rows = 51; }, [](const TSiteRecord& r, const TSiteSettings& s) { return r.Rows == 24 && s.Rows == 24; }},
        {"rows 9", [](TSiteRecord& r) { r.Rows = 9; }, [](const TSiteRecord& r, const TSiteSettings&) { return r.Rows == 24; }},
        {"rows 10", [](TSiteRecord& r) { r.Rows = 10; }, [](const TSiteRecord& r, const TSiteSettings&) { return r.Rows == 10; }},
        {"key mode 7", [](TSiteRecord& r) { r.KeyMode = 7; }, [](const TSiteRecord& r, const TSiteSettings& s) { return r.KeyMode == 1 && s.KeyFile == "ansibbs.kbd"; }},
        {"key mode -1", [](TSiteRecord& r) { r.KeyMode = -1; }, [](const TSiteRecord& r, const TSiteSettings&) { return r.KeyMode == 1; }},
        {"key mode 3", [](TSiteRecord& r) { r.KeyMode = 3; }, [](const TSiteRecord&, const TSiteSettings& s) { return s.KeyFile == "vt220.kbd"; }},
        {"font 31", [](TSiteRecord& r) { r.FontSize = 31; }, [](const TSiteRecord& r, const TSiteSettings& s) { return r.FontSize == 12 && s.FontSize == 12; }},
        {"font 4", [](TSiteRecord& r) { r.FontSize = 4; }, [](const TSiteRecord& r, const TSiteSettings&) { return r.FontSize == 12; }},
        {"charset 0", [](TSiteRecord& r) { r.Charset = 0; }, [](const TSiteRecord& r, const TSiteSettings& s) { return r.Charset == 1 && s.Charset == 1; }},
        {"back colour", [](TSiteRecord& r) { r.BackColor = int32_t(0xFF123456); }, [](const TSiteRecord& r, const TSiteSettings& s) { return r.BackColor == 0x07123456 && s.BackColor == 0x07123456; }},
        {"caret 2", [](TSiteRecord& r) { r.CaretType = 2; }, [](const TSiteRecord&, const TSiteSettings& s) { return s.CaretType == 2; }},
        {"caret 3", [](TSiteRecord& r) { r.CaretType = 3; }, [](const TSiteRecord&, const TSiteSettings& s) { return s.CaretType == -1; }},
        {"no scroll bar", [](TSiteRecord& r) { r.NoScrollBar = 1; r.BackRows = 512; }, [](const TSiteRecord&, const TSiteSettings& s) { return s.NoScrollBar && s.BackRows == 0; }},
        {"scroll bar", [](TSiteRecord& r) { r.NoScrollBar = 0; r.BackRows = 512; }, [](const TSiteRecord&, const TSiteSettings& s) { return s.BackRows == 512; }},
        {"board", [](TSiteRecord& r) { r.AutoWrap = 1; }, [](const TSiteRecord&, const TSiteSettings& s) { return !s.AutoWrap && !s.GraphicDraw && s.Xlat && s.DoNaws && s.Center; }},
        {"unix", [](TSiteRecord& r) { r.IsBBS = 0; r.AutoWrap = 1; }, [](const TSiteRecord&, const TSiteSettings& s) { return s.AutoWrap && s.GraphicDraw && !s.Xlat && s.DoNaws && !s.Center; }},
        // A stored SSH version past SSH-2, even the largest number, is SSH-2 (no overflow).
        {"ssh version max", [](TSiteRecord& r) { r.SSHVersion = INT32_MAX; }, [](const TSiteRecord& r, const TSiteSettings& s) { return r.SSHVersion == 1 && s.VersionPreference == TSSHProtocol::SSH2; }},
        {"ssh version -1", [](TSiteRecord& r) { r.SSHVersion = -1; }, [](const TSiteRecord& r, const TSiteSettings& s) { return r.SSHVersion == 1 && s.VersionPreference == TSSHProtocol::SSH2; }},
        {"ssh version min", [](TSiteRecord& r) { r.SSHVersion = INT32_MIN; }, [](const TSiteRecord& r, const TSiteSettings& s) { return r.SSHVersion == 1 && s.VersionPreference == TSSHProtocol::SSH2; }},
        {"ssh version 0", [](TSiteRecord& r) { r.SSHVersion = 0; }, [](const TSiteRecord& r, const TSiteSettings& s) { return r.SSHVersion == 0 && s.VersionPreference == TSSHProtocol::SSH1; }},
    };
    // A fresh Env and record per case keep PickFont's list and the slot write-backs from carrying
    // over between cases.
    for (const auto& c : cases) {
        Env e;
        TSiteRecord r = Board();
        c.edit(r);
        TSiteSettings s = ApplySiteRules(r, e.env);
        EXPECT_TRUE(c.check(r, s)) << c.name;
    }
}

// A missing face is looked up once, under its own name. The stored charset (136 or 134) is kept in
// the record and the settings, and only the face changes to the fallback for that charset.
TEST(SiteApply, FontFallbackKeepsTheCharset) {
    for (uint8_t charset : {uint8_t(136), uint8_t(134)}) {
        Env e;
        TSiteRecord r = Board();
        r.FontName = "Missing";
        r.Charset = charset;
        TSiteSettings s = ApplySiteRules(r, e.env);
        EXPECT_EQ(r.Charset, charset);
        EXPECT_EQ(s.Charset, charset);
        EXPECT_EQ(s.FontFace, charset == 134 ? "GbFallback" : "Big5Fallback");
        EXPECT_EQ(e.asked, std::vector<std::string>{"Missing"});
    }
}

// Line heights: 13 with true gives 13, 13 with false gives 16, and 12 with false gives 15. Called
// directly, ApplyFontRules with false keeps size 31 unclamped, gives line height 38 under
// NormalDpi false, and leaves charset 0 uncorrected. ClampRows keeps a row count equal to its
// second argument and turns a smaller one into 24.
TEST(SiteApply, LineHeightAndUnclampedFont) {
    EXPECT_EQ(LineHeightFor(13, true), 13);
    EXPECT_EQ(LineHeightFor(13, false), 16);
    EXPECT_EQ(LineHeightFor(12, false), 15);
    Env e;
    e.env.NormalDpi = false;
    TSiteRecord r = Board();
    r.FontSize = 31;
    r.Charset = 0;
    TSiteSettings s;
    ApplyFontRules(r, e.env, false, s);   // the font command applies the size as it stands
    EXPECT_EQ(s.FontSize, 31);
    EXPECT_EQ(s.LineHeight, 38);
    EXPECT_EQ(r.Charset, 0);
    EXPECT_EQ(ClampRows(5, 5), 5);
    EXPECT_EQ(ClampRows(4, 5), 24);
}

}  // namespace
