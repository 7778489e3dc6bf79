// Terminal application: the main window's session commands, the switches they carry to
// the current panel, and the update events that show the current session's state.
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include "app/model/book.h"
#include "app/model/global.h"
#include "app/session/tnemulvtpanel.h"
#include "app/ui/addbbs.h"
#include "app/ui/addr.h"
#include "app/ui/commandbars.h"
#include "app/ui/tnform.h"
#include "app/ui/tnform_dialogs.h"
#include "platform/codepage.h"
#include "ui_tnform.h"

namespace norva {

// Creates the command bars over the registry first, because ActionOf and BuildCommandBars (reached
// through BindCommands) read bars_, then sets the registry's tab query, icons, first check marks,
// handlers, the tab strip's menu and signals, and the two update timers.
void TTelnetForm::BindActions() {
    // The action list drives every menu, bar and key: the form's own actions are taken
    // by name, the others made, and each trigger runs through the registry.
    bars_ = new TCommandBars(this, actions_);
    // The registry asks this for the active tab's state; `p &&` keeps the board flag false when
    // there is no panel, so a window without tabs reads as no tab and no board.
    actions_.CurrentTab = [this] {
        TTnEmulVTPanel* p = GetCurrentPanel();
        return TTabState{p != nullptr, p && p->GetSite().IsBBS};
    };
    // Our icons for the commands the form's resource leaves without one.
    bars_->BindActions([](Act a) {
        // Only the commands listed below get an icon here; every other one gets an empty QIcon.
        const char* name = nullptr;
        switch (a) {
        case Act::acCopy: name = "copy"; break;
        case Act::acPaste: name = "paste"; break;
        case Act::acAnsiPaste: name = "ansipaste"; break;
        case Act::acFont: name = "font"; break;
        case Act::acMsgLog: name = "msglog"; break;
        case Act::acMsgJump: name = "msgjump"; break;
        case Act::acAntiIdle: name = "antiidle"; break;
        case Act::acFullRead: case Act::acFullRead2: name = "fullread"; break;
        default: return QIcon();
        }
        // The name fills the resource path: acCopy gives ":/norva/icons/act-copy.xpm", and
        // acFullRead and acFullRead2 share "act-fullread.xpm".
        return QIcon(QStringLiteral(":/norva/icons/act-%1.xpm").arg(QLatin1String(name)));
    });
    // The default theme, the tool bar and the status bar start checked; this is done before
    // BindCommands gives these actions their handlers.
    actions_.SetChecked(Act::acThemeDefault, true);
    actions_.SetChecked(Act::acViewToolbar, true);
    actions_.SetChecked(Act::acViewStatusBar, true);
    BindCommands();

    // The tab strip's context menu.
    popupMenu1_ = new QMenu(this);
    popupMenu1_->setObjectName(QStringLiteral("PopupMenu1"));
    bars_->FillMenu(popupMenu1_, TabPopupItems());
    QTabBar* bar = ui_->TermPage->tabBar();
    // With a custom context menu policy, a right click emits customContextMenuRequested with the
    // position in the tab bar's own coordinates, which TermPageRButtonDown maps to the screen.
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bar, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { TermPageRButtonDown(pos); });
    connect(ui_->TermPage, &QTabWidget::tabBarDoubleClicked, this, [this](int index) { TermPageButtonDblClk(index); });
    connect(ui_->TermPage, &QTabWidget::currentChanged, this, [this] { TermPageChange(); });

