// Terminal application: the main window's session commands, the switches they carry to
// the current panel, and the update events that show the current session's state.
#include <QActionGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include "app/model/book.h"
#include "app/model/global.h"
#include "app/session/tnemulvtpanel.h"
#include "app/ui/addbbs.h"
#include "app/ui/tnform.h"
#include "app/ui/tnform_dialogs.h"
#include "platform/codepage.h"
#include "term/tnemulvt.h"
#include "ui_tnform.h"

namespace norva {

void TTelnetForm::BindActions() {
    connect(ui_->acConnect, &QAction::triggered, this, [this] { acConnectExecute(); });
    connect(ui_->acDisConnect, &QAction::triggered, this, [this] { acDisConnectExecute(); });
    connect(ui_->acAddrBook, &QAction::triggered, this, [this] { acAddrBookExecute(); });
    connect(ui_->acQuickConnect, &QAction::triggered, this, [this] { acQuickConnectExecute(); });
    connect(ui_->acSetCurHost, &QAction::triggered, this, [this] { acSetCurHostExecute(); });
    connect(ui_->acCloseCurTab, &QAction::triggered, this, [this] { acCloseCurTabExecute(); });
    connect(ui_->acExit, &QAction::triggered, this, [this] { acExitExecute(); });
    connect(ui_->acAutoAdjust, &QAction::triggered, this, [this] { TermPageResize(); });
    connect(ui_->acMouseOP, &QAction::triggered, this, [this](bool on) {
        if (TTnEmulVTPanel* p = GetCurrentPanel()) p->MouseOpOn = on;
    });
    connect(ui_->acAutoReply, &QAction::triggered, this, [this](bool on) {
        if (TTnEmulVTPanel* p = GetCurrentPanel()) {
            p->AutoReplyOn = on;
            p->LastReplySender.clear();
            p->AutoReplyText = AutoReplyText;
        }
    });
    connect(ui_->acAutoCopyClipboard, &QAction::triggered, this, [this](bool on) {
        if (TTnEmulVTPanel* p = GetCurrentPanel()) {
            p->AnsiCopy = ui_->acAnsiCopy->isChecked();
            p->AutoCopy = on;
        }
    });
    // The menu's own texts for two commands; they run and follow their actions.
    for (auto [item, action] : {std::pair{ui_->mnConnect, ui_->acConnect}, std::pair{ui_->mnDisConnect, ui_->acDisConnect}}) {
        connect(item, &QAction::triggered, action, &QAction::trigger);
        connect(action, &QAction::changed, item, [item, action] { item->setEnabled(action->isEnabled()); });
    }
    auto* themes = new QActionGroup(this);
    for (QAction* a : {ui_->acThemeDefault, ui_->acThemeOfficeXP, ui_->acThemeWindowsXP}) themes->addAction(a);
    ui_->acThemeDefault->setChecked(true);
    connect(ui_->acThemeDefault, &QAction::triggered, this, [this] { theme_ = 0; });
    connect(ui_->acThemeOfficeXP, &QAction::triggered, this, [this] { theme_ = 1; });
    connect(ui_->acThemeWindowsXP, &QAction::triggered, this, [this] { theme_ = 2; });
    ui_->acViewToolbar->setChecked(true);
    ui_->acViewStatusBar->setChecked(true);

    // The tab strip's context menu, in its order; the items of other commands join it
    // where they stand when those commands exist.
    popupMenu1_ = new QMenu(this);
    popupMenu1_->setObjectName(QStringLiteral("PopupMenu1"));
    popupMenu1_->addActions({ui_->acAnsiCopy, ui_->acAnsiPaste, ui_->acSelectMode});
    popupMenu1_->addSeparator();
    popupMenu1_->addActions({ui_->acAutoAdjust, ui_->acSetCurHost});
    popupMenu1_->addSeparator();
    popupMenu1_->addAction(ui_->acCloseCurTab);
    QTabBar* bar = ui_->TermPage->tabBar();
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bar, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { TermPageRButtonDown(pos); });
    connect(ui_->TermPage, &QTabWidget::tabBarDoubleClicked, this, [this](int index) { TermPageButtonDblClk(index); });
    connect(ui_->TermPage, &QTabWidget::currentChanged, this, [this] { TermPageChange(); });

    updateTimer_ = new QTimer(this);
    updateTimer_->setSingleShot(true);
    updateTimer_->setInterval(15);
    connect(updateTimer_, &QTimer::timeout, this, [this] {
        acConnectUpdate();
        acCloseCurTabUpdate();
    });
    idleUpdate_ = new QTimer(this);
    idleUpdate_->setInterval(250);
    connect(idleUpdate_, &QTimer::timeout, this, [this] { RequestActionUpdate(); });
    idleUpdate_->start();
    dialogs::AddCommandMenus(*this);
}

void TTelnetForm::RequestActionUpdate() {
    if (updateTimer_ && !updateTimer_->isActive()) updateTimer_->start();
}

