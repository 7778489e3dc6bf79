// The action registry's run rules, the function-key commands and the bars' layouts.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "app/model/actions.h"
#include "app/model/funcaction.h"
#include "common/boardscreen.h"
#include "platform/codepage.h"

using namespace norva;
using norva::test::B5;

namespace {

// A registry whose handlers count their runs and record the check mark they saw.
struct Rig {
    TActionRegistry reg;
    // As the cases' own comments read it, {true, true} is a board tab, {true, false} a host tab
    // and {false, false} no tab; tests assign here before Run or UpdateAll.
    TTabState tab{true, true};
    // Handler calls per action; an action that Run refused stays at zero.
    std::map<Act, int> runs;
    // Checked(a) as the handler saw it, which shows whether an auto-check flip came before the
    // handler ran.
    std::map<Act, bool> seenChecked;
    // Counts calls of the next-tab callback that PerformFuncCommand takes.
    int nextTabs = 0;
    Rig() {
        // The lambda captures this and reads tab at each call, so a later write to tab reaches the
        // next Run or UpdateAll.
        reg.CurrentTab = [this] { return tab; };
        // Every table entry gets a counting handler, so any Run that gets past the enabled check
        // shows up in runs.
        for (const auto& info : ActionTable())
            reg.SetHandler(info.Id, [this, a = info.Id] {
                ++runs[a];
                seenChecked[a] = reg.Checked(a);
            });
    }
};

// Builds a faAction key whose Value holds the name bytes, tagged with the code page FuncCommandFor
// must read them in. ScanCode is nonzero because BuiltInEntries skips keys whose ScanCode is 0.
TFuncKey CommandKey(const std::string& bytes, CodePage cp = CodePage::Big5) {
    TFuncKey k;
    k.ScanCode = 0x3b;
    k.Action = faAction;
    k.Value = bytes;
    k.ValueCodePage = cp;
    return k;
}

}  // namespace

// The table is indexed by id: entry i has Id i, and each name looks up to its own id. The name set
// must reach 42 members, so no two of those entries share a name.
TEST(Actions, TableHoldsFortyTwoDistinctActionsInOrder) {
    std::set<std::string_view> names;
    for (int i = 0; i < kActionCount; ++i) {
        const auto& info = ActionTable()[i];
        EXPECT_EQ(static_cast<int>(info.Id), i) << info.Name;
        names.insert(info.Name);
        Act found;
        ASSERT_TRUE(ActionByName(info.Name, found));
        EXPECT_EQ(found, info.Id);
    }
    EXPECT_EQ(names.size(), 42u);
    // Spot checks of one caption and one shortcut string, taken straight from the table.
    EXPECT_EQ(ActionInfo(Act::acWrapPaste).Caption, "回行粘上");
    EXPECT_EQ(ActionInfo(Act::acCopy).Shortcut, "Ctrl+Ins");
}

// Every run goes: update, disabled -> nothing, auto-check flips once, then the handler.
TEST(Actions, RunRulesPerFlag) {
    // Each case runs one action once on a fresh Rig, starting unchecked, under the given tab
    // state.
    struct Case {
        Act a;
        TTabState tab;
        bool ran;
        bool checkedAfter;  // from unchecked
    } cases[] = {
        {Act::acAutoAdjust, {false, false}, true, true},     // auto-check, no tab needed
        {Act::acSelectMode, {false, false}, true, true},     // flips even without a tab
        {Act::acAutoReply, {false, false}, false, false},    // needs a tab: no flip either
        {Act::acAutoReply, {true, true}, true, true},        // self-flip before the handler
        {Act::acAutoReply, {true, false}, false, false},     // board only: disabled on a host
        {Act::acMsgJump, {true, false}, false, false},
        {Act::acMsgJump, {false, false}, true, true},        // no tab: enabled state kept
        {Act::acCopy, {false, false}, false, false},         // needs a tab
        {Act::acCopy, {true, false}, true, false},
        {Act::acFullRead, {true, false}, false, false},
        {Act::acFullRead2, {true, true}, true, false},
    };
    // A new Rig per case keeps the counts and the check marks from leaking between cases.
    for (const Case& c : cases) {
        Rig r;
        r.tab = c.tab;
        r.reg.Run(c.a);
        EXPECT_EQ(r.runs[c.a], c.ran ? 1 : 0) << ActionInfo(c.a).Name;
        EXPECT_EQ(r.reg.Checked(c.a), c.checkedAfter) << ActionInfo(c.a).Name;
        // seenChecked is written only inside a handler, so it is compared only when the handler
        // ran.
        if (c.ran) {
            EXPECT_EQ(r.seenChecked[c.a], c.checkedAfter) << "handler saw the flipped mark";
        }
    }
}

