// Terminal application model: the main window's 42 commands, the rules by which a menu
// item, a button, a key or a program step runs one, and the bars that show them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace norva {

enum class Act : int {
    acAddrBook, acConnect, acDisConnect, acExit, acCopy, acPaste, acAnsiCopy, acAnsiPaste,
    acSetupKeyboard, acSetupAnsiColor, acScript, acAutoReply, acMsgJump, acFullRead2,
    acAntiIdle, acMouseOP, acSocskProxy, acSetCurHost, acSetupRing, acCloseCurTab,
    acAutoAdjust, acFitFont, acFitSize, acQuickConnect, acFullRead, acSelectMode,
    acAutoCopyClipboard, acAbout, acHelp, acFAQ, acViewToolbar, acViewStatusBar, acExecPath,
    acMsgLog, acViewSciptWin, acInputWnd, acFont, acOptSet, acThemeDefault, acThemeOfficeXP,
    acThemeWindowsXP, acWrapPaste,
};
constexpr int kActionCount = 42;

// How an action behaves when it runs.
enum TActionFlag : std::uint8_t {
    afBbsOnly = 1,    // its update enables it only while the current tab's site is a board
    afNeedsTab = 2,   // its handler does nothing (and flips nothing) without a current tab
    afAutoCheck = 4,  // the run flips its check mark before the handler
    afSelfFlip = 8,   // the handler's first step flips its check mark (after the tab test)
};

struct TActionInfo {
    Act Id;
    std::string_view Name;      // "acAddrBook"
    std::string_view Category;  // "File", "Edit", ...
    std::string_view Caption;   // UTF-8
    std::uint8_t Flags;
    int Group;                  // radio group; 0 none
    std::string_view Shortcut;  // a key sequence in Qt's portable text, or empty
};

// The 42 actions in the list's order; ActionInfo(a).Id == a.
const std::array<TActionInfo, kActionCount>& ActionTable();
const TActionInfo& ActionInfo(Act a);
// The action named `name` ("acCopy"); false when there is none.
bool ActionByName(std::string_view name, Act& a);

// What the rules need to know of the current tab.
struct TTabState {
    bool HasTab = false;
    bool IsBBS = false;
};

// One state per action: enabled, checked, the update event and the handler. Menus, bars
// and keys only show and trigger; every run goes through Run, so a check mark flips once.
class TActionRegistry {
public:
    TActionRegistry();

    std::function<TTabState()> CurrentTab;       // none set: no tab
    std::function<void(Act)> OnChanged;          // enabled or checked changed

    void SetHandler(Act a, std::function<void()> handler);
    // Replaces the update event (the board-only rule then no longer applies by itself).
    void SetUpdate(Act a, std::function<void()> update);

    bool Enabled(Act a) const { return slot(a).Enabled; }
    bool Checked(Act a) const { return slot(a).Checked; }
    void SetEnabled(Act a, bool on);
    // In a radio group, checking one unchecks the others; unchecking it does nothing.
    void SetChecked(Act a, bool on);

    // The action's update event: its own, or the board-only rule (with no current tab the
    // enabled state stays as it is).
    void Update(Act a);
    void UpdateAll();
    // As a menu, button or key does: update; a disabled action does nothing (false);
    // an auto-check action flips its mark; then RunHandler.
    bool Run(Act a);
    // The handler alone, whatever the enabled state: nothing without a tab for an action
    // that needs one; a self-flipping handler flips its mark first.
    void RunHandler(Act a);

private:
    struct Slot {
        bool Enabled = true;
        bool Checked = false;
        std::function<void()> Update;
        std::function<void()> Handler;
    };
    Slot& slot(Act a) { return slots_[static_cast<int>(a)]; }
    const Slot& slot(Act a) const { return slots_[static_cast<int>(a)]; }
    TTabState tab() const { return CurrentTab ? CurrentTab() : TTabState{}; }
    void flip(Act a);

    std::array<Slot, kActionCount> slots_;
};

// An item of a menu or bar: an action, a separator, a submenu, or the tray's own restore
// item. Text, when given, is the item's own text in place of the action's caption (the
// item then runs the action and is enabled with it).
struct TBarItem {
    enum Kind { Action, Separator, Submenu, Restore } K = Action;
    Act A = Act::acAddrBook;
    std::string_view Text;  // UTF-8
    std::vector<TBarItem> Items;  // a submenu's items
};

struct TMenuSpec {
    std::string_view Title;  // UTF-8, with its '&' mnemonic
    std::vector<TBarItem> Items;
};

// The six menus of the menu bar, in order.
const std::vector<TMenuSpec>& MainMenus();
// The tool bar, the tab context menu and the tray menu.
const std::vector<TBarItem>& ToolBarItems();
const std::vector<TBarItem>& TabPopupItems();
const std::vector<TBarItem>& TrayMenuItems();

// The bar themes, by the numbers the settings file stores.
enum class TBarTheme { Default = 0, OfficeXP = 1, Stripes = 2 };
// The theme a stored number names; any other number is "Default".
TBarTheme BarThemeOf(int stored);

// The look of the docked bars under each theme.
struct TThemeLook {
    std::string_view Name;
    bool BoundLines;  // the dock draws bound lines on all four sides
    bool Border;      // docked bars and tool windows have a single border
    bool Stretch;     // docked bars stretch
};
TThemeLook ThemeLook(TBarTheme theme);

}  // namespace norva
