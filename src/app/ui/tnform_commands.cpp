// Terminal application: the main window's action list at work. Every menu item, tool-bar
// button, tab-menu item, tray item, shortcut and function key runs a command through the
// one registry; here each of the 42 commands gets its handler, and the function-key
// commands, the user key bar, the help pages, the keyboard program, the font and the bar
// themes are done.
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QUrl>

#include <exception>

#include "app/model/funcaction.h"
#include "app/model/global.h"
#include "app/model/userkeys.h"
#include "app/session/tnemulvtpanel.h"
#include "app/ui/commandbars.h"
#include "app/ui/fontchoice.h"
#include "app/ui/tnform.h"
#include "app/ui/tnform_dialogs.h"
#include "app/ui/traynotice.h"
#include "platform/fieldtext.h"
#include "platform/files.h"
#include "platform/qcodepage.h"
#include "ui_tnform.h"

namespace norva {

namespace {

// The keyboard set-up program beside the program.
constexpr const char* kKeyboardProgram = "qelmap";
// Longer face names (in bytes) are refused by acFontExecute rather than cut to fit.
constexpr std::size_t kFontNameMax = 20;  // the site record's face field

}  // namespace

// nullptr until BindActions has made the command bars.
QAction* TTelnetForm::ActionOf(Act a) const { return bars_ ? bars_->action(a) : nullptr; }

void TTelnetForm::BindCommands() {
    // Handlers come first, then each table action is added to the window so its shortcut works
    // wherever the focus sits inside it, and only then are the bars built.
    BindFileAndEditCommands();
    BindViewCommands();
    BindToolAndOptionCommands();
    // Shortcuts reach the window's actions wherever the focus is in it.
    for (const TActionInfo& info : ActionTable())
        if (QAction* a = ActionOf(info.Id)) addAction(a);
    BuildCommandBars();
}

void TTelnetForm::BindFileAndEditCommands() {
    using enum Act;
    // `on` stores a handler in the registry, and `checked` reads the registry's mark, which for a
    // self-flipping action has already changed by the time its handler runs.
    auto on = [this](Act a, std::function<void()> f) { actions_.SetHandler(a, std::move(f)); };
    auto checked = [this](Act a) { return actions_.Checked(a); };
    // File.
    on(acAddrBook, [this] { acAddrBookExecute(); });
    on(acConnect, [this] { acConnectExecute(); });
    on(acDisConnect, [this] { acDisConnectExecute(); });
    on(acExit, [this] { acExitExecute(); });
    on(acSocskProxy, [this] { dialogs::SocksProxy(*this); });
    on(acCloseCurTab, [this] { acCloseCurTabExecute(); });
    on(acQuickConnect, [this] { acQuickConnectExecute(); });
    // Edit.
    on(acCopy, [this, checked] {
        TTnEmulVTPanel* p = GetCurrentPanel();
        if (!p) return;
        // The copy takes colour codes along when acAnsiCopy is checked, and the selection is
        // cleared afterwards.
        p->CopySelection(checked(acAnsiCopy));
        p->ClearSelection();
    });
    on(acPaste, [this, checked] {
        if (TTnEmulVTPanel* p = GetCurrentPanel()) p->PasteClipboard(checked(acAnsiPaste));
    });
    on(acWrapPaste, [this] {
        if (TTnEmulVTPanel* p = GetCurrentPanel()) p->WrapPasteClipboard();
    });
    on(acSelectMode, [this, checked] {
        // The global SelectMode follows the mark even without a tab; only the panel's own setting
        // needs one.
        SelectMode = checked(acSelectMode);
        if (TTnEmulVTPanel* p = GetCurrentPanel()) p->SetSelectMode(SelectMode);
    });
    on(acAutoCopyClipboard, [this, checked] {
        // Both copy switches go together, so changing one passes the current mark of the other as
        // well.
        if (TTnEmulVTPanel* p = GetCurrentPanel()) p->SetCopyOptions(checked(acAutoCopyClipboard), checked(acAnsiCopy));
    });
}

void TTelnetForm::BindViewCommands() {
    using enum Act;
    auto on = [this](Act a, std::function<void()> f) { actions_.SetHandler(a, std::move(f)); };
    auto checked = [this](Act a) { return actions_.Checked(a); };
    // View.
    on(acFullRead, [this] { acFullReadExecute(); });
    on(acFullRead2, [this] { acFullRead2Execute(); });
    on(acAutoAdjust, [this] { TermPageResize(); });
    // acFitFont fits the window to the terminal, allowing it to shrink as well as grow.
    on(acFitFont, [this] { FitWindowToTerminal(false); });
    on(acFitSize, [this] {
        // acFitSize needs a tab: the font is fitted to the window, then the panel applies it.
        TTnEmulVTPanel* p = GetCurrentPanel();
        if (!p) return;
        FitFontToWindow();
        p->ApplyFont();
    });
    // Each bar's visibility follows its action's mark as the registry has it after the flip.
    on(acViewToolbar, [this, checked] { ui_->ToolBar2->setVisible(checked(acViewToolbar)); });
    on(acViewStatusBar, [this, checked] { ui_->StatusBar1->setVisible(checked(acViewStatusBar)); });
    on(acViewSciptWin, [this, checked] { ui_->UserDefineKeyBar->setVisible(checked(acViewSciptWin)); });
    on(acInputWnd, [this] { dialogs::InputWnd(*this); });
    on(acFont, [this] { acFontExecute(); });
    on(acThemeDefault, [this] { ApplyTheme(TBarTheme::Default); });
    on(acThemeOfficeXP, [this] { ApplyTheme(TBarTheme::OfficeXP); });
    // acThemeWindowsXP applies the Stripes theme.
    on(acThemeWindowsXP, [this] { ApplyTheme(TBarTheme::Stripes); });
}

void TTelnetForm::BindToolAndOptionCommands() {
    using enum Act;
    auto on = [this](Act a, std::function<void()> f) { actions_.SetHandler(a, std::move(f)); };
    auto checked = [this](Act a) { return actions_.Checked(a); };
    // Tools.
    on(acSetupKeyboard, [this] { acSetupKeyboardExecute(); });
    on(acSetupAnsiColor, [this] { SetupAnsiColor(); });
    on(acScript, [this] { dialogs::Script(*this); });
    on(acSetupRing, [this] { SetupRing(); });
    on(acMsgLog, [this] { dialogs::MsgLog(*this); });
    // Options (the check marks of the self-flipping ones are flipped by the registry).
    on(acAutoReply, [this, checked] {
        // The current panel gets the new mark together with the global AutoReplyText.
        if (TTnEmulVTPanel* p = GetCurrentPanel()) p->SetAutoReply(checked(acAutoReply), AutoReplyText);
    });
    on(acMouseOP, [this, checked] {
        if (TTnEmulVTPanel* p = GetCurrentPanel()) p->SetMouseNavigation(checked(acMouseOP));
    });
    on(acSetCurHost, [this] { acSetCurHostExecute(); });
    on(acExecPath, [this] { dialogs::ExecPath(*this); });
    on(acOptSet, [this] { dialogs::OptSet(*this); });
    // Help.
    on(acAbout, [this] { dialogs::About(*this); });
    // Help and FAQ are opened by page file name through acHelpExecute.
    on(acHelp, [this] { acHelpExecute("HELP.html"); });
    on(acFAQ, [this] { acHelpExecute("FAQ.html"); });
}

// The menu bar, the tool bar, the tray menu and the key bar, from the action table.
void TTelnetForm::BuildCommandBars() {
    using enum Act;
    bars_->FillMenuBar(ui_->TBToolbar1);
    bars_->FillToolBar(ui_->ToolBar2, ToolBarItems());
    ui_->ToolBar2->setToolButtonStyle(Qt::ToolButtonIconOnly);
    trayPop_ = new QMenu(this);
    trayPop_->setObjectName(QStringLiteral("TrayPop"));
    // The tray menu's default item runs mnRestoreClick; the menu reaches the tray only if the tray
    // notice already exists.
    bars_->FillMenu(trayPop_, TrayMenuItems(), [this] { mnRestoreClick(); });
    if (tray_) tray_->SetMenu(trayPop_);
    BindBarVisibility(ui_->ToolBar2, acViewToolbar);
    BindBarVisibility(ui_->UserDefineKeyBar, acViewSciptWin);
    // The key bar is built last, after its visibility binding is in place.
    BuildUserKeyBar();
}

void TTelnetForm::BindBarVisibility(QToolBar* bar, Act action) {
    // The user closing a bar (its dock's menu) unchecks its action; the window being
    // hidden or minimised does not: only a bar hidden by itself counts.
    connect(bar, &QToolBar::visibilityChanged, this, [this, bar, action](bool) {
        // Changes during a bar move, while the window is hidden, or without an explicit show or
        // hide of the bar itself are ignored, so minimising does not clear the marks.
        if (movingBar_ || !isVisible() || !bar->testAttribute(Qt::WA_WState_ExplicitShowHide)) return;
        actions_.SetChecked(action, !bar->isHidden());
    });
}

// --- function-key commands ---------------------------------------------------------------

void TTelnetForm::FuncAction(TTnEmulVTPanel*, const TFuncKey& key) {
    // The sender is not used: the command comes from the key alone, and NextTab is handed over for
    // the command that switches tabs.
    PerformFuncCommand(actions_, FuncCommandFor(key), [this] { NextTab(); });
}

// --- the user key bar --------------------------------------------------------------------

void TTelnetForm::BuildUserKeyBar() {
    // Does nothing before the command bars exist; each item's click passes its HotkeyList index to
    // UserKeyClick.
    if (!bars_) return;
    bars_->BuildKeyBar(ui_->UserDefineKeyBar, BuildUserKeyBarItems(HotkeyList),
                       [this](int entry) { UserKeyClick(entry); });
}

void TTelnetForm::UserKeyClick(int entry) {
    TTnEmulVTPanel* panel = GetCurrentPanel();
    if (!panel) return;
    try {
        // The step depends on the entry and on whether the tab is connected.
        const TUserKeyStep step = UserKeyStep(HotkeyList, entry, panel->IsConnected());
        switch (step.K) {
        case TUserKeyStep::SendMacro:
            // The macro is sent under the entry's caption, turned from Big5 to Unicode, as its
            // field name.
            panel->SendMacro(step.Macro, FieldName(Big5ToUnicode(HotkeyList[entry].Caption), QStringLiteral("快捷鍵")));
            break;
        case TUserKeyStep::RunProgram:
            StartProgramOrSay(desktop_, this, step.Program, step.Args);
            break;
        case TUserKeyStep::OpenDocument:
            OpenUrlOrSay(desktop_, this, DocumentUrl(step.Document, QDir::currentPath()));
            break;
        case TUserKeyStep::Nothing: break;
        }
    } catch (const std::exception&) {
        // A hotkey that fails says nothing.
    }
}

// --- help, keyboard program, font ----------------------------------------------------------

void TTelnetForm::acHelpExecute(const char* page) {
    const std::string path = ResourcePath(page);
    // An empty path means the page was not found; the error names the page that was asked for.
    if (path.empty()) {
        if (desktop_.ShowError)
            desktop_.ShowError(this, QStringLiteral("NORVA"),
                               QStringLiteral("找不到說明檔 %1。").arg(QString::fromLatin1(page)));
        return;
    }
    // A found page opens as a local file URL.
    OpenUrlOrSay(desktop_, this, QUrl::fromLocalFile(QString::fromStdString(path)));
}

void TTelnetForm::acSetupKeyboardExecute() {
    TTnEmulVTPanel* panel = GetCurrentPanel();
    if (!panel) return;
    const QString program = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kKeyboardProgram);
    const QFileInfo info(program);
    // The program must sit in the application's folder as an executable file; otherwise the user
    // is told and nothing starts.
    if (!info.isFile() || !info.isExecutable()) {
        if (desktop_.MessageBox)
            desktop_.MessageBox(this, QStringLiteral("NORVA"),
                                QStringLiteral("沒有安裝鍵盤設定程式 %1（應放在程式資料夾）。")
                                    .arg(QLatin1String(kKeyboardProgram)),
                                QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Information);
        return;
    }
    // A connected tab only gets a warning that the change waits for the next connection; the
    // program still starts.
    if (panel->IsConnected() && desktop_.MessageBox)
        desktop_.MessageBox(this, QStringLiteral("NORVA"), QStringLiteral("NORVA鍵盤設置要到下次連接時生效。"),
                            QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Warning);
    // The site's KeyMode is the program's only argument.
    StartProgramOrSay(desktop_, this, program, {QString::number(CurrentSite.KeyMode)});
}

