// Terminal application model: the action list, its run rules and the bars' layouts.
#include "app/model/actions.h"

namespace norva {

namespace {

// Short aliases for the table; e.g. B | T | F = 1 | 2 | 8 = 11.
constexpr std::uint8_t B = afBbsOnly, T = afNeedsTab, C = afAutoCheck, F = afSelfFlip;

// Rows follow the enum's order: ActionInfo indexes this array by enum value, so row i must carry
// the Id whose value is i. Group 3 is the theme radio group.
constexpr std::array<TActionInfo, kActionCount> kActions = {{
    {Act::acAddrBook, "acAddrBook", "File", "開啟站台列表", 0, 0, ""},
    {Act::acConnect, "acConnect", "File", "連線", 0, 0, ""},
    {Act::acDisConnect, "acDisConnect", "File", "斷線", 0, 0, ""},
    {Act::acExit, "acExit", "File", "結束NORVA", 0, 0, ""},
    {Act::acCopy, "acCopy", "Edit", "復制", T, 0, "Ctrl+Ins"},
    {Act::acPaste, "acPaste", "Edit", "貼上", T, 0, "Shift+Ins"},
    {Act::acAnsiCopy, "acAnsiCopy", "Edit", "ANSI彩色復制", F, 0, ""},
    {Act::acAnsiPaste, "acAnsiPaste", "Edit", "ANSI彩色貼上", F, 0, ""},
    {Act::acSetupKeyboard, "acSetupKeyboard", "Tools", "自定鍵盤", T, 0, ""},
    {Act::acSetupAnsiColor, "acSetupAnsiColor", "Tools", "自定ANSI色彩", T, 0, ""},
    {Act::acScript, "acScript", "Tools", "自定熱鍵", T, 0, ""},
    {Act::acAutoReply, "acAutoReply", "Option", "自動回復訊息", B | T | F, 0, ""},
    {Act::acMsgJump, "acMsgJump", "Option", "收到訊息跳起", B | F, 0, ""},
    {Act::acFullRead2, "acFullRead2", "View", "全文下載", B | T, 0, ""},
    {Act::acAntiIdle, "acAntiIdle", "Option", "自動防閒置", B | F, 0, ""},
    {Act::acMouseOP, "acMouseOP", "Option", "滑鼠操作", B | T | F, 0, ""},
    {Act::acSocskProxy, "acSocskProxy", "File", "Proxy設定", T, 0, ""},
    {Act::acSetCurHost, "acSetCurHost", "Option", "這個連線的設定", T, 0, ""},
    {Act::acSetupRing, "acSetupRing", "Tools", "設定鈴聲", 0, 0, ""},
    {Act::acCloseCurTab, "acCloseCurTab", "File", "關閉這個連線", 0, 0, ""},
    {Act::acAutoAdjust, "acAutoAdjust", "View", "自動調整字體/視窗", C, 0, ""},
    {Act::acFitFont, "acFitFont", "View", "調整視窗大小配合字體", 0, 0, ""},
    {Act::acFitSize, "acFitSize", "View", "調整字體大小配合視窗", T, 0, ""},
    {Act::acQuickConnect, "acQuickConnect", "File", "快速連線", 0, 0, ""},
    {Act::acFullRead, "acFullRead", "View", "全文下載", B | T, 0, ""},
    {Act::acSelectMode, "acSelectMode", "Edit", "切換行/塊選擇方式", C, 0, ""},
    {Act::acAutoCopyClipboard, "acAutoCopyClipboard", "Edit", "選取文字後自動復制", C, 0, ""},
    {Act::acAbout, "acAbout", "Help", "關於NORVA", 0, 0, ""},
    {Act::acHelp, "acHelp", "Help", "使用說明", 0, 0, ""},
    {Act::acFAQ, "acFAQ", "Help", "常見問題解答", 0, 0, ""},
    {Act::acViewToolbar, "acViewToolbar", "View", "顯示工具列", C, 0, ""},
    {Act::acViewStatusBar, "acViewStatusBar", "View", "顯示狀態列", C, 0, ""},
    {Act::acExecPath, "acExecPath", "Option", "設定工具軟件", 0, 0, ""},
    {Act::acMsgLog, "acMsgLog", "Tools", "BBS訊息記錄", B | T, 0, ""},
    {Act::acViewSciptWin, "acViewSciptWin", "View", "顯示自定熱鍵", C, 0, ""},
    {Act::acInputWnd, "acInputWnd", "View", "輔助輸入窗", 0, 0, ""},
    {Act::acFont, "acFont", "View", "設定字型", T, 0, ""},
    {Act::acOptSet, "acOptSet", "Option", "NORVA選項", 0, 0, ""},
    {Act::acThemeDefault, "acThemeDefault", "View", "Default", C, 3, ""},
    {Act::acThemeOfficeXP, "acThemeOfficeXP", "View", "Office XP", C, 3, ""},
    {Act::acThemeWindowsXP, "acThemeWindowsXP", "View", "Stripes", C, 3, ""},
    {Act::acWrapPaste, "acWrapPaste", "Edit", "回行粘上", T, 0, ""},
}};

// With empty text, the item shows the action's caption.
TBarItem A(Act a, std::string_view text = {}) { return {TBarItem::Action, a, text, {}}; }
TBarItem Sep() { return {TBarItem::Separator, Act::acAddrBook, {}, {}}; }

}  // namespace

const std::array<TActionInfo, kActionCount>& ActionTable() { return kActions; }

// Direct indexing with no search, so it is correct only while the table keeps the enum's order.
const TActionInfo& ActionInfo(Act a) { return kActions[static_cast<int>(a)]; }

// A linear, case-sensitive search over the 42 names; a is left untouched when it returns false.
bool ActionByName(std::string_view name, Act& a) {
    for (const auto& info : kActions)
        if (info.Name == name) {
            a = info.Id;
            return true;
        }
    return false;
}

TActionRegistry::TActionRegistry() = default;

void TActionRegistry::SetHandler(Act a, std::function<void()> handler) {
    // This replaces any earlier handler; an empty function leaves none.
    slot(a).Handler = std::move(handler);
}

void TActionRegistry::SetUpdate(Act a, std::function<void()> update) {
    slot(a).Update = std::move(update);
}

void TActionRegistry::SetEnabled(Act a, bool on) {
    Slot& s = slot(a);
    // OnChanged fires only on a real change, so repeated Update calls do not flood listeners.
    if (s.Enabled == on) return;
    s.Enabled = on;
    if (OnChanged) OnChanged(a);
}

void TActionRegistry::SetChecked(Act a, bool on) {
    const int group = ActionInfo(a).Group;
    // A checked radio item cannot be unchecked directly, so once a group has a checked member it
    // always keeps one.
    if (group != 0 && !on && slot(a).Checked) return;  // a radio item stays checked
    // Example: with Default checked, SetChecked(acThemeOfficeXP, true) first clears Default and
    // notifies, then checks OfficeXP and notifies again.
    if (group != 0 && on)
        for (const auto& info : kActions)
            if (info.Group == group && info.Id != a && slot(info.Id).Checked) {
                slot(info.Id).Checked = false;
                if (OnChanged) OnChanged(info.Id);
            }
    Slot& s = slot(a);
    if (s.Checked == on) return;
    s.Checked = on;
    if (OnChanged) OnChanged(a);
}

void TActionRegistry::flip(Act a) {
    // For a radio item, flipping always checks it, so flipping a checked theme leaves it checked.
    if (ActionInfo(a).Group != 0)
        SetChecked(a, true);
    else
        SetChecked(a, !Checked(a));
}

void TActionRegistry::Update(Act a) {
    Slot& s = slot(a);
    // A custom update replaces the board-only rule entirely.
    if (s.Update) {
        s.Update();
        return;
    }
    if (ActionInfo(a).Flags & afBbsOnly) {
        const TTabState t = tab();
        // With no tab, the enabled state is left as it is; with a tab, the action is enabled
        // exactly when that tab is a board.
        if (t.HasTab) SetEnabled(a, t.IsBBS);
    }
}

void TActionRegistry::UpdateAll() {
    for (const auto& info : kActions) Update(info.Id);
}

// Example: acAutoReply (B|T|F) on a non-board tab is disabled by Update, so Run returns false; on
// a board tab, RunHandler flips its mark and then calls the handler.
bool TActionRegistry::Run(Act a) {
    Update(a);
    if (!Enabled(a)) return false;
    // The auto-check flip lives here and not in RunHandler, so a direct RunHandler call does not
    // flip an auto-check action.
    if (ActionInfo(a).Flags & afAutoCheck) flip(a);
    RunHandler(a);
    return true;
}

void TActionRegistry::RunHandler(Act a) {
    const std::uint8_t flags = ActionInfo(a).Flags;
    // It returns before the self-flip, so without a tab the mark stays as it is.
    if ((flags & afNeedsTab) && !tab().HasTab) return;
    if (flags & afSelfFlip) flip(a);
    if (slot(a).Handler) slot(a).Handler();
}

const std::vector<TMenuSpec>& MainMenus() {
    using enum Act;
    // A function-local static, built once on the first call; a submenu item carries its own item
    // list.
    static const std::vector<TMenuSpec> menus = {
        {"連線(&F)", {A(acAddrBook), A(acQuickConnect), A(acConnect, "重新連線"),
                      A(acDisConnect, "斷開連接"), A(acCloseCurTab), Sep(), A(acSocskProxy), Sep(),
                      A(acExit)}},
        {"編輯(&E)", {A(acCopy), A(acPaste), A(acWrapPaste, "回行貼上"), Sep(), A(acAnsiCopy),
                      A(acAnsiPaste), Sep(), A(acAutoCopyClipboard), A(acSelectMode)}},
        {"檢視(&V)", {A(acViewStatusBar), A(acViewToolbar), A(acViewSciptWin), Sep(), A(acInputWnd),
                      Sep(), A(acFitSize), A(acFitFont), A(acAutoAdjust), Sep(),
                      {TBarItem::Submenu, acAddrBook, "界面風格",
                       {A(acThemeDefault), A(acThemeOfficeXP), A(acThemeWindowsXP)}}}},
        {"工具(&T)", {A(acSetupKeyboard), A(acSetupRing), A(acSetupAnsiColor), A(acExecPath),
                      A(acScript), Sep(), A(acMsgLog)}},
        {"選項(&O)", {A(acSetCurHost), Sep(), A(acMsgJump), A(acAutoReply), Sep(), A(acMouseOP),
                      A(acAntiIdle), Sep(), A(acOptSet)}},
        {"說明(&H)", {A(acAbout), Sep(), A(acHelp), A(acFAQ)}},
    };
    return menus;
}

const std::vector<TBarItem>& ToolBarItems() {
    using enum Act;
    static const std::vector<TBarItem> items = {
        A(acAddrBook), A(acQuickConnect), A(acConnect), A(acDisConnect), Sep(),
        A(acCloseCurTab), A(acAutoAdjust), A(acSetCurHost), A(acFont), Sep(),
        A(acCopy), A(acPaste), A(acAnsiCopy), A(acAnsiPaste), A(acAutoCopyClipboard), Sep(),
        A(acAutoReply), A(acMsgLog), A(acMsgJump), A(acAntiIdle), A(acMouseOP), A(acFullRead2),
    };
    return items;
}

const std::vector<TBarItem>& TabPopupItems() {
    using enum Act;
    static const std::vector<TBarItem> items = {
        A(acFullRead), Sep(), A(acCopy), A(acPaste), A(acWrapPaste), A(acAnsiCopy),
        A(acAnsiPaste), A(acSelectMode), Sep(), A(acAutoAdjust), A(acFont), A(acSetCurHost),
        Sep(), A(acCloseCurTab),
    };
    return items;
}

const std::vector<TBarItem>& TrayMenuItems() {
    using enum Act;
    static const std::vector<TBarItem> items = {
        {TBarItem::Restore, acAddrBook, "恢复顯示", {}}, Sep(), A(acAutoReply), A(acAntiIdle),
        Sep(), A(acExit),
    };
    return items;
}

TBarTheme BarThemeOf(int stored) {
    // Only 1 and 2 map to their themes; 0, negative numbers or e.g. 5 give Default.
    return stored == 1 || stored == 2 ? static_cast<TBarTheme>(stored) : TBarTheme::Default;
}

TThemeLook ThemeLook(TBarTheme theme) {
    switch (theme) {
    // Only OfficeXP turns all three looks off; Default and Stripes differ only in name.
    case TBarTheme::OfficeXP: return {"OfficeXP", false, false, false};
    case TBarTheme::Stripes: return {"Stripes", true, true, true};
    case TBarTheme::Default: break;
    }
    // Reached both for Default and for any value outside the three enumerators.
    return {"Default", true, true, true};
}

}  // namespace norva
