// Terminal application model: function-key commands.
#include "app/model/funcaction.h"

#include <QString>

namespace norva {

namespace {

struct Row {
    std::string_view Name;
    TFuncCommand Cmd;
};

using enum Act;
constexpr TFuncCommand R(Act a) { return {TFuncCommand::Run, a}; }
constexpr TFuncCommand H(Act a) { return {TFuncCommand::Handler, a}; }

// This order decides which equal name wins and is the order FuncCommandNames reports. The one
// NextTab row carries acAddrBook only to fill A, which PerformFuncCommand never reads for NextTab.
const Row kRows[24] = {
    {"復制", R(acCopy)},
    {"貼上", R(acPaste)},
    {"回行貼上", R(acWrapPaste)},
    {"站台列表", R(acAddrBook)},
    {"頁面切換", {TFuncCommand::NextTab, acAddrBook}},
    {"全文下載", R(acFullRead)},
    {"關閉這個連線", R(acCloseCurTab)},
    {"這個連線的設定", R(acSetCurHost)},
    {"熱訊回顧", R(acMsgLog)},
    {"設定字型", R(acFont)},
    {"調整視窗大小配合字型", R(acFitFont)},
    {"調整字型大小配合視窗", R(acFitSize)},
    {"自動調整視窗/字體", R(acAutoAdjust)},
    {"顯示輔助輸入窗", R(acInputWnd)},
    {"設定熱鍵", H(acScript)},
    {"顯示自定熱鍵", R(acViewSciptWin)},
    {"選中文字後自動復制", R(acAutoCopyClipboard)},
    {"切換選擇方式", R(acSelectMode)},
    {"自動回熱訊", H(acAutoReply)},
    {"收到熱訊跳出", H(acMsgJump)},
    {"自動防閒置", H(acAntiIdle)},
    {"滑鼠操作", H(acMouseOP)},
    {"參數設定", R(acOptSet)},
    {"快速連線", R(acQuickConnect)},
};

}  // namespace

// Built on the first call from kRows. The views point at the table's string literals, so they stay
// valid for the whole run.
const std::array<std::string_view, 24>& FuncCommandNames() {
    static const std::array<std::string_view, 24> names = [] {
        std::array<std::string_view, 24> n{};
        for (int i = 0; i < 24; ++i) n[i] = kRows[i].Name;
        return n;
    }();
    return names;
}

TFuncCommand FuncCommandFor(const TFuncKey& key) {
    if (key.Action != faAction) return {};
    // The key's name is turned into UTF-8 so it compares byte for byte with the table. The view
    // depends on name, which lives until the function returns.
    const QByteArray name = FuncKeyCommandName(key).toUtf8();
    const std::string_view view(name.constData(), static_cast<std::size_t>(name.size()));
    for (const Row& row : kRows)
        if (row.Name == view) return row.Cmd;
    return {};
}

bool PerformFuncCommand(TActionRegistry& actions, const TFuncCommand& cmd,
                        const std::function<void()>& nextTab) {
    // Handler and NextTab report true even when nextTab is empty. The last return covers a K
    // outside the enum.
    switch (cmd.K) {
    case TFuncCommand::None: return false;
    case TFuncCommand::Run: return actions.Run(cmd.A);
    case TFuncCommand::Handler: actions.RunHandler(cmd.A); return true;
    case TFuncCommand::NextTab:
        if (nextTab) nextTab();
        return true;
    }
    return false;
}

}  // namespace norva