// On a host tab, UpdateAll turns acMouseOP off and leaves acCopy on. With no tab, the update keeps
// whatever state the action already had. Back on a board tab, acMouseOP is on again.
TEST(Actions, BoardOnlyUpdateLeavesStateWithoutTabAndOwnUpdateReplacesIt) {
    Rig r;
    r.tab = {true, false};
    r.reg.UpdateAll();
    EXPECT_FALSE(r.reg.Enabled(Act::acMouseOP));
    EXPECT_TRUE(r.reg.Enabled(Act::acCopy));
    r.tab = {false, false};
    r.reg.UpdateAll();
    EXPECT_FALSE(r.reg.Enabled(Act::acMouseOP)) << "no tab: enabled state stays";
    r.tab = {true, true};
    r.reg.UpdateAll();
    EXPECT_TRUE(r.reg.Enabled(Act::acMouseOP));

    int tabs = 1;
    // SetUpdate replaces the action's own update. The new one enables closing only when more than
    // one tab is counted, so with tabs at 1 Run returns false and the handler stays unrun.
    r.reg.SetUpdate(Act::acCloseCurTab, [&] { r.reg.SetEnabled(Act::acCloseCurTab, tabs > 1); });
    EXPECT_FALSE(r.reg.Run(Act::acCloseCurTab));
    tabs = 2;
    // No UpdateAll comes between these two runs; setting tabs to 2 is enough because Run calls the
    // update first.
    EXPECT_TRUE(r.reg.Run(Act::acCloseCurTab)) << "the update runs before every run";
    EXPECT_EQ(r.runs[Act::acCloseCurTab], 1);
}

TEST(Actions, ThemesAreOneRadioGroup) {
    Rig r;
    std::vector<Act> changed;
    // OnChanged fires once per action whose mark changed. The first run checks OfficeXP. The
    // second unchecks OfficeXP, then checks WindowsXP. Re-running WindowsXP changes nothing, which
    // gives {OfficeXP, OfficeXP, WindowsXP}.
    r.reg.OnChanged = [&](Act a) { changed.push_back(a); };
    r.reg.Run(Act::acThemeOfficeXP);
    r.reg.Run(Act::acThemeWindowsXP);
    EXPECT_FALSE(r.reg.Checked(Act::acThemeOfficeXP));
    EXPECT_TRUE(r.reg.Checked(Act::acThemeWindowsXP));
    r.reg.Run(Act::acThemeWindowsXP);
    EXPECT_TRUE(r.reg.Checked(Act::acThemeWindowsXP)) << "running the checked one keeps it";
    EXPECT_EQ(r.runs[Act::acThemeWindowsXP], 2);
    EXPECT_EQ(changed, (std::vector<Act>{Act::acThemeOfficeXP, Act::acThemeOfficeXP,
                                         Act::acThemeWindowsXP}));
    // OfficeXP's look has no border, bound lines or stretch; Default and Stripes have all three.
    EXPECT_FALSE(ThemeLook(TBarTheme::OfficeXP).Border);
    EXPECT_FALSE(ThemeLook(TBarTheme::OfficeXP).BoundLines);
    EXPECT_FALSE(ThemeLook(TBarTheme::OfficeXP).Stretch);
    for (TBarTheme t : {TBarTheme::Default, TBarTheme::Stripes}) EXPECT_TRUE(ThemeLook(t).Border && ThemeLook(t).BoundLines && ThemeLook(t).Stretch);
}

