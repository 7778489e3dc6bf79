// Terminal application: the main window's creation, first show and settings seam.
#include "app/ui/tnform.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <vector>

#include "app/model/fit.h"
#include "app/model/global.h"
#include "app/model/targets.h"
#include "app/session/tnemulvtpanel.h"
#include "app/ui/tnform_res.h"
#include "platform/qcodepage.h"
#include "platform/files.h"
#include "platform/fonts/fontalias.h"
#include "platform/hotkey/globalhotkey.h"
#include "platform/startsteps.h"
#include "platform/wsocket/wsocket.h"
#include "shared/screenarea.h"
#include "ui_tnform.h"

namespace norva {

TTelnetForm::TTelnetForm(Desktop& desktop, QStringList args, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TTelnetForm>()), desktop_(desktop), args_(std::move(args)) {
    InitFormResources();
    ui_->setupUi(this);
    StartStep("form: widgets");
    CreateNotices();
    StartStep("form: notices");
    setObjectName(QStringLiteral("TelnetForm"));
    // The form's Big5 face, through the alias table like every Windows face name.
    QFont f = font();
    f.setFamily(ResolveFontFamily(QStringLiteral("細明體")));
    setFont(f);
    setWindowIcon(AppIcon(0));
    StartStep("form: font and icon");
    BuildStatusBar();
    BindTimers();
    BindActions();
    TrackBarPlaces();
    StartStep("form: bars and commands");
    qApp->installEventFilter(this);
    // An error raised inside a connection's event (a port or proxy port that is no
    // number, say) is the application's to show, as any other.
    SetHandlerErrorSink([this](const std::string& text) {
        if (desktop_.ShowError) desktop_.ShowError(this, windowTitle(), QString::fromLocal8Bit(text.c_str()));
    });
    FormCreate();
}

TTelnetForm::~TTelnetForm() {
    SetHandlerErrorSink(nullptr);
    qApp->removeEventFilter(this);
    FormDestroy();
}

QTabWidget* TTelnetForm::TermPage() const { return ui_->TermPage; }
QStatusBar* TTelnetForm::StatusBar1() const { return ui_->StatusBar1; }
QToolBar* TTelnetForm::ToolBar2() const { return ui_->ToolBar2; }
QToolBar* TTelnetForm::UserDefineKeyBar() const { return ui_->UserDefineKeyBar; }
QMenuBar* TTelnetForm::TBToolbar1() const { return ui_->TBToolbar1; }
QAction* TTelnetForm::acConnect() const { return ui_->acConnect; }
QAction* TTelnetForm::acDisConnect() const { return ui_->acDisConnect; }
QAction* TTelnetForm::acAddrBook() const { return ui_->acAddrBook; }
QAction* TTelnetForm::acQuickConnect() const { return ui_->acQuickConnect; }
QAction* TTelnetForm::acSetCurHost() const { return ui_->acSetCurHost; }
QAction* TTelnetForm::acCloseCurTab() const { return ui_->acCloseCurTab; }
QAction* TTelnetForm::acExit() const { return ui_->acExit; }
QAction* TTelnetForm::acAutoAdjust() const { return ui_->acAutoAdjust; }
QAction* TTelnetForm::acMouseOP() const { return ui_->acMouseOP; }
QAction* TTelnetForm::acAnsiCopy() const { return ui_->acAnsiCopy; }
QAction* TTelnetForm::acAutoCopyClipboard() const { return ui_->acAutoCopyClipboard; }
QAction* TTelnetForm::acAutoReply() const { return ui_->acAutoReply; }

QAction* TTelnetForm::Action(SavedAction a) const {
    switch (a) {
    case SavedAction::AntiIdle: return ui_->acAntiIdle;
    case SavedAction::MsgJump: return ui_->acMsgJump;
    case SavedAction::AutoAdjust: return ui_->acAutoAdjust;
    case SavedAction::AutoCopyClipboard: return ui_->acAutoCopyClipboard;
    case SavedAction::AnsiCopy: return ui_->acAnsiCopy;
    case SavedAction::AnsiPaste: return ui_->acAnsiPaste;
    case SavedAction::SelectMode: return ui_->acSelectMode;
    case SavedAction::MouseOP: return ui_->acMouseOP;
    case SavedAction::ViewToolbar: return ui_->acViewToolbar;
    case SavedAction::ViewStatusBar: return ui_->acViewStatusBar;
    case SavedAction::ViewSciptWin: return ui_->acViewSciptWin;
    }
    return nullptr;
}

void TTelnetForm::BuildStatusBar() {
    // Panels 0, 1 and 2 of 60, 150 and 200 pixels; the last one stretches.
    const int widths[3] = {60, 150, 200};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(ui_->StatusBar1);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setMinimumWidth(widths[i]);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        if (i < 2) label->setFixedWidth(widths[i]);
        ui_->StatusBar1->addWidget(label, i == 2 ? 1 : 0);
        statusPanels_[i] = label;
    }
}

// --- FormCreate, FormShow -----------------------------------------------------------------

