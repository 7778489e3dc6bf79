// The settings file key by key: defaults, values read, values written back.
#include "settings_fixture.h"

#include <functional>

#include "app/model/siterecord.h"

namespace norva {
namespace {

// The text the file holds for a bool ("1" or "0") and for an int.
std::string B(bool v) { return v ? "1" : "0"; }
std::string I(int v) { return std::to_string(v); }

// One key of the file. def is what a load without a file must give and what the save then writes.
// sample is a value unlike def, written into a file, loaded and saved back. now renders the loaded
// state as key text so it can be compared with both.
struct Row {
    std::string section, key, def, sample;
    std::function<std::string(const RecordingWindow&)> now;  // the loaded state as key text
};

// Uses the resource path when ResourcePath finds one, and otherwise the program folder joined with
// the name.
std::string DefaultSound(const char* name) {
    std::string p = ResourcePath(name);
    return p.empty() ? ProgramFolder() + name : p;
}

// Rows of one section must stay next to each other. EveryKeyIsReadAndWrittenBackAsItStood writes a
// header each time the section changes, so a split section would be written twice.
std::vector<Row> Rows() {
    using W = const RecordingWindow&;
    // Keys that are backed by actions are read from the window's check state, not from a global.
    auto act = [](SavedAction a) { return [a](W w) { return B(w.ActionChecked(a)); }; };
    std::vector<Row> rows = {
        {"Application", "SingleInstance", "1", "0", [](W) { return B(SingleInstance); }},
        {"Application", "HOTKEYCHAR", "F", "Q", [](W) { return std::string(1, HotKeyChar); }},
        {"Window", "Top", "100", "33", [](W w) { return I(w.top); }},
        {"Window", "Left", "200", "44", [](W w) { return I(w.left); }},
        {"LastHost", "HOST1", std::string(DefaultSiteName()), "\xa5\x5c\xaf\xe0 SSH",
         [](W w) { return w.CurrentSite.Name.str(); }},
        {"FullRead", "AutoSave", "0", "1", [](W) { return B(FullReadAutoSave); }},
        {"AutoReply", "Text", std::string(kDefaultAutoReplyText), "away \xb3\x5c", [](W) { return AutoReplyText; }},
        {"AutoReply", "HOOKREPLY", "1", "0", [](W) { return B(HookReply); }},
        {"AutoReply", "IDLEMIN", "3", "9", [](W) { return I(IdleMinutes); }},
        {"Auto", "NOIDLE", "0", "1", act(SavedAction::AntiIdle)},
        {"Auto", "ANTIIDLESCRIPT", "^M", "^[[A", [](W) { return AntiIdleScript; }},
        {"Auto", "ANTIIDLEINTERVAL", "3000", "60", [](W) { return I(AntiIdleInterval); }},
        {"Auto", "JumpOut", "0", "1", act(SavedAction::MsgJump)},
        {"Auto", "AdjustForm", "0", "1", act(SavedAction::AutoAdjust)},
        {"Auto", "CopyToClipboard", "0", "1", act(SavedAction::AutoCopyClipboard)},
        {"Ansi", "Copy", "1", "0", act(SavedAction::AnsiCopy)},
        {"Ansi", "Paste", "1", "0", act(SavedAction::AnsiPaste)},
        {"Edit", "WrapLen", "72", "40", [](W) { return I(WrapLen); }},
        {"Edit", "SelectMode", "1", "0", act(SavedAction::SelectMode)},
        {"Mouse", "On", "0", "1", act(SavedAction::MouseOP)},
        {"View", "Toolbar", "1", "0", act(SavedAction::ViewToolbar)},
        {"View", "StatusBar", "1", "0", act(SavedAction::ViewStatusBar)},
        {"View", "ScriptWin", "0", "1", act(SavedAction::ViewSciptWin)},
        {"View", "Maximized", "0", "1", [](W w) { return B(w.maximized); }},
        {"View", "SingleCharPaint", "1", "0", [](W) { return B(SingleCharPaint); }},
        {"View", "DisConnectClear", "0", "1", [](W) { return B(DisconnectClear); }},
        {"View", "defaulthighlight", "0", "1", [](W) { return B(DefaultHighlight); }},
        {"View", "MiniToTray", "0", "1", [](W) { return B(MiniToTray); }},
        {"View", "Theme", "1", "2", [](W w) { return I(w.theme); }},
        {"Dock", "Toolbar", "1", "3", [](W w) { return I(w.places[0].Dock); }},
        {"Dock", "ToolbarDockPos", "0", "5", [](W w) { return I(w.places[0].Pos); }},
        {"Dock", "ToolbarDockRow", "1", "2", [](W w) { return I(w.places[0].Row); }},
        {"Dock", "UserDefineKeyBar", "1", "4", [](W w) { return I(w.places[1].Dock); }},
        {"Dock", "UserDefineKeyBarDockPos", "464", "7", [](W w) { return I(w.places[1].Pos); }},
        {"Dock", "UserDefineKeyBarDockRow", "1", "3", [](W w) { return I(w.places[1].Row); }},
        {"Tools", "FTPAPP", "", "/usr/bin/lftp", [](W) { return FtpApp; }},
        {"Ring", "WaveFile1", DefaultSound("ringin.wav"), "/snd/1.wav", [](W w) { return w.WaveFile1; }},
        {"Ring", "WaveFile2", DefaultSound("notify.wav"), "/snd/2.wav", [](W w) { return w.WaveFile2; }},
        {"Ring", "MsgFile", DefaultSound("contact.wav"), "/snd/m.wav", [](W w) { return w.MsgFile; }},
        {"PALETTE0", "COLOR0", "clBlack", "clRed", [](W) { return ColorToString(Palettes[0][0]); }},
        {"PALETTE1", "COLOR7", "clSilver", "$00123456", [](W) { return ColorToString(Palettes[1][7]); }},
        {"PALETTE2", "COLOR15", "clWhite", "clNavy", [](W) { return ColorToString(Palettes[2][15]); }},
        {"Script", "TotalNumber", "0", "1", [](W) { return I(int(HotkeyList.size())); }},
        {"SCRIPT0", "DESC", "", "Hi", [](W) { return HotkeyList.empty() ? "" : HotkeyList[0].Caption; }},
        {"SCRIPT0", "COMMAND", "", "hi^M", [](W) { return HotkeyList.empty() ? "" : HotkeyList[0].Object->Command; }},
        {"SCRIPT0", "CATEGORY", "", "\xb0\xdd\xad\xd4", [](W) { return HotkeyList.empty() ? "" : HotkeyList[0].Object->Category.str(); }},
        {"SCRIPT0", "CMDTYPE", "", "2", [](W) { return HotkeyList.empty() ? "" : I(HotkeyList[0].Object->CmdType); }},
    };
    // slot fetches SocksSettings when the row is read, so it sees the state after the load, not
    // the state when the table was built.
    for (int i = 0; i < kProxySlots; ++i) {
        const std::string sec = "Proxy" + std::to_string(i);
        const auto slot = [i]() -> const TSocksSetting& { return SocksSettings[std::size_t(i)]; };
        rows.push_back({sec, "socksproxyhost", "", "gw" + std::to_string(i), [slot](W) { return slot().Host; }});
        // Port is compared as stored text, without a conversion.
        rows.push_back({sec, "socksproxyport", "1080", "3128", [slot](W) { return slot().Port; }});
        rows.push_back({sec, "socksproxylevel", "5", "3", [slot](W) { return I(slot().Level); }});
        rows.push_back({sec, "socksproxyuser", "", "u" + std::to_string(i), [slot](W) { return slot().User; }});
        rows.push_back({sec, "sockshasauth", "0", "1", [slot](W) { return B(slot().HasAuth); }});
    }
    return rows;
}

// With no file, the load gives every default and the save writes each one. The SCRIPT rows are
// skipped, and their section must not appear at all.
TEST_F(SettingsTest, EveryKeyHasItsDefaultAndIsWrittenBack) {
    RecordingWindow w;
    Load(w);
    ASSERT_TRUE(SaveSettings(w));
    TIniPlus saved(ProgramIni());
    for (const Row& r : Rows()) {
        if (r.section.rfind("SCRIPT", 0) == 0) continue;  // no hotkeys: nothing to show
        EXPECT_EQ(r.now(w), r.def) << r.section << "/" << r.key << " loaded";
        EXPECT_EQ(saved.ReadString(r.section, r.key, "<missing>"), r.def) << r.section << "/" << r.key << " saved";
    }
    EXPECT_FALSE(saved.SectionExists("SCRIPT0"));
    // The SelectMode global follows the acSelectMode action, which is checked by default.
    EXPECT_TRUE(SelectMode) << "SelectMode follows its action";
    // PrivateProfile has no row, but it is written as "0" all the same.
    EXPECT_EQ(saved.ReadString("Application", "PrivateProfile", "<missing>"), "0");
}

// Every sample goes into one file with CR LF lines. Each must load as written and be saved back
// unchanged.
TEST_F(SettingsTest, EveryKeyIsReadAndWrittenBackAsItStood) {
    std::string ini;
    std::string section;
    for (const Row& r : Rows()) {
        // The assignment inside the expression updates section, so a header is written only when
        // the section changes.
        if (r.section != section) ini += "[" + (section = r.section) + "]\r\n";
        ini += r.key + "=" + r.sample + "\r\n";
    }
    Put(ProgramIni(), ini);
    RecordingWindow w;
    Load(w);
    for (const Row& r : Rows()) EXPECT_EQ(r.now(w), r.sample) << r.section << "/" << r.key << " loaded";
    EXPECT_FALSE(SelectMode) << "SelectMode follows its action";
    ASSERT_TRUE(SaveSettings(w));
    TIniPlus saved(ProgramIni());
    for (const Row& r : Rows())
        EXPECT_EQ(saved.ReadString(r.section, r.key, "<missing>"), r.sample) << r.section << "/" << r.key << " saved";
}

// Checks the exact order of the hooks. BuildFirstTab reports hotkeys=0 even though the first file
// sets TotalNumber=1, because the hotkeys load after it. HOOKREPLY chooses StartIdleWatch or
// StopIdleWatch. TermPageResize appears only in the first case.
TEST_F(SettingsTest, HooksRunInTheLoadOrder) {
    struct Case {
        const char* file;
        std::vector<std::string> calls;
    } cases[] = {
        {"[AutoReply]\nHOOKREPLY=1\n[View]\nMaximized=1\nTheme=0\n[Auto]\nAdjustForm=1\n[Proxy0]\nsocksproxyhost=p\n"
         "[Script]\nTotalNumber=1\n",
         {"SetWindowTopLeft 100 200", "RegisterActivateHotKey F", "SetIdleTimerEnabled 1", "StartIdleWatch",
          "SetActionChecked acAntiIdle 0", "SetActionChecked acAnsiCopy 1", "SetActionChecked acAnsiPaste 1",
          "SetActionChecked acMouseOP 0", "SetActionChecked acMsgJump 0", "SetActionChecked acAutoAdjust 1",
          "SetActionChecked acAutoCopyClipboard 0", "SetActionChecked acSelectMode 1",
          "SetActionChecked acViewToolbar 1", "SetActionChecked acViewStatusBar 1",
          "SetActionChecked acViewSciptWin 0", "SetBarDockPlace 0 1 0 1", "SetBarDockPlace 1 1 464 1",
          "ShowBarsByActions", "ApplyMiniToTray 0", "ExecuteThemeAction 0",
          "BuildFirstTab " + std::string(DefaultSiteName()) + " proxy0=p hotkeys=0", "MaximizeWindow",
          "TermPageResize", "SetStatusPanelText 2 WELCOME TO NORVA "}},
        {"[AutoReply]\nHOOKREPLY=0\n[View]\nMaximized=1\nMiniToTray=1\n[LastHost]\nHOST1=bbs\n",
         {"SetWindowTopLeft 100 200", "RegisterActivateHotKey F", "SetIdleTimerEnabled 0", "StopIdleWatch",
          "SetActionChecked acAntiIdle 0", "SetActionChecked acAnsiCopy 1", "SetActionChecked acAnsiPaste 1",
          "SetActionChecked acMouseOP 0", "SetActionChecked acMsgJump 0", "SetActionChecked acAutoAdjust 0",
          "SetActionChecked acAutoCopyClipboard 0", "SetActionChecked acSelectMode 1",
          "SetActionChecked acViewToolbar 1", "SetActionChecked acViewStatusBar 1",
          "SetActionChecked acViewSciptWin 0", "SetBarDockPlace 0 1 0 1", "SetBarDockPlace 1 1 464 1",
          "ShowBarsByActions", "ApplyMiniToTray 1", "ExecuteThemeAction 1", "BuildFirstTab bbs proxy0= hotkeys=0",
          "MaximizeWindow", "SetStatusPanelText 2 WELCOME TO NORVA "}},
    };
    for (const Case& c : cases) {
        Put(ProgramIni(), c.file);
        // The first case loads one hotkey, so the list is cleared before the next case loads.
        ClearHotkeyList();
        RecordingWindow w;
        Load(w);
        EXPECT_EQ(w.calls, c.calls) << c.file;
        // A full load sets SettingsLoaded.
        EXPECT_TRUE(w.SettingsLoaded);
        w.calls.clear();
        LoadSettings(&w, false);  // once per process: a second call does nothing
        EXPECT_TRUE(w.calls.empty());
    }
}

// The pre-pass (a null window) reads only SingleInstance and PrivateProfile. WrapLen=10 in the
// file leaves the global at 72.
TEST_F(SettingsTest, PrePassReadsOnlyTheTwoSwitches) {
    Put(ProgramIni(), "[Application]\nSingleInstance=0\n[Edit]\nWrapLen=10\n");
    WrapLen = 72;
    LoadSettings(nullptr, true);
    EXPECT_FALSE(SingleInstance);
    EXPECT_FALSE(PrivateProfile);
    EXPECT_EQ(WrapLen, 72);
}

TEST_F(SettingsTest, OddValuesLoadAsChosen) {
    // 41 characters, of which the site name keeps the first 30.
    const std::string longName(41, 'n');
    struct Case {
        std::string file;
        std::function<void(const RecordingWindow&)> check;
    } cases[] = {
        {"[LastHost]\nHOST1=" + longName + "\n",
         [&](const RecordingWindow& w) { EXPECT_EQ(w.CurrentSite.Name.str(), longName.substr(0, 30)); }},
        {"[Dock]\nToolbar=7\nUserDefineKeyBar=0\n",
         [](const RecordingWindow& w) {
             // Indexes 15 and 16 are the two SetBarDockPlace calls, after SetWindowTopLeft,
             // RegisterActivateHotKey, the two idle hooks and eleven SetActionChecked. Toolbar=7
             // arrives as dock 0, like the 0 given for the other bar.
             EXPECT_EQ(w.calls[15], "SetBarDockPlace 0 0 0 1");  // dock 0: stays where it is
             EXPECT_EQ(w.calls[16], "SetBarDockPlace 1 0 464 1");
             // RecordingWindow ignores a dock of 0, so the toolbar's dock stays 1.
             EXPECT_EQ(w.places[0].Dock, 1);
         }},
        // Rows and positions within what a dock can have, whatever the file holds.
        {"[Dock]\nToolbarDockRow=-2147483648\nToolbarDockPos=2147483647\nUserDefineKeyBar=2\n"
         "UserDefineKeyBarDockRow=2147483647\nUserDefineKeyBarDockPos=-2147483648\n",
         [](const RecordingWindow& w) {
             // The extreme values end up as Pos 65536 and Row 0 for the toolbar, and Pos 0 and Row
             // 100 for the other bar.
             EXPECT_EQ(w.calls[15], "SetBarDockPlace 0 1 65536 0");
             EXPECT_EQ(w.calls[16], "SetBarDockPlace 1 2 0 100");
         }},
        {"[View]\nTheme=5\n", [](const RecordingWindow& w) { EXPECT_EQ(w.theme, 0); }},
        {"[PALETTE0]\nCOLOR3=clRed\nCOLOR4=notacolour\n",
         [](const RecordingWindow&) {
             // clRed parses to 0x0000FF. A name that does not parse keeps the standard colour, and
             // the other palettes are left alone.
             EXPECT_EQ(Palettes[0][3], 0x0000FF);
             EXPECT_EQ(Palettes[0][4], kStandardColors[4]);
             EXPECT_EQ(Palettes[1][3], kStandardColors[3]);
         }},
        {"[Application]\nHOTKEYCHAR=\n",
         [](const RecordingWindow& w) {
             // An empty HOTKEYCHAR loads as '\0' rather than the default 'F', and the hook records
             // "none".
             EXPECT_EQ(HotKeyChar, '\0');
             EXPECT_EQ(w.calls[1], "RegisterActivateHotKey none");
         }},
        {"[Edit]\nWrapLen=abc\n[AutoReply]\nIDLEMIN=\n", [](const RecordingWindow&) {
             // Text that is not a number, or an empty value, gives the default: 72 and 3.
             EXPECT_EQ(WrapLen, 72);
             EXPECT_EQ(IdleMinutes, 3);
         }},
        {"[Proxy0]\nsocksproxypass=12345\nsockshasauth=1\n[Proxy1]\nsocksproxyhost=next\n"
         "socksproxypass=" + ScramblePassword("pw") + "\n",
         [](const RecordingWindow&) {
             // Five digits are not 39 + 3n, so the password loads empty while HasAuth keeps its 1.
             // Proxy1's text was scrambled at the real clock's time and still decodes.
             EXPECT_EQ(SocksSettings[0].Password, "");
             EXPECT_TRUE(SocksSettings[0].HasAuth);
             EXPECT_EQ(SocksSettings[1].Host, "next");
             EXPECT_EQ(SocksSettings[1].Password, "pw");
         }},
        {"[Script]\nTotalNumber=3\n[SCRIPT0]\nDESC=a\nCOMMAND=x\nCATEGORY=" + std::string(25, 'c') +
             "\nCMDTYPE=1\n[SCRIPT2]\nDESC=c\n",
         [](const RecordingWindow&) {
             // TotalNumber=3 gives three entries even though SCRIPT1 is absent. The missing entry
             // gets "^M" as both caption and command, and a 25-character category is cut to 20.
             ASSERT_EQ(HotkeyList.size(), 3u);
             EXPECT_EQ(HotkeyList[0].Object->Category.str(), std::string(20, 'c'));
             EXPECT_EQ(HotkeyList[0].Object->CmdType, 1);
             EXPECT_EQ(HotkeyList[1].Caption, "^M");
             EXPECT_EQ(HotkeyList[1].Object->Command, "^M");
             EXPECT_EQ(HotkeyList[2].Caption, "c");
         }},
        {"[Script]\nTotalNumber=2000000000\n", [](const RecordingWindow&) { EXPECT_EQ(HotkeyList.size(), 1000u); }},
        {"[Script]\nTotalNumber=-5\n", [](const RecordingWindow&) { EXPECT_TRUE(HotkeyList.empty()); }},
    };
    for (const Case& c : cases) {
        Put(ProgramIni(), c.file);
        RecordingWindow w;
        Load(w);
        SCOPED_TRACE(c.file);
        c.check(w);
    }
}

// The file's Theme=2 and a stale SCRIPT7 section are loaded first, so the test can show what the
// save keeps as well as what it writes.
TEST_F(SettingsTest, SaveWritesWhatTheWindowHolds) {
    Put(ProgramIni(), "[View]\nTheme=2\n[SCRIPT7]\nDESC=stale\n");
    RecordingWindow w;
    Load(w);
    // With dock 0 both bars are saved with a dock, 1 for the toolbar and 2 for the other bar.
    w.places[0].Dock = 0;  // both bars in no known dock
    w.places[1].Dock = 0;
    // A theme of -1 writes nothing, so the loaded Theme=2 stays in the file.
    w.theme = -1;          // a theme without a number
    // Entry 1 is given no object, so no SCRIPT1 section is written, but TotalNumber still counts
    // 3.
    HotkeyList.resize(3);
    HotkeyList[0].Caption = "one";
    HotkeyList[0].Object = std::make_unique<TScriptObj>();
    HotkeyList[2].Caption = "three";
    HotkeyList[2].Object = std::make_unique<TScriptObj>();
    HotkeyList[2].Object->Command = "ls^M";
    HotkeyList[2].Object->CmdType = 0;
    HotKeyChar = '\0';
    SocksSettings[3].Password = "";
    ASSERT_TRUE(SaveSettings(w));
    TIniPlus saved(ProgramIni());
    EXPECT_EQ(saved.ReadString("Dock", "Toolbar", ""), "1");
    EXPECT_EQ(saved.ReadString("Dock", "UserDefineKeyBar", ""), "2");
    EXPECT_EQ(saved.ReadString("View", "Theme", ""), "2") << "no value written for another theme";
    EXPECT_EQ(saved.ReadString("Script", "TotalNumber", ""), "3");
    EXPECT_EQ(saved.ReadString("SCRIPT0", "DESC", ""), "one");
    EXPECT_FALSE(saved.SectionExists("SCRIPT1")) << "an entry without an object writes nothing";
    EXPECT_EQ(saved.ReadString("SCRIPT2", "COMMAND", ""), "ls^M");
    // The save writes only the sections it has entries for, so SCRIPT7 from the old file remains.
    EXPECT_EQ(saved.ReadString("SCRIPT7", "DESC", ""), "stale") << "higher sections stay";
    EXPECT_TRUE(saved.ValueExists("Application", "HOTKEYCHAR"));
    // An empty letter is written as an empty key, not left out. That is why the reload below gives
    // '\0' and not the default 'F'.
    EXPECT_EQ(saved.ReadString("Application", "HOTKEYCHAR", "F"), "");
    EXPECT_TRUE(saved.ValueExists("Proxy3", "socksproxypass"));
    // An empty password is written as an empty key too.
    EXPECT_EQ(saved.ReadString("Proxy3", "socksproxypass", "x"), "");
    // An empty hot key letter stays empty over a restart.
    RecordingWindow again;
    Load(again);
    EXPECT_EQ(HotKeyChar, '\0');
}

TEST_F(SettingsTest, ProxyPasswordsAreScrambledAnewOnEverySave) {
    RecordingWindow w;
    Load(w);
    SocksSettings[2].Password = "pa\xa5\x5css";
    // The clock is fixed at t1 and then at t1 plus one second, so the two saves get different
    // keys.
    const QDateTime t1(QDate(2026, 12, 16), QTime(9, 0, 0, 1));
    ScramblerClock() = [&] { return t1; };
    ASSERT_TRUE(SaveSettings(w));
    const std::string first = TIniPlus(ProgramIni()).ReadString("Proxy2", "socksproxypass", "");
    ScramblerClock() = [&] { return t1.addSecs(1); };
    ASSERT_TRUE(SaveSettings(w));
    const std::string second = TIniPlus(ProgramIni()).ReadString("Proxy2", "socksproxypass", "");
    EXPECT_NE(first, second);
    // The six password bytes give 39 + 18 digits.
    EXPECT_EQ(first.size(), 39u + 3 * 6);
    EXPECT_EQ(UnscramblePassword(first), SocksSettings[2].Password);
    EXPECT_EQ(UnscramblePassword(second), SocksSettings[2].Password);
    // Clearing the password before the reload shows that its value comes from the file.
    SocksSettings[2].Password.clear();
    RecordingWindow back;
    Load(back);
    EXPECT_EQ(SocksSettings[2].Password, "pa\xa5\x5css");
}

}  // namespace
}  // namespace norva