// Each of the 24 names, Big5 from a key file, on a board tab, a host tab and no tab.
TEST(FuncAction, NamesAgainstTabStates) {
    using enum Act;
    struct Case {
        const char* name;
        TFuncCommand::Kind kind;
        Act a;
        // Expected handler runs on a board tab, on a host tab and with no tab.
        int runsBoard, runsHost, runsNoTab;
    } cases[] = {
        {"復制", TFuncCommand::Run, acCopy, 1, 1, 0},
        {"貼上", TFuncCommand::Run, acPaste, 1, 1, 0},
        {"回行貼上", TFuncCommand::Run, acWrapPaste, 1, 1, 0},
        {"站台列表", TFuncCommand::Run, acAddrBook, 1, 1, 1},
        {"全文下載", TFuncCommand::Run, acFullRead, 1, 0, 0},
        {"關閉這個連線", TFuncCommand::Run, acCloseCurTab, 1, 1, 1},
        {"這個連線的設定", TFuncCommand::Run, acSetCurHost, 1, 1, 0},
        {"熱訊回顧", TFuncCommand::Run, acMsgLog, 1, 0, 0},
        {"設定字型", TFuncCommand::Run, acFont, 1, 1, 0},
        {"調整視窗大小配合字型", TFuncCommand::Run, acFitFont, 1, 1, 1},
        {"調整字型大小配合視窗", TFuncCommand::Run, acFitSize, 1, 1, 0},
        {"自動調整視窗/字體", TFuncCommand::Run, acAutoAdjust, 1, 1, 1},
        {"顯示輔助輸入窗", TFuncCommand::Run, acInputWnd, 1, 1, 1},
        {"設定熱鍵", TFuncCommand::Handler, acScript, 1, 1, 0},
        {"顯示自定熱鍵", TFuncCommand::Run, acViewSciptWin, 1, 1, 1},
        {"選中文字後自動復制", TFuncCommand::Run, acAutoCopyClipboard, 1, 1, 1},
        {"切換選擇方式", TFuncCommand::Run, acSelectMode, 1, 1, 1},
        {"自動回熱訊", TFuncCommand::Handler, acAutoReply, 1, 1, 0},
        {"收到熱訊跳出", TFuncCommand::Handler, acMsgJump, 1, 1, 1},
        {"自動防閒置", TFuncCommand::Handler, acAntiIdle, 1, 1, 1},
        {"滑鼠操作", TFuncCommand::Handler, acMouseOP, 1, 1, 0},
        {"參數設定", TFuncCommand::Run, acOptSet, 1, 1, 1},
        {"快速連線", TFuncCommand::Run, acQuickConnect, 1, 1, 1},
    };
    // The names list holds one entry more than these cases: 頁面切換, which maps to no action and is
    // checked after the loop.
    ASSERT_EQ(std::size(cases) + 1, FuncCommandNames().size());
    for (const Case& c : cases) {
        // B5 gives the name's Big5 bytes, the form a key file holds.
        const TFuncCommand cmd = FuncCommandFor(CommandKey(B5(c.name)));
        EXPECT_EQ(cmd.K, c.kind) << c.name;
        EXPECT_EQ(cmd.A, c.a) << c.name;
        // Same order as want: board, host, no tab.
        const TTabState states[] = {{true, true}, {true, false}, {false, false}};
        const int want[] = {c.runsBoard, c.runsHost, c.runsNoTab};
        for (int s = 0; s < 3; ++s) {
            Rig r;
            // A host tab turns the board-only actions off first, as the window's updates do.
            r.tab = states[s].HasTab ? states[s] : TTabState{true, false};
            // For the no-tab state, UpdateAll first runs under a host tab so board-only actions
            // start disabled. Then the tab is switched to none, and updates under it keep that
            // disabled state.
            if (!states[s].HasTab) r.reg.UpdateAll();
            r.tab = states[s];
            PerformFuncCommand(r.reg, cmd, [&] { ++r.nextTabs; });
            // So a board-only Run command cannot fire without a tab, whatever want says. Handler
            // commands are not covered by this exception: they call the handler whether or not the
            // action is enabled.
            if (!states[s].HasTab && (ActionInfo(c.a).Flags & afBbsOnly) && c.kind == TFuncCommand::Run)
                EXPECT_EQ(r.runs[c.a], 0) << c.name << " stays disabled without a tab";
            else
                EXPECT_EQ(r.runs[c.a], want[s]) << c.name << " state " << s;
        }
    }
    Rig r;
    // 頁面切換 resolves to NextTab, and performing it calls the callback rather than any registry
    // action.
    EXPECT_EQ(FuncCommandFor(CommandKey(B5("頁面切換"))).K, TFuncCommand::NextTab);
    PerformFuncCommand(r.reg, FuncCommandFor(CommandKey(B5("頁面切換"))), [&] { ++r.nextTabs; });
    EXPECT_EQ(r.nextTabs, 1);
}