    // The update events: one pending pass after a change, and a steady pace while idle.
    actions_.SetUpdate(Act::acConnect, [this] { acConnectUpdate(); });
    // acConnect and acDisConnect share one update event, so a single pass sets both from the same
    // session state.
    actions_.SetUpdate(Act::acDisConnect, [this] { acConnectUpdate(); });
    actions_.SetUpdate(Act::acCloseCurTab, [this] { acCloseCurTabUpdate(); });
    updateTimer_ = new QTimer(this);
    // Single-shot at 15 ms: however many RequestActionUpdate calls arrive in that time, they give
    // one UpdateAll.
    updateTimer_->setSingleShot(true);
    updateTimer_->setInterval(15);
    connect(updateTimer_, &QTimer::timeout, this, [this] { actions_.UpdateAll(); });
    idleUpdate_ = new QTimer(this);
    // Repeating at 250 ms, so the shown state is refreshed about four times a second even when
    // nothing asks for it.
    idleUpdate_->setInterval(250);
    connect(idleUpdate_, &QTimer::timeout, this, [this] { RequestActionUpdate(); });
    idleUpdate_->start();
}

void TTelnetForm::RequestActionUpdate() {
    // A pending run is left alone rather than restarted, so a stream of requests cannot postpone
    // the update; the null test covers calls made before BindActions has built the timer.
    if (updateTimer_ && !updateTimer_->isActive()) updateTimer_->start();
}

void TTelnetForm::TermPageRButtonDown(const QPoint& pos) {
    QTabBar* bar = ui_->TermPage->tabBar();
    int index = bar->tabAt(pos);
    // The tab under the click becomes current before the menu opens, so the menu's commands act on
    // it; a click beside every tab (index -1) keeps the current tab and still shows the menu.
    if (index >= 0) ui_->TermPage->setCurrentIndex(index);
    popupMenu1_->popup(bar->mapToGlobal(pos));
}

// --- update events ------------------------------------------------------------------------

void TTelnetForm::UpdateSessionActions() {
    // Works from currentPanel_, the panel last made current, without calling GetCurrentPanel; with
    // none, nothing changes.
    TTnEmulVTPanel* panel = currentPanel_;
    if (!panel) return;
    const TSocketState state = panel->GetSessionState();
    if (state == wsOpened || state == wsConnecting) {
        ui_->acDisConnect->setEnabled(true);
        SetSheetImage(currentSheet_, TTabImage::Opening);
    } else if (state == wsConnected) {
        ui_->acDisConnect->setEnabled(true);
        ui_->acConnect->setEnabled(false);
        // The image is chosen from CurrentSite, not from the panel's site: IsBBS true with UseSSH
        // false gives Board, and both false give Other.
        const bool bbs = CurrentSite.IsBBS, ssh = CurrentSite.UseSSH;
        SetSheetImage(currentSheet_, bbs ? (ssh ? TTabImage::BoardSsh : TTabImage::Board)
                                        : (ssh ? TTabImage::OtherSsh : TTabImage::Other));
        // Auto-reply is a board tab's: another tab leaves the mark as the boards have it,
        // which away mode reads to switch them back.
        if (panel->GetSite().IsBBS) ui_->acAutoReply->setChecked(panel->IsAutoReplyOn());
        // While connected, each pass sets the mouse switch and the global drawing options on the
        // panel again.
        panel->SetMouseNavigation(ui_->acMouseOP->isChecked());
        panel->SetDefaultBold(DefaultHighlight);
        panel->SetSingleCharPaint(SingleCharPaint);
    } else {
        ui_->acDisConnect->setEnabled(false);
        ui_->acConnect->setEnabled(true);
        SetSheetImage(currentSheet_, TTabImage::Closed);
    }
    // The copy switches reach the panel in every session state, not only while connected.
    panel->SetCopyOptions(ui_->acAutoCopyClipboard->isChecked(), ui_->acAnsiCopy->isChecked());
}

void TTelnetForm::ShowSessionState() {
    TTnEmulVTPanel* panel = currentPanel_;
    if (!panel) return;
    switch (panel->GetSessionState()) {
    // Status panel 1 shows the state; any state besides these four leaves its text as it was.
    case wsOpened: SetStatusPanelText(1, "Opening ....."); break;
    case wsConnecting: SetStatusPanelText(1, "Connecting ....."); break;
    case wsConnected: SetStatusPanelText(1, "Connected"); break;
    case wsClosed: SetStatusPanelText(1, "Closed"); break;
    default: break;
    }
}