void TTelnetForm::TermPageRButtonDown(const QPoint& pos) {
    QTabBar* bar = ui_->TermPage->tabBar();
    int index = bar->tabAt(pos);
    if (index >= 0) ui_->TermPage->setCurrentIndex(index);
    popupMenu1_->popup(bar->mapToGlobal(pos));
}

// --- update events ------------------------------------------------------------------------

void TTelnetForm::UpdateSessionActions() {
    TTnEmulVTPanel* panel = CurrentPanel;
    if (!panel) return;
    const int state = panel->GetSessionState();
    if (state == 1 || state == 3) {
        ui_->acDisConnect->setEnabled(true);
        SetSheetImage(CurrentSheet, 3);
    } else if (state == 4) {
        ui_->acDisConnect->setEnabled(true);
        ui_->acConnect->setEnabled(false);
        const bool bbs = CurrentSite.IsBBS, ssh = CurrentSite.UseSSH;
        SetSheetImage(CurrentSheet, bbs ? (ssh ? 6 : 0) : (ssh ? 7 : 1));
        ui_->acAutoReply->setChecked(panel->AutoReplyOn);
        panel->MouseOpOn = ui_->acMouseOP->isChecked();
        panel->Emulator->SetDefaultBold(DefaultHighlight);
        panel->Emulator->SetSingleCharPaint(SingleCharPaint);
    } else {
        ui_->acDisConnect->setEnabled(false);
        ui_->acConnect->setEnabled(true);
        SetSheetImage(CurrentSheet, 4);
    }
    panel->AnsiCopy = ui_->acAnsiCopy->isChecked();
    panel->AutoCopy = ui_->acAutoCopyClipboard->isChecked();
}

void TTelnetForm::ShowSessionState() {
    TTnEmulVTPanel* panel = CurrentPanel;
    if (!panel) return;
    switch (panel->GetSessionState()) {
    case 1: SetStatusPanelText(1, "Opening ....."); break;
    case 3: SetStatusPanelText(1, "Connecting ....."); break;
    case 4: SetStatusPanelText(1, "Connected"); break;
    case 7: SetStatusPanelText(1, "Closed"); break;
    default: break;
    }
}

void TTelnetForm::acConnectUpdate() {
    TTnEmulVTPanel* panel = GetCurrentPanel();
    if (!panel) return;
    const int state = panel->GetSessionState();
    const bool live = state == 1 || state == 3 || state == 4;
    ui_->acConnect->setEnabled(!live);
    ui_->acDisConnect->setEnabled(live);
    // Board-only switches follow the current tab's site.
    const bool bbs = panel->Site.IsBBS;
    ui_->acAutoReply->setEnabled(bbs);
    ui_->acMouseOP->setEnabled(bbs);
    UpdateSessionActions();
    ShowSessionState();
}

void TTelnetForm::acCloseCurTabUpdate() { ui_->acCloseCurTab->setEnabled(ui_->TermPage->count() > 1); }

// --- commands -----------------------------------------------------------------------------

void TTelnetForm::acConnectExecute() { ConnectSite(); }

void TTelnetForm::acDisConnectExecute() {
    if (CurrentPanel) CurrentPanel->Abort();
    RequestActionUpdate();
}

void TTelnetForm::acExitExecute() { close(); }

void TTelnetForm::acSetCurHostExecute() {
    QPointer<TTnEmulVTPanel> panel = GetCurrentPanel();
    if (!panel) return;
    CurrentSite = panel->Site;
    TAddBBSForm dlg(this, desktop_);
    dlg.OnSetupAnsiColor = [this] { SetupAnsiColor(); };
    dlg.OnSetupRing = [this] { SetupRing(); };
    dlg.SetSite(CurrentSite);
    // Only a closed session may change where and how it connects.
    if (panel->GetSessionState() != 7) {
        for (QWidget* w : std::initializer_list<QWidget*>{dlg.IPEdit(), dlg.PortEdit(), dlg.DescEdit(),
                                                          dlg.chkUseSocksProxy(), dlg.ScriptEdit(), dlg.Script2Edit(),
                                                          dlg.chkSSH(), dlg.rgSSHVer()})
            if (w) w->setEnabled(false);
    }
    dlg.PageControl1()->setCurrentIndex(TAddBBSForm::PageHost);
    if (dlg.exec() != QDialog::Accepted || !panel) return;
    dlg.GetSite(CurrentSite);
    StoreCurrentSite();
    const bool adjust = ui_->acAutoAdjust->isChecked();
    ui_->acAutoAdjust->setChecked(false);
    panel->Site = CurrentSite;
    StartSession(panel->TabSheet, CurrentSite);
    FitWindowToTerminal(true);
    ui_->acAutoAdjust->setChecked(adjust);
}

void TTelnetForm::StoreCurrentSite() {
    norva::StoreCurrentSite(CurrentSite, [this](const std::string& text) {
        if (desktop_.ShowError) desktop_.ShowError(this, windowTitle(), QString::fromStdString(text));
    });
}

bool TTelnetForm::FindSiteByName(const std::string& name) { return norva::FindSiteByName(name, CurrentSite); }

}  // namespace norva
