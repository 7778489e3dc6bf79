// Terminal application: closing tabs and the main window.
#include <QCloseEvent>
#include <QMessageBox>
#include <QTabWidget>

#include "app/session/tnemulvtpanel.h"
#include "app/ui/aread.h"
#include "app/ui/tnform.h"
#include "platform/qcodepage.h"
#include "ui_tnform.h"

namespace norva {

bool TTelnetForm::CloseCurrentTab() {
    TTnEmulVTPanel* panel = GetCurrentPanel();
    if (!panel) return false;
    if (panel->IsConnected()) {
        int answer = QMessageBox::Cancel;
        if (desktop_.MessageBox)
            answer = desktop_.MessageBox(this, windowTitle(), QStringLiteral("NORVA連線中，是否關閉?"),
                                         QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel,
                                         QMessageBox::Warning);
        if (answer != QMessageBox::Yes) return false;
    }
    if (ui_->TermPage->count() < 2) {
        ResetLastTab();
        return true;
    }
    FreeSheet(ui_->TermPage->currentWidget());
    return true;
}

void TTelnetForm::FreeSheet(QWidget* sheet) {
    if (TTnEmulVTPanel* panel = PanelOf(sheet)) {
        // The panel goes with its page once the event loop is reached again, so a handler
        // of its own that is still running returns safely; until then it reports nothing.
        panel->OnTabImageChanged = nullptr;
        panel->SetMoreBeep(nullptr);
        panel->ShowMessageBalloon = nullptr;
        panel->SetFuncAction(nullptr);
        panel->SetLinkOpener(nullptr);
    }
    int index = ui_->TermPage->indexOf(sheet);
    if (index >= 0) ui_->TermPage->removeTab(index);
    sheet->hide();
    sheet->deleteLater();
    if (currentSheet_ == sheet) currentSheet_ = nullptr;
    GetCurrentPanel();
    RequestActionUpdate();
}

void TTelnetForm::ResetLastTab() {
    TTnEmulVTPanel* panel = GetCurrentPanel();
    if (!panel) return;
    panel->ClearScreen();
    // Abort also stops a host lookup, which would otherwise still connect the tab.
    panel->Abort();
    panel->ShowScreen();
    int index = ui_->TermPage->currentIndex();
    if (index >= 0) ui_->TermPage->setTabText(index, Big5ToUnicode(CurrentSite.Name.view()));
    UpdateSessionActions();
    ShowSessionState();
}

bool TTelnetForm::CloseAllTabs() {
    while (ui_->TermPage->count() > 1)
        if (!CloseCurrentTab()) return false;
    return CloseCurrentTab();
}

bool TTelnetForm::FormCloseQuery() { return CloseAllTabs(); }

void TTelnetForm::closeEvent(QCloseEvent* e) {
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    FormClose(*this);
    e->accept();
    // Nothing outlives the main window: its input windows close and the reader hides, so
    // the event loop ends and with it the instance channel and the hot key.
    emit Closed();
    if (TAnsiReadForm* reader = AnsiReadForm()) reader->hide();
}

void TTelnetForm::acCloseCurTabExecute() { CloseCurrentTab(); }

void TTelnetForm::TermPageButtonDblClk(int index) {
    if (index < 0) return;
    acCloseCurTabUpdate();
    RunAction(Act::acCloseCurTab);
}

}  // namespace norva
