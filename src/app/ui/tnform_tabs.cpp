// Terminal application: the main window's tabs — making, binding and switching sessions.
#include <QApplication>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>

#include "app/model/global.h"
#include "app/session/tnemulvtpanel.h"
#include "app/ui/aread.h"
#include "app/ui/tnform.h"
#include "app/ui/tnform_res.h"
#include "app/ui/urlform.h"
#include "platform/qcodepage.h"
#include "shared/qtbinding.h"
#include "ui_tnform.h"

namespace norva {

// Only a panel that is a direct child of the sheet counts, so a panel placed deeper in the page,
// or a null sheet, gives nullptr.
TTnEmulVTPanel* TTelnetForm::PanelOf(QWidget* sheet) {
    if (!sheet) return nullptr;
    return sheet->findChild<TTnEmulVTPanel*>(QString(), Qt::FindDirectChildrenOnly);
}

// An empty strip returns nullptr and leaves both fields as they were; a page with no panel of its
// own updates currentSheet_ but keeps currentPanel_, and so the result, as the last panel found.
TTnEmulVTPanel* TTelnetForm::GetCurrentPanel() {
    QWidget* page = ui_->TermPage->currentWidget();
    if (!page) return nullptr;
    currentSheet_ = page;
    if (TTnEmulVTPanel* p = PanelOf(page)) currentPanel_ = p;
    return currentPanel_;
}

// Every callback set here captures the form, so the panel's bells, function keys, links, tab
// images and balloons all end up in this window's handlers.
void TTelnetForm::BindPanel(TTnEmulVTPanel* panel) {
    // The program's one reader, whenever it exists: the tab's captures fill it.
    panel->Reader = [] { return static_cast<TArticleReader*>(AnsiReadForm()); };
    // A right press on a board screen opens the tab menu at the pointer (mouse operation
    // on); its capture command then takes the pressed row.
    panel->PopupMenu1 = popupMenu1_;
    panel->SetMoreBeep([this](TTnEmulVTPanel* sender) { SessionMoreBeep(sender); });
    panel->SetFuncAction([this](TTnEmulVTPanel* sender, const TFuncKey& key) { FuncAction(sender, key); });
    panel->SetLinkOpener([this](const std::string& link, QWidget* parent) { ConfirmAndOpenLink(desktop_, link, parent); });
    // The tab's icon changes first, then the actions are asked to refresh, since some of them
    // depend on the session's state that the image reflects.
    panel->OnTabImageChanged = [this](TTnEmulVTPanel* sender, TTabImage image) {
        ShowTabImage(sender, image);
        RequestActionUpdate();
    };
    panel->ShowMessageBalloon = [this](QWidget* page, const QString& title, const QString& text) {
        ShowMessageBalloon(page, title, text);
    };
}

// The panel finds its page through the sheet given by SetTabSheet; a sheet no longer in the strip
// gives index -1, and no icon is set.
void TTelnetForm::ShowTabImage(TTnEmulVTPanel* panel, TTabImage image) {
    int index = ui_->TermPage->indexOf(panel->GetTabSheet());
    if (index >= 0) ui_->TermPage->setTabIcon(index, TabImage(image));
}

void TTelnetForm::SetSheetImage(QWidget* sheet, TTabImage image) {
    if (TTnEmulVTPanel* p = PanelOf(sheet)) p->SetTabImage(image);
}

QWidget* TTelnetForm::NewSessionTab(const std::string& name) {
    // While this is set, TermPageChange returns at once, so the page change fired by addTab and
    // setCurrentIndex does not reach a panel that has no callbacks or site yet.
    creatingTab_ = true;
    // The page is made whole before it goes into the strip, so it is shown and laid out
    // with its panel at once.
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("TabSheet"));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* panel = new TTnEmulVTPanel(desktop_, sheet);
    layout->addWidget(panel);
    panel->SetTabSheet(sheet);
    int index = ui_->TermPage->addTab(sheet, Big5ToUnicode(name));
    ui_->TermPage->setCurrentIndex(index);
    BindPanel(panel);
    // When no stored site has this name, CurrentSite is reset to a fresh record; ConnectSite
    // copies the site beforehand for this reason.
    if (!FindSiteByName(name)) InitSiteRecord(CurrentSite);
    // The strip's icon is set directly and the panel is told too, so that its later
    // OnTabImageChanged calls start from the same image.
    ui_->TermPage->setTabIcon(index, TabImage(TTabImage::Opening));
    panel->SetTabImage(TTabImage::Opening);
    panel->SetSite(CurrentSite);
    currentPanel_ = panel;
    currentSheet_ = sheet;
    creatingTab_ = false;
    // The new tab is in front: from now on the reader's commands go to it.
    SetReaderPanel(panel);
    return sheet;
}