void TTelnetForm::acFontExecute() {
    TTnEmulVTPanel* panel = GetCurrentPanel();
    // Needs a tab and a font chooser from the desktop; a cancelled choice changes nothing.
    if (!panel || !desktop_.ChooseFont) return;
    const std::string stored = panel->GetSite().FontName.str();
    QFont font = StoredFaceFont(stored, panel->GetSite().FontSize);
    if (!desktop_.ChooseFont(this, font)) return;
    QString why;
    // ChosenFaceName gives no name (with a reason in why) when the face cannot be stored; an empty
    // name or one over 20 bytes gets this function's own message instead.
    const std::optional<std::string> face = ChosenFaceName(font, stored, &why);
    if (face && (face->empty() || face->size() > kFontNameMax))
        why = QStringLiteral("字型「%1」的名稱超過 20 個位元組，無法存入站台資料，請另選字型。").arg(font.family());
    if (!face || face->empty() || face->size() > kFontNameMax) {
        // Cut or mangled, the face would never be found again.
        if (desktop_.ShowError) desktop_.ShowError(this, QStringLiteral("NORVA"), why);
        return;
    }
    // A font with no point size (pointSize() returns -1, as for a pixel-sized one) keeps the
    // site's size.
    panel->SetSiteFont(*face, font.pointSize() > 0 ? font.pointSize() : panel->GetSite().FontSize);
    // The character set stays the site's: a chosen face carries none.
    panel->ApplyFont();
    // The panel's site, now with the new face, becomes CurrentSite and is written to the address
    // book.
    CurrentSite = panel->GetSite();
    StoreCurrentSite();
}

// --- themes --------------------------------------------------------------------------------

void TTelnetForm::ApplyTheme(TBarTheme theme) {
    // theme_ keeps the theme last applied; the bars are restyled from it.
    theme_ = theme;
    TCommandBars::ApplyTheme(this, theme_);
}

}  // namespace norva