TEST(FuncAction, OnlyWholeNamesOfActionEntries) {
    // Only an exact, whole name matches. A trailing byte, a cut after 3 bytes, an empty value, a
    // faSend key and the right bytes under the wrong code page all give None.
    EXPECT_EQ(FuncCommandFor(CommandKey(B5("復制") + "x")).K, TFuncCommand::None);
    EXPECT_EQ(FuncCommandFor(CommandKey(B5("復制").substr(0, 3))).K, TFuncCommand::None);
    EXPECT_EQ(FuncCommandFor(CommandKey("")).K, TFuncCommand::None);
    TFuncKey send = CommandKey(B5("復制"));
    send.Action = faSend;
    EXPECT_EQ(FuncCommandFor(send).K, TFuncCommand::None);
    // A Big5 name read as GB2312 bytes is another text.
    EXPECT_EQ(FuncCommandFor(CommandKey(B5("復制"), CodePage::GB2312)).K, TFuncCommand::None);
}

// The built-in table's simplified-Chinese entries reach the commands they stand for.
TEST(FuncAction, BuiltInEntries) {
    std::map<Act, int> seen;
    int nextTab = 0;
    for (const TFuncKey& k : DefaultFuncKeys()) {
        // Keys with ScanCode 0 and entries that are not faAction are not commands and are skipped.
        if (k.ScanCode == 0 || k.Action != faAction) continue;
        const TFuncCommand cmd = FuncCommandFor(k);
        // Every remaining built-in entry must resolve; FuncKeyCommandName gives the failing key's
        // name for the message.
        ASSERT_NE(cmd.K, TFuncCommand::None) << FuncKeyCommandName(k).toStdString();
        if (cmd.K == TFuncCommand::NextTab) ++nextTab; else ++seen[cmd.A];
    }
    EXPECT_GE(nextTab, 1);
    EXPECT_GE(seen[Act::acPaste], 1);
    EXPECT_GE(seen[Act::acCopy], 1);
}