// A sheet without a panel returns before anything changes; otherwise this sheet's panel becomes
// currentPanel_ and the site becomes CurrentSite.
void TTelnetForm::StartSession(QWidget* sheet, const TSiteRecord& site) {
    TTnEmulVTPanel* panel = PanelOf(sheet);
    if (!panel) return;
    currentPanel_ = panel;
    panel->SetSite(site);
    CurrentSite = site;
    const QString name = Big5ToUnicode(site.Name.view());
    setWindowTitle(name);
    ApplicationTitle(name);
    panel->SetAutoReplyText(AutoReplyText);
    // Mouse navigation follows acMouseOP only on board sites; other sites keep whatever the panel
    // had.
    if (site.IsBBS) panel->SetMouseNavigation(ui_->acMouseOP->isChecked());
    int index = ui_->TermPage->indexOf(sheet);
    if (index >= 0) ui_->TermPage->setTabText(index, name);
    panel->ApplySiteRecord(site);
    panel->SetSingleCharPaint(SingleCharPaint);
    panel->ForgetReplySender();
    // A panel that is still connected keeps its screen; only a closed one is cleared.
    if (!panel->IsConnected()) panel->ClearScreen();
    if (ui_->acAutoAdjust->isChecked()) TermPageResize();
    panel->ShowColorScheme(site.ColorScheme);
    panel->FocusTerminal(this);
    panel->ShowScreen();
    // This marks currentSheet_, not sheet; every caller in this file sets both to the same page
    // first.
    SetSheetImage(currentSheet_, TTabImage::Opening);
    RequestActionUpdate();
}

// With neither a name nor a host there is nothing to connect to. The site is copied because
// NewSessionTab may reset CurrentSite.
void TTelnetForm::ConnectSite() {
    if (CurrentSite.Name.empty() && CurrentSite.Host.empty()) return;
    const TSiteRecord site = CurrentSite;
    currentSheet_ = ui_->TermPage->currentWidget();
    if (!currentSheet_) {
        currentSheet_ = NewSessionTab(site.Name.str());
        StartSession(currentSheet_, site);
    } else {
        currentPanel_ = PanelOf(currentSheet_);
        // Only a closed session is reused: one in host lookup or connecting keeps its tab.
        if (currentPanel_ && currentPanel_->GetSessionState() == wsClosed) {
            StartSession(currentSheet_, site);
        } else {
            currentSheet_ = NewSessionTab(site.Name.str());
            StartSession(currentSheet_, site);
        }
    }
    // When Connect throws, the error text is shown only if desktop_.ShowError is set; otherwise it
    // is dropped, and the window is fitted either way.
    if (currentPanel_) {
        try {
            currentPanel_->Connect();
        } catch (const std::exception& e) {
            if (desktop_.ShowError) desktop_.ShowError(this, windowTitle(), QString::fromLocal8Bit(e.what()));
        }
    }
    FitWindowToTerminal(true);
    RequestActionUpdate();
}

void TTelnetForm::TermPageChange() {
    // A change fired while NewSessionTab is building its page is ignored; NewSessionTab sets the
    // reader panel itself.
    if (creatingTab_) return;
    TTnEmulVTPanel* panel = GetCurrentPanel();
    if (!panel) return;
    CurrentSite = panel->GetSite();
    SetReaderPanel(panel);
    const QString name = Big5ToUnicode(CurrentSite.Name.view());
    ApplicationTitle(name);
    setWindowTitle(name);
    if (ui_->acAutoAdjust->isChecked()) TermPageResize();
    UpdateSessionActions();
    ShowSessionState();
    // The caret is rebuilt only when the terminal actually took the focus.
    if (panel->FocusTerminal(this)) panel->RecreateCaret();
}

void TTelnetForm::NextTab() {
    if (!GetCurrentPanel() || ui_->TermPage->count() < 2) return;
    int next = ui_->TermPage->currentIndex() + 1;
    // The index wraps to the first tab: with 3 tabs at index 2, next is 3, which is not less than
    // count, so the result is 0.
    ui_->TermPage->setCurrentIndex(next >= ui_->TermPage->count() ? 0 : next);
}

void TTelnetForm::SendText(std::string_view text) {
    TTnEmulVTPanel* panel = GetCurrentPanel();
    // With no current panel, the text is dropped.
    if (panel) panel->SendTyped(text);
}

}  // namespace norva
