// A main window stand-in for the settings tests: it keeps the state the settings read and
// write, and records every hook call in order.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/model/global.h"
#include "app/model/settings.h"

namespace norva {

// Each getter returns a public field. Each setter first appends its name and arguments to calls,
// then stores the value, so a test can compare the whole call sequence and also read back the
// state that the load left.
class RecordingWindow : public SettingsWindow {
public:
    // Each entry is the hook name followed by its arguments as text, as the expected vectors in
    // the tests spell them.
    std::vector<std::string> calls;
    // Top 100 and Left 200 match the defaults the key table expects after a load without a file.
    int top = 100, left = 200, width = 651, height = 520;
    bool maximized = false;
    int theme = 1;
    // An action that was never set reads as unchecked.
    std::map<SavedAction, bool> checked;
    // Indexed by int(SavedBar): 0 for the toolbar and 1 for the user-define key bar. The start
    // values match the Dock defaults in the key table.
    DockPlace places[2] = {{1, 0, 1}, {1, 464, 1}};

    static const char* Name(SavedAction a);

    int WindowTop() const override { return top; }
    int WindowLeft() const override { return left; }
    int WindowWidth() const override { return width; }
    int WindowHeight() const override { return height; }
    void SetWindowTopLeft(int t, int l) override {
        calls.push_back("SetWindowTopLeft " + std::to_string(t) + " " + std::to_string(l));
        top = t;
        left = l;
    }
    bool IsMaximized() const override { return maximized; }
    void MaximizeWindow() override {
        calls.push_back("MaximizeWindow");
        maximized = true;
    }
    // find keeps the const lookup from inserting an entry for an unknown action.
    bool ActionChecked(SavedAction a) const override {
        auto it = checked.find(a);
        return it != checked.end() && it->second;
    }
    void SetActionChecked(SavedAction a, bool on) override {
        calls.push_back(std::string("SetActionChecked ") + Name(a) + (on ? " 1" : " 0"));
        checked[a] = on;
    }
    DockPlace BarDockPlace(SavedBar bar) const override { return places[int(bar)]; }
    // The call is recorded as given, but a Dock of 0 leaves the stored dock as it was, while Pos
    // and Row are always taken. OddValuesLoadAsChosen relies on this when it sees places[0].Dock
    // still 1.
    void SetBarDockPlace(SavedBar bar, const DockPlace& p) override {
        calls.push_back("SetBarDockPlace " + std::to_string(int(bar)) + " " + std::to_string(p.Dock) + " " +
                        std::to_string(p.Pos) + " " + std::to_string(p.Row));
        DockPlace& mine = places[int(bar)];
        if (p.Dock) mine.Dock = p.Dock;
        mine.Pos = p.Pos;
        mine.Row = p.Row;
    }
    void ShowBarsByActions() override { calls.push_back("ShowBarsByActions"); }
    int CurrentTheme() const override { return theme; }
    void ExecuteThemeAction(int t) override {
        calls.push_back("ExecuteThemeAction " + std::to_string(t));
        theme = t;
    }
    // Reads the global HotKeyChar at call time and records "none" for '\0'.
    void RegisterActivateHotKey() override {
        calls.push_back(std::string("RegisterActivateHotKey ") + (HotKeyChar ? std::string(1, HotKeyChar) : "none"));
    }
    void SetIdleTimerEnabled(bool on) override { calls.push_back(std::string("SetIdleTimerEnabled ") + (on ? "1" : "0")); }
    void StartIdleWatch() override { calls.push_back("StartIdleWatch"); }
    void StopIdleWatch() override { calls.push_back("StopIdleWatch"); }
    // Records the global MiniToTray as it stands when the hook runs.
    void ApplyMiniToTray() override { calls.push_back(std::string("ApplyMiniToTray ") + (MiniToTray ? "1" : "0")); }
    void BuildFirstTab() override {
        // What the first tab is built from must be loaded by now; the hotkeys come after.
        calls.push_back("BuildFirstTab " + CurrentSite.Name.str() + " proxy0=" + SocksSettings[0].Host +
                        " hotkeys=" + std::to_string(HotkeyList.size()));
    }
    void TermPageResize() override { calls.push_back("TermPageResize"); }
    void SetStatusPanelText(int panel, std::string_view text) override {
        calls.push_back("SetStatusPanelText " + std::to_string(panel) + " " + std::string(text));
    }
    void ShowFileNotice(const std::string& text) override { calls.push_back("ShowFileNotice " + text); }
};

// The text matches the action names in the expected call lists.
inline const char* RecordingWindow::Name(SavedAction a) {
    switch (a) {
    case SavedAction::AntiIdle: return "acAntiIdle";
    case SavedAction::MsgJump: return "acMsgJump";
    case SavedAction::AutoAdjust: return "acAutoAdjust";
    case SavedAction::AutoCopyClipboard: return "acAutoCopyClipboard";
    case SavedAction::AnsiCopy: return "acAnsiCopy";
    case SavedAction::AnsiPaste: return "acAnsiPaste";
    case SavedAction::SelectMode: return "acSelectMode";
    case SavedAction::MouseOP: return "acMouseOP";
    case SavedAction::ViewToolbar: return "acViewToolbar";
    case SavedAction::ViewStatusBar: return "acViewStatusBar";
    case SavedAction::ViewSciptWin: return "acViewSciptWin";
    }
    // Reached only for a value outside the listed enumerators.
    return "?";
}

}  // namespace norva
