// Terminal application model: the settings file norva.ini, read at start and written on
// close and after the options or hotkeys change, against the main window's seam below.
#pragma once

#include <string>
#include <string_view>

#include "app/model/siterecord.h"

namespace norva {

// The check-marked actions whose state the settings file keeps.
enum class SavedAction {
    AntiIdle,           // acAntiIdle: keep-alive on
    MsgJump,            // acMsgJump
    AutoAdjust,         // acAutoAdjust
    AutoCopyClipboard,  // acAutoCopyClipboard
    AnsiCopy,           // acAnsiCopy
    AnsiPaste,          // acAnsiPaste
    SelectMode,         // acSelectMode
    MouseOP,            // acMouseOP
    ViewToolbar,        // acViewToolbar: tool bar ToolBar2 shown
    ViewStatusBar,      // acViewStatusBar
    ViewSciptWin,       // acViewSciptWin: user key bar UserDefineKeyBar shown
};

// The two bars whose dock place is kept.
enum class SavedBar { ToolBar, UserDefineKeyBar };

// A bar's place: dock 1 top, 2 bottom, 3 right, 4 left (0: in no known dock), its
// position in the dock and its row.
struct DockPlace {
    int Dock = 1;
    int Pos = 0;
    int Row = 1;
};

// What the settings load and save need of the main window. The main window implements
// it; tests implement it with a recording stand-in. The load calls the hooks in this
// order: SetWindowTopLeft, RegisterActivateHotKey, SetIdleTimerEnabled, StartIdleWatch or
// StopIdleWatch, SetActionChecked (per action), SetBarDockPlace (tool bar, key bar),
// ShowBarsByActions, ApplyMiniToTray, ExecuteThemeAction, BuildFirstTab, MaximizeWindow
// and TermPageResize (when saved maximised; the latter with acAutoAdjust on),
// SetStatusPanelText.
class SettingsWindow {
public:
    virtual ~SettingsWindow() = default;

    // Fields of the main window that the settings read and write.
    bool SettingsLoaded = false;   // the full load has run (it runs once per process)
    TSiteRecord CurrentSite;       // its Name is kept as the last host "HOST1"
    std::string WaveFile1, WaveFile2, MsgFile;  // the three sound files

    // Window position and size: the normal (not maximised) geometry, in pixels. The load
    // passes the saved position, or the form's own when none was saved.
    virtual int WindowTop() const = 0;
    virtual int WindowLeft() const = 0;
    virtual int WindowWidth() const = 0;
    virtual int WindowHeight() const = 0;
    virtual void SetWindowTopLeft(int top, int left) = 0;
    virtual bool IsMaximized() const = 0;
    virtual void MaximizeWindow() = 0;

    virtual bool ActionChecked(SavedAction a) const = 0;
    // Sets the check mark only; the action is not executed.
    virtual void SetActionChecked(SavedAction a, bool checked) = 0;

    // The bar's current place; Dock 0 when it sits in none of the four docks.
    virtual DockPlace BarDockPlace(SavedBar bar) const = 0;
    // Moves the bar; place.Dock 0 (a stored code outside 1..4) leaves it in its dock,
    // position and row still apply.
    virtual void SetBarDockPlace(SavedBar bar, const DockPlace& place) = 0;
    // Shows or hides the tool bar, the status bar and the key bar as their actions say.
    virtual void ShowBarsByActions() = 0;

    // 0 "Default", 1 "OfficeXP", 2 "Stripes"; -1 any other theme.
    virtual int CurrentTheme() const = 0;
    // Executes acThemeDefault (0), acThemeOfficeXP (1) or acThemeWindowsXP (2).
    virtual void ExecuteThemeAction(int theme) = 0;

    // The hot key from HotKeyChar (none when it is not a letter).
    virtual void RegisterActivateHotKey() = 0;
    // The automatic-away timer on or off.
    virtual void SetIdleTimerEnabled(bool on) = 0;
    virtual void StartIdleWatch() = 0;
    virtual void StopIdleWatch() = 0;
    // The tray icon's enabled state and minimise-to-tray from MiniToTray.
    virtual void ApplyMiniToTray() = 0;

    // The first tab for CurrentSite, not connected, with acAutoAdjust off meanwhile, and
    // the window fitted to the terminal.
    virtual void BuildFirstTab() = 0;
    // Fits the terminal to the window (called after maximising with acAutoAdjust on).
    virtual void TermPageResize() = 0;
    // Status bar panel 0, 1 or 2.
    virtual void SetStatusPanelText(int panel, std::string_view text) = 0;
    // Tells the user once (text in UTF-8) that a settings file could not be read and was
    // set aside; shown when the window is up, never from inside the load.
    virtual void ShowFileNotice(const std::string& text) = 0;
};

// "norva.ini" in the program folder and in the data folder (the same file while
// PrivateProfile is off).
std::string ProgramSettingsFile();
std::string DataSettingsFile();

// The pre-pass (window may be null) reads PrivateProfile from the program folder's file
// and SingleInstance from the settings file. The full load (once: later calls return at
// once) reads everything, calling the window's hooks in order, builds the first tab and
// reads the hotkeys. A missing file or key gives the defaults; nothing stops the load.
// A settings file that is there but cannot be read whole (not a regular file, larger
// than the read bound, unreadable) gives the defaults too: the full load sets it aside
// as ".bad" at once and tells the window (ShowFileNotice, before SetWindowTopLeft).
void LoadSettings(SettingsWindow* window, bool prePass);

// Writes PrivateProfile into the program folder's file and everything else into the data
// folder's file (mode 0600, replaced whole in one step, or left as it was). False when a
// file could not be written, with the reason in *error.
bool SaveSettings(const SettingsWindow& window, std::string* error = nullptr);

// The window's close: SaveSettings (a failure is printed to stderr), then StopIdleWatch;
// nothing thrown on the way stops the window from closing.
void FormClose(SettingsWindow& window);

}  // namespace norva