TEST(FuncAction, KeyBarNameTogglesAndHandlerNamesIgnoreEnabled) {
    Rig r;
    // The key-bar name toggles acViewSciptWin on each perform: checked, then unchecked, then
    // checked again.
    r.reg.SetChecked(Act::acViewSciptWin, true);
    const TFuncCommand bar = FuncCommandFor(CommandKey(B5("顯示自定熱鍵")));
    PerformFuncCommand(r.reg, bar, {});
    EXPECT_FALSE(r.reg.Checked(Act::acViewSciptWin));
    PerformFuncCommand(r.reg, bar, {});
    EXPECT_TRUE(r.reg.Checked(Act::acViewSciptWin));

    // On a host tab UpdateAll disables acAntiIdle, yet its Handler command still runs the handler
    // once, and the mark flips exactly once.
    r.tab = {true, false};
    r.reg.UpdateAll();
    ASSERT_FALSE(r.reg.Enabled(Act::acAntiIdle));
    PerformFuncCommand(r.reg, FuncCommandFor(CommandKey(B5("自動防閒置"))), {});
    EXPECT_EQ(r.runs[Act::acAntiIdle], 1);
    EXPECT_TRUE(r.reg.Checked(Act::acAntiIdle)) << "flipped once by its handler";
}

// The menus hold every action the bars show, each action at most once per menu.
TEST(Bars, LayoutsAgainstTheirLists) {
    // Renders a bar compactly. A separator is |, the restore item is mnRestore, and a submenu is
    // its text in brackets. An action is its name without the first two characters, plus * when
    // the item carries its own text.
    auto names = [](const std::vector<TBarItem>& items) {
        std::string s;
        for (const TBarItem& it : items) {
            if (!s.empty()) s += ' ';
            if (it.K == TBarItem::Separator) s += '|';
            else if (it.K == TBarItem::Restore) s += "mnRestore";
            else if (it.K == TBarItem::Submenu) s += "[" + std::string(it.Text) + "]";
            else s += std::string(ActionInfo(it.A).Name.substr(2)) + (it.Text.empty() ? "" : "*");
        }
        return s;
    };
    const auto& m = MainMenus();
    // Six menus, matched one to one with titles and want below.
    ASSERT_EQ(m.size(), 6u);
    const char* want[] = {
        "AddrBook QuickConnect Connect* DisConnect* CloseCurTab | SocskProxy | Exit",
        "Copy Paste WrapPaste* | AnsiCopy AnsiPaste | AutoCopyClipboard SelectMode",
        "ViewStatusBar ViewToolbar ViewSciptWin | InputWnd | FitSize FitFont AutoAdjust | [界面風格]",
        "SetupKeyboard SetupRing SetupAnsiColor ExecPath Script | MsgLog",
        "SetCurHost | MsgJump AutoReply | MouseOP AntiIdle | OptSet",
        "About | Help FAQ",
    };
    const char* titles[] = {"連線(&F)", "編輯(&E)", "檢視(&V)", "工具(&T)", "選項(&O)", "說明(&H)"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(m[i].Title, titles[i]);
        EXPECT_EQ(names(m[i].Items), want[i]);
    }
    // The last item of the view menu is the theme submenu, a radio group of three.
    EXPECT_EQ(names(m[2].Items.back().Items), "ThemeDefault ThemeOfficeXP ThemeWindowsXP");
    // The starred items' own texts, which replace the action captions in these menus.
    EXPECT_EQ(m[0].Items[2].Text, "重新連線");
    EXPECT_EQ(m[0].Items[3].Text, "斷開連接");
    EXPECT_EQ(m[1].Items[2].Text, "回行貼上");
    // The tool bar, the tab popup and the tray menu each have a fixed layout, checked the same
    // way.
    EXPECT_EQ(names(ToolBarItems()),
              "AddrBook QuickConnect Connect DisConnect | CloseCurTab AutoAdjust SetCurHost Font | "
              "Copy Paste AnsiCopy AnsiPaste AutoCopyClipboard | AutoReply MsgLog MsgJump AntiIdle "
              "MouseOP FullRead2");
    EXPECT_EQ(names(TabPopupItems()),
              "FullRead | Copy Paste WrapPaste AnsiCopy AnsiPaste SelectMode | AutoAdjust Font "
              "SetCurHost | CloseCurTab");
    EXPECT_EQ(names(TrayMenuItems()), "mnRestore | AutoReply AntiIdle | Exit");
}
