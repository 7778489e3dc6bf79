// Terminal application model: loading and saving norva.ini.
#include "app/model/settings.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <sys/stat.h>

#include "app/model/actions.h"
#include "app/model/global.h"
#include "app/model/scrambler.h"
#include "platform/files.h"
#include "shared/iniplus.h"

namespace norva {
namespace {

constexpr const char* kFileName = "norva.ini";
// A bar's stored row and position are read within these: rows of bars in a dock, pixels
// along it.
constexpr int kMaxDockRow = 100;
constexpr int kMaxDockPos = 1 << 16;
constexpr unsigned kFileMode = 0600;  // the file holds the scrambled proxy passwords

// One check-marked action: the file section and key that hold it, and the value the load uses when
// that key is absent.
struct ActionKey {
    SavedAction action;
    const char* section;
    const char* key;
    bool def;
};

// The actions in the order the load reads them.
constexpr ActionKey kActionsBeforeIdleScript[] = {
    {SavedAction::AntiIdle, "Auto", "NOIDLE", false},
};
// Read right after ANTIIDLEINTERVAL and written at the same point by WriteAll, so load and save
// walk the keys in one order.
constexpr ActionKey kActionsAfterInterval[] = {
    {SavedAction::AnsiCopy, "Ansi", "Copy", true},
    {SavedAction::AnsiPaste, "Ansi", "Paste", true},
};
// AutoAdjust read here later decides whether a maximised window gets TermPageResize; SelectMode is
// also copied into the global SelectMode after this list is read.
constexpr ActionKey kActionsAfterWrapLen[] = {
    {SavedAction::MouseOP, "Mouse", "On", false},
    {SavedAction::MsgJump, "Auto", "JumpOut", false},
    {SavedAction::AutoAdjust, "Auto", "AdjustForm", false},
    {SavedAction::AutoCopyClipboard, "Auto", "CopyToClipboard", false},
    {SavedAction::SelectMode, "Edit", "SelectMode", true},
    {SavedAction::ViewToolbar, "View", "Toolbar", true},
    {SavedAction::ViewStatusBar, "View", "StatusBar", true},
    {SavedAction::ViewSciptWin, "View", "ScriptWin", false},
};

// One bar's three key names in the Dock section and the place the load uses for any key that is
// missing.
struct BarKeys {
    SavedBar bar;
    const char* dock;
    const char* pos;
    const char* row;
    DockPlace def;
    int unknownDock;  // stored for a bar in none of the four docks
};
// Both bars default to dock 1 and row 1, the key bar at position 464. On save, a bar in none of
// the four docks is written as dock 1 (tool bar) or 2 (key bar).
constexpr BarKeys kBars[] = {
    {SavedBar::ToolBar, "Toolbar", "ToolbarDockPos", "ToolbarDockRow", {1, 0, 1}, 1},
    {SavedBar::UserDefineKeyBar, "UserDefineKeyBar", "UserDefineKeyBarDockPos",
     "UserDefineKeyBarDockRow", {1, 464, 1}, 2},
};

// Numbered("Proxy", 2) gives "Proxy2".
std::string Numbered(const char* prefix, int n) { return prefix + std::to_string(n); }

// True only when stat succeeds and the path is a regular file, so a folder named norva.ini counts
// as missing and the load falls back to the program folder's file.
bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Compares the containing folders by device and inode, not the files themselves. A path with no
// '/' gives an empty folder string whose stat fails, so such paths match only when the strings are
// equal.
bool SameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    struct stat sa {}, sb {};
    // Two names of one folder (a link, a trailing "./") name one file.
    const std::string da = a.substr(0, a.rfind('/') + 1), db = b.substr(0, b.rfind('/') + 1);
    return ::stat(da.c_str(), &sa) == 0 && ::stat(db.c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A settings file that could not be read is kept as it was, beside the one the next
// save writes, and the user hears of it once.
void SetAsideUnreadable(const std::string& path, SettingsWindow& w) {
    // Returns at once unless the file reads as unreadable; otherwise the rename is tried, and the
    // notice either names the new file or says the settings will not be saved.
    TIniPlus ini(path);
    if (!ini.Unreadable()) return;
    if (const std::optional<std::string> aside = ini.SetAsideUnreadable())
        w.ShowFileNotice("設定檔 " + path + " 未能完整讀出，原檔已改名為 " + *aside);
    else
        w.ShowFileNotice("設定檔 " + path + " 未能完整讀出，也無法改名保存，設定將不會儲存");
}

// The path ResourcePath finds, or the bare name joined to the program folder when it returns
// empty.
std::string DefaultSound(const char* name) {
    std::string p = ResourcePath(name);
    return p.empty() ? ProgramFolder() + name : p;
}

// Sets check marks for the half-open range [begin, end), each from its key or its default.
void ReadActions(const TIniPlus& ini, SettingsWindow& w, const ActionKey* begin, const ActionKey* end) {
    for (const ActionKey* a = begin; a != end; ++a)
        w.SetActionChecked(a->action, ini.ReadBool(a->section, a->key, a->def));
}

// Each of the kProxySlots sections Proxy0, Proxy1 and on; the port defaults to "1080" and the
// level to 5. An empty stored password stays empty and is never passed to UnscramblePassword.
void LoadProxies(const TIniPlus& ini) {
    for (int i = 0; i < kProxySlots; ++i) {
        const std::string sec = Numbered("Proxy", i);
        TSocksSetting& s = SocksSettings[std::size_t(i)];
        s.Host = ini.ReadString(sec, "socksproxyhost", "");
        s.Port = ini.ReadString(sec, "socksproxyport", "1080");
        s.Level = ini.ReadInteger(sec, "socksproxylevel", 5);
        s.User = ini.ReadString(sec, "socksproxyuser", "");
        const std::string pass = ini.ReadString(sec, "socksproxypass", "");
        s.Password = pass.empty() ? std::string() : UnscramblePassword(pass);
        s.HasAuth = ini.ReadBool(sec, "sockshasauth", false);
    }
}

// Each colour's default is the value already in Palettes, so a missing COLOR0..COLOR15 key keeps
// the built-in colour rather than resetting it.
void LoadPalettes(const TIniPlus& ini) {
    for (int p = 0; p < kPaletteCount; ++p) {
        const std::string sec = Numbered("PALETTE", p);
        for (int i = 0; i < 16; ++i) {
            TColor& c = Palettes[std::size_t(p)][std::size_t(i)];
            c = ini.ReadColor(sec, Numbered("COLOR", i), c);
        }
    }
}

// The list is cleared first. The count is clamped to 0..kMaxHotkeys before reserve, so a stored -3
// gives no entries and a huge count cannot size the list past the limit; a missing SCRIPTn section
// gives "^M" as command and caption.
void LoadHotkeys(const TIniPlus& ini) {
    ClearHotkeyList();
    const int n = std::clamp(ini.ReadInteger("Script", "TotalNumber", 0), 0, kMaxHotkeys);
    HotkeyList.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const std::string sec = Numbered("SCRIPT", i);
        auto obj = std::make_unique<TScriptObj>();
        obj->Command = ini.ReadString(sec, "COMMAND", "^M");
        obj->Category = ini.ReadString(sec, "CATEGORY", "");
        THotkeyEntry e;
        e.Caption = ini.ReadString(sec, "DESC", "^M");
        obj->CmdType = ini.ReadInteger(sec, "CMDTYPE", 0);
        e.Object = std::move(obj);
        HotkeyList.push_back(std::move(e));
    }
}

// Everything but "PrivateProfile", in the order of the file's sections.
void WriteAll(TIniPlus& ini, const SettingsWindow& w) {
    ini.WriteBool("Application", "SingleInstance", SingleInstance);
    // Stored as a one-byte string, or empty for '\0'; the load turns an empty value back into '\0'
    // and a missing key into 'F'.
    ini.WriteString("Application", "HOTKEYCHAR", HotKeyChar ? std::string(1, HotKeyChar) : "");
    ini.WriteInteger("Window", "Top", w.WindowTop());
    ini.WriteInteger("Window", "Left", w.WindowLeft());
    ini.WriteInteger("Window", "Width", w.WindowWidth());
    ini.WriteInteger("Window", "Height", w.WindowHeight());
    ini.WriteString("LastHost", "HOST1", w.CurrentSite.Name.view());
    ini.WriteBool("FullRead", "AutoSave", FullReadAutoSave);
    ini.WriteString("AutoReply", "Text", AutoReplyText);
    ini.WriteBool("AutoReply", "HOOKREPLY", HookReply);
    ini.WriteInteger("AutoReply", "IDLEMIN", IdleMinutes);
    // The single entry of kActionsBeforeIdleScript is written by hand here, between IDLEMIN and
    // ANTIIDLESCRIPT, where the load reads it.
    ini.WriteBool("Auto", "NOIDLE", w.ActionChecked(SavedAction::AntiIdle));
    ini.WriteString("Auto", "ANTIIDLESCRIPT", AntiIdleScript);
    ini.WriteInteger("Auto", "ANTIIDLEINTERVAL", AntiIdleInterval);
    for (const ActionKey& a : kActionsAfterInterval) ini.WriteBool(a.section, a.key, w.ActionChecked(a.action));
    ini.WriteInteger("Edit", "WrapLen", WrapLen);
    for (const ActionKey& a : kActionsAfterWrapLen) ini.WriteBool(a.section, a.key, w.ActionChecked(a.action));
    ini.WriteBool("View", "Maximized", w.IsMaximized());
    ini.WriteBool("View", "SingleCharPaint", SingleCharPaint);
    ini.WriteBool("View", "DisConnectClear", DisconnectClear);
    ini.WriteBool("View", "defaulthighlight", DefaultHighlight);
    ini.WriteBool("View", "MiniToTray", MiniToTray);
    // A theme of -1, meaning none of the three known ones, writes no Theme key.
    if (int theme = w.CurrentTheme(); theme >= 0 && theme <= 2) ini.WriteInteger("View", "Theme", theme);
    for (const BarKeys& b : kBars) {
        const DockPlace place = w.BarDockPlace(b.bar);
        // A dock code outside 1..4 is written as the bar's unknownDock; position and row are
        // written as they stand.
        ini.WriteInteger("Dock", b.dock, place.Dock >= 1 && place.Dock <= 4 ? place.Dock : b.unknownDock);
        ini.WriteInteger("Dock", b.pos, place.Pos);
        ini.WriteInteger("Dock", b.row, place.Row);
    }
    ini.WriteString("Tools", "FTPAPP", FtpApp);
    for (int i = 0; i < kProxySlots; ++i) {
        const std::string sec = Numbered("Proxy", i);
        const TSocksSetting& s = SocksSettings[std::size_t(i)];
        ini.WriteString(sec, "socksproxyhost", s.Host);
        ini.WriteString(sec, "socksproxyport", s.Port);
        ini.WriteInteger(sec, "socksproxylevel", s.Level);
        ini.WriteString(sec, "socksproxyuser", s.User);
        // Scrambled here; LoadProxies unscrambles it on the next start.
        ini.WriteString(sec, "socksproxypass", ScramblePassword(s.Password));
        ini.WriteBool(sec, "sockshasauth", s.HasAuth);
    }
    for (int p = 0; p < kPaletteCount; ++p) {
        const std::string sec = Numbered("PALETTE", p);
        for (int i = 0; i < 16; ++i)
            ini.WriteColor(sec, Numbered("COLOR", i), Palettes[std::size_t(p)][std::size_t(i)]);
    }
    ini.WriteString("Ring", "WaveFile1", w.WaveFile1);
    ini.WriteString("Ring", "WaveFile2", w.WaveFile2);
    ini.WriteString("Ring", "MsgFile", w.MsgFile);
    // The count includes entries without an object. Such an entry writes no SCRIPTn section, so
    // the next load reads that slot with the defaults: command and caption "^M", type 0.
    ini.WriteInteger("Script", "TotalNumber", static_cast<int32_t>(HotkeyList.size()));
    for (std::size_t i = 0; i < HotkeyList.size(); ++i) {
        const THotkeyEntry& e = HotkeyList[i];
        if (!e.Object) continue;  // keeps its number, writes nothing
        const std::string sec = Numbered("SCRIPT", static_cast<int>(i));
        ini.WriteString(sec, "DESC", e.Caption);
        ini.WriteInteger(sec, "CMDTYPE", e.Object->CmdType);
        ini.WriteString(sec, "CATEGORY", e.Object->Category.view());
        ini.WriteString(sec, "COMMAND", e.Object->Command);
    }
}

}  // namespace

// Both paths are the folder string with the file name appended.
std::string ProgramSettingsFile() { return ProgramFolder() + kFileName; }
std::string DataSettingsFile() { return GetDataFolder() + kFileName; }

// The full load needs a window and runs once; the pre-pass goes on even with a null window.
// PrivateProfile always comes from the program folder's file, before the data folder's path is
// used.
void LoadSettings(SettingsWindow* window, bool prePass) {
    if (!prePass && (!window || window->SettingsLoaded)) return;
    PrivateProfile = TIniPlus(ProgramSettingsFile()).ReadBool("Application", "PrivateProfile", false);
    if (!prePass) {
        // Each file is checked once. The data file is checked only when its path string differs
        // from the program file's, so two names for one file can both be checked.
        SetAsideUnreadable(ProgramSettingsFile(), *window);
        if (DataSettingsFile() != ProgramSettingsFile()) SetAsideUnreadable(DataSettingsFile(), *window);
    }
    // The data folder's file wins when it exists as a regular file; otherwise the program folder's
    // file is read, and if that is missing too every read gives its default.
    std::string file = DataSettingsFile();
    if (!FileExists(file)) file = ProgramSettingsFile();
    const TIniPlus ini(file);
    SingleInstance = ini.ReadBool("Application", "SingleInstance", true);
    // The pre-pass stops here without touching the window, which is why a null window is allowed
    // in it.
    if (prePass) return;

    SettingsWindow& w = *window;
    // Set before any hook runs, so a later call returns at the first check even if a hook throws
    // part-way through this load.
    w.SettingsLoaded = true;
    // With no saved position the window's current top and left are passed back unchanged.
    const int top = ini.ReadInteger("Window", "Top", w.WindowTop());
    const int left = ini.ReadInteger("Window", "Left", w.WindowLeft());
    w.SetWindowTopLeft(top, left);
    w.CurrentSite.Name = ini.ReadString("LastHost", "HOST1", DefaultSiteName());
    const std::string hotKey = ini.ReadString("Application", "HOTKEYCHAR", "F");
    // Only the first byte of the stored string is kept; an empty string means no hot key.
    HotKeyChar = hotKey.empty() ? '\0' : hotKey[0];
    w.RegisterActivateHotKey();
    FullReadAutoSave = ini.ReadBool("FullRead", "AutoSave", false);
    AutoReplyText = ini.ReadString("AutoReply", "Text", kDefaultAutoReplyText);
    HookReply = ini.ReadBool("AutoReply", "HOOKREPLY", true);
    // The idle timer, the idle watch and the stored HookReply (default true) are kept in step.
    w.SetIdleTimerEnabled(HookReply);
    if (HookReply)
        w.StartIdleWatch();
    else
        w.StopIdleWatch();
    IdleMinutes = ini.ReadInteger("AutoReply", "IDLEMIN", 3);
    ReadActions(ini, w, std::begin(kActionsBeforeIdleScript), std::end(kActionsBeforeIdleScript));
    AntiIdleScript = ini.ReadString("Auto", "ANTIIDLESCRIPT", "^M");
    AntiIdleInterval = ini.ReadInteger("Auto", "ANTIIDLEINTERVAL", 3000);
    ReadActions(ini, w, std::begin(kActionsAfterInterval), std::end(kActionsAfterInterval));
    WrapLen = ini.ReadInteger("Edit", "WrapLen", 72);
    ReadActions(ini, w, std::begin(kActionsAfterWrapLen), std::end(kActionsAfterWrapLen));
    // The global mirrors the check mark just read, so an absent key gives true.
    SelectMode = w.ActionChecked(SavedAction::SelectMode);
    for (const BarKeys& b : kBars) {
        DockPlace place;
        place.Dock = ini.ReadInteger("Dock", b.dock, b.def.Dock);
        if (place.Dock < 1 || place.Dock > 4) place.Dock = 0;  // stays in its dock
        // Within what a dock can have, so that no stored number overflows the layout.
        place.Pos = std::clamp(ini.ReadInteger("Dock", b.pos, b.def.Pos), 0, kMaxDockPos);
        place.Row = std::clamp(ini.ReadInteger("Dock", b.row, b.def.Row), 0, kMaxDockRow);
        w.SetBarDockPlace(b.bar, place);
    }
    // Runs only after every action's check mark and every dock place is set, since it shows or
    // hides the bars by those marks.
    w.ShowBarsByActions();
    // Read here but applied only after BuildFirstTab, together with the resize.
    const bool maximized = ini.ReadBool("View", "Maximized", false);
    SingleCharPaint = ini.ReadBool("View", "SingleCharPaint", true);
    DisconnectClear = ini.ReadBool("View", "DisConnectClear", false);
    DefaultHighlight = ini.ReadBool("View", "defaulthighlight", false);
    MiniToTray = ini.ReadBool("View", "MiniToTray", false);
    w.ApplyMiniToTray();
    const int theme = ini.ReadInteger("View", "Theme", 1);
    w.ExecuteThemeAction(static_cast<int>(BarThemeOf(theme)));
    FtpApp = ini.ReadString("Tools", "FTPAPP", "");
    LoadProxies(ini);
    w.WaveFile1 = ini.ReadString("Ring", "WaveFile1", DefaultSound("ringin.wav"));
    w.WaveFile2 = ini.ReadString("Ring", "WaveFile2", DefaultSound("notify.wav"));
    w.MsgFile = ini.ReadString("Ring", "MsgFile", DefaultSound("contact.wav"));
    // Proxies, sounds and palettes are all in place before BuildFirstTab runs.
    LoadPalettes(ini);

    w.BuildFirstTab();
    if (maximized) {
        w.MaximizeWindow();
        // The terminal is refitted only for a window saved maximised with AutoAdjust checked.
        if (w.ActionChecked(SavedAction::AutoAdjust)) w.TermPageResize();
    }
    w.SetStatusPanelText(2, "WELCOME TO NORVA ");
    // Hotkeys are read last, after the first tab and the status text.
    LoadHotkeys(ini);
}

// With two distinct files, the program file gets only PrivateProfile in one write; the data file
// gets everything in a single BeginUpdate/EndUpdate batch. Both failures are joined with "; ".
// *error is set even on success, to an empty string.
bool SaveSettings(const SettingsWindow& window, std::string* error) {
    const std::string programFile = ProgramSettingsFile();
    const std::string dataFile = DataSettingsFile();
    const bool oneFile = SameFile(programFile, dataFile);
    std::string why;

    if (!oneFile) {
        TIniPlus program(programFile);
        program.SetFileMode(kFileMode);
        if (!program.WriteBool("Application", "PrivateProfile", PrivateProfile))
            why = programFile + ": " + program.LastError();
    }
    TIniPlus ini(dataFile);
    ini.SetFileMode(kFileMode);
    ini.BeginUpdate();
    // With a single file, PrivateProfile goes into the same batch instead of a separate write.
    if (oneFile) ini.WriteBool("Application", "PrivateProfile", PrivateProfile);
    WriteAll(ini, window);
    if (!ini.EndUpdate()) {
        if (!why.empty()) why += "; ";
        why += dataFile + ": " + ini.LastError();
    }
    if (error) *error = why;
    return why.empty();
}

// Save and StopIdleWatch each have their own try, so a throwing save does not skip stopping the
// idle watch; only std::exception is caught.
void FormClose(SettingsWindow& window) {
    try {
        std::string why;
        if (!SaveSettings(window, &why))
            std::fprintf(stderr, "norva: the settings were not saved: %s\n", why.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "norva: the settings were not saved: %s\n", e.what());
    }
    try {
        window.StopIdleWatch();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "norva: the idle watch did not stop: %s\n", e.what());
    }
}

}  // namespace norva