void TTelnetForm::acConnectUpdate() {
    TTnEmulVTPanel* panel = GetCurrentPanel();
    if (!panel) return;
    const TSocketState state = panel->GetSessionState();
    // Opened, connecting and connected all count as live: wsConnecting, for example, disables
    // acConnect and enables acDisConnect before the direct updates and the status text follow.
    const bool live = state == wsOpened || state == wsConnecting || state == wsConnected;
    actions_.SetEnabled(Act::acConnect, !live);
    actions_.SetEnabled(Act::acDisConnect, live);
    UpdateSessionActions();
    ShowSessionState();
}

// Enabled only with two or more tabs, so a double-click on the only tab (which runs this update
// first) does nothing.
void TTelnetForm::acCloseCurTabUpdate() { actions_.SetEnabled(Act::acCloseCurTab, ui_->TermPage->count() > 1); }

// --- commands -----------------------------------------------------------------------------

void TTelnetForm::acConnectExecute() { ConnectSite(); }

void TTelnetForm::acDisConnectExecute() {
    if (currentPanel_) currentPanel_->Abort();
    // Asks for an update pass so the new state shows within 15 ms instead of at the next idle
    // tick.
    RequestActionUpdate();
}

// close() goes through closeEvent, which asks every tab to close first.
void TTelnetForm::acExitExecute() { close(); }

void TTelnetForm::acAddrBookExecute() {
    // A connect follows only when ExecuteAddrBook returns true; every site dialog the book opens
    // gets this window's colour and sound commands.
    if (ExecuteAddrBook(this, CurrentSite, desktop_, [this](TAddBBSForm& dlg) { BindSiteDialog(dlg); }))
        ConnectSite();
}

void TTelnetForm::acSetCurHostExecute() {
    // A QPointer, because the dialog runs its own loop and the tab can be closed meanwhile; the
    // check after RunDialog then returns without touching it.
    QPointer<TTnEmulVTPanel> panel = GetCurrentPanel();
    if (!panel) return;
    CurrentSite = panel->GetSite();
    TAddBBSForm dlg(this, desktop_);
    BindSiteDialog(dlg);
    dlg.SetSite(CurrentSite);
    // Only a closed session may change where and how it connects.
    if (panel->GetSessionState() != wsClosed) dlg.LockConnectionFields();
    // The dialog opens on its host page.
    dlg.PageControl1()->setCurrentIndex(TAddBBSForm::PageHost);
    // On cancel or a lost tab, CurrentSite is left holding the copy of the panel's site taken
    // above.
    if (RunDialog(desktop_, dlg) != QDialog::Accepted || !panel) return;
    dlg.GetSite(CurrentSite);
    StoreCurrentSite();
    // acAutoAdjust is unchecked while the new site is applied and the window grown to fit
    // (growOnly true), then set back to its earlier mark, so anything reading the mark in between
    // sees it off.
    const bool adjust = ui_->acAutoAdjust->isChecked();
    ui_->acAutoAdjust->setChecked(false);
    panel->SetSite(CurrentSite);
    StartSession(panel->GetTabSheet(), CurrentSite);
    FitWindowToTerminal(true);
    ui_->acAutoAdjust->setChecked(adjust);
}

void TTelnetForm::BindSiteDialog(TAddBBSForm& dlg) {
    // The callbacks capture this, so the dialog must not outlive the window.
    dlg.OnSetupAnsiColor = [this] { SetupAnsiColor(); };
    dlg.OnSetupRing = [this] { SetupRing(); };
}

void TTelnetForm::StoreCurrentSite() {
    norva::StoreCurrentSite(CurrentSite, [this](const QString& text) {
        // A failure to save is shown under the window's title, and only when the desktop supplies
        // ShowError; otherwise it passes silently.
        if (desktop_.ShowError) desktop_.ShowError(this, windowTitle(), text);
    });
}

// The result is the free function's; it is handed CurrentSite as the record to fill.
bool TTelnetForm::FindSiteByName(const std::string& name) { return norva::FindSiteByName(name, CurrentSite); }

}  // namespace norva