void TTelnetForm::FormCreate() {
    ProgramFolderPath = ProgramFolder();
    SetStatusPanelText(1, "Not connected");
    bool normal = TTnEmulVTPanel::IsNormalDpi();
    baseHeight_ = BaseSize(kBaseHeight, normal);
    baseWidth_ = BaseSize(kBaseWidth, normal);
    baseFontSize_ = kBaseFontSize;
    ResetPalettes();
    // The seven screen cursors are read from their pictures at their first use
    // (ScreenCursor), not at every start.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive) AppActivate();
    });
}

void TTelnetForm::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

void TTelnetForm::FormShow() {
    StartStep("show: window made, laid out");
    LoadSettings(this, false);
    StartStep("show: settings, first tab");
    BuildUserKeyBar();
    // The show event runs again on every restore from the tray: the start target is
    // opened only the first time.
    if (!targetOpened_) {
        targetOpened_ = true;
        if (!args_.isEmpty()) OpenTargetText(args_.front());
    }
    // Hand-overs that came before the first show.
    OpenPendingTargets();
    RequestActionUpdate();
    StartStep("show: key bar, start target");
}

void TTelnetForm::FormActivate() {
    if (TTnEmulVTPanel* p = GetCurrentPanel()) p->FocusTerminal(nullptr);
}

void TTelnetForm::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
    if (e->type() == QEvent::WindowStateChange) WindowStateChanged();
}

void TTelnetForm::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    FormResize();
}

void TTelnetForm::FormResize() { TermPageResize(); }

void TTelnetForm::FormDestroy() {
    hotkey_->Unregister();
}

void TTelnetForm::ResetPalettes() { ResetPalettesToStandard(); }

void TTelnetForm::ApplicationTitle(const QString&) {
    // Each window here shows its own title in the task bar, so the application keeps
    // its display name: a site's name there would follow the caption of every dialog.
}

// --- the settings seam --------------------------------------------------------------------

namespace {
// The geometry the window has when neither maximised nor full screen.
QRect NormalRect(const QWidget* w) {
    const QRect normal = w->normalGeometry();
    return (w->isMaximized() || w->isFullScreen()) && !normal.isEmpty() ? normal : w->geometry();
}
}  // namespace

int TTelnetForm::WindowTop() const { return NormalRect(this).top(); }
int TTelnetForm::WindowLeft() const { return NormalRect(this).left(); }
int TTelnetForm::WindowWidth() const { return NormalRect(this).width(); }
int TTelnetForm::WindowHeight() const { return NormalRect(this).height(); }
void TTelnetForm::SetWindowTopLeft(int top, int left) {
    // A stored place off the screen (or past any screen: 2147483647) brings the window
    // back onto the screen whole, at its current size.
    PlaceWindow(this, {left, top, 0, 0}, false);
}
bool TTelnetForm::IsMaximized() const { return isMaximized(); }
void TTelnetForm::MaximizeWindow() { setWindowState(windowState() | Qt::WindowMaximized); }

bool TTelnetForm::ActionChecked(SavedAction a) const {
    QAction* act = Action(a);
    return act && act->isChecked();
}

void TTelnetForm::SetActionChecked(SavedAction a, bool checked) {
    if (QAction* act = Action(a)) act->setChecked(checked);
}

void TTelnetForm::ShowBarsByActions() {
    ui_->ToolBar2->setVisible(ui_->acViewToolbar->isChecked());
    ui_->StatusBar1->setVisible(ui_->acViewStatusBar->isChecked());
    ui_->UserDefineKeyBar->setVisible(ui_->acViewSciptWin->isChecked());
}

int TTelnetForm::CurrentTheme() const { return static_cast<int>(theme_); }

void TTelnetForm::ExecuteThemeAction(int theme) {
    switch (BarThemeOf(theme)) {
    case TBarTheme::Default: RunAction(Act::acThemeDefault); break;
    case TBarTheme::OfficeXP: RunAction(Act::acThemeOfficeXP); break;
    case TBarTheme::Stripes: RunAction(Act::acThemeWindowsXP); break;
    }
}

void TTelnetForm::BuildFirstTab() {
    bool adjust = ui_->acAutoAdjust->isChecked();
    ui_->acAutoAdjust->setChecked(false);
    StartStep("settings: read");
    QWidget* sheet = NewSessionTab(CurrentSite.Name.str());
    StartStep("first tab: made");
    StartSession(sheet, CurrentSite);
    ui_->acAutoAdjust->setChecked(adjust);
    StartStep("first tab: started");
    // The window was placed on the screen as the settings said: it stays on it at the
    // size of its terminal.
    FitWindowToTerminal(false, true);
    StartStep("first tab: window fitted");
}

void TTelnetForm::SetStatusPanelText(int panel, std::string_view text) {
    if (panel < 0 || panel > 2) return;
    statusPanels_[panel]->setText(Big5ToUnicode(text));
}

void TTelnetForm::ShowFileNotice(const std::string& text) {
    // The load runs inside the show event: the box waits until the window is up.
    QTimer::singleShot(0, this, [this, text = QString::fromStdString(text)] {
        if (GetDesktop().ShowError) GetDesktop().ShowError(this, QStringLiteral("NORVA"), text);
    });
}

}  // namespace norva
