// Terminal application: the main window's key preview and the tab strip's resize.
#include <QKeyEvent>
#include <QTabWidget>
#include <QTimer>

#include "app/session/tnemulvtpanel.h"
#include "app/ui/tnform.h"
#include "ui_tnform.h"

namespace norva {

bool TTelnetForm::eventFilter(QObject* watched, QEvent* event) {
    // The tab strip resized without the window (a bar shown or hidden): the automatic fit
    // runs once its pages are laid out.
    if (watched == ui_->TermPage && event->type() == QEvent::Resize && !pageResizePending_) {
        pageResizePending_ = true;
        QTimer::singleShot(0, this, [this] {
            pageResizePending_ = false;
            TermPageResize();
        });
    }
    // Keys of this window's widgets pass here first; none is used up.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->window() == this) {
            auto* k = static_cast<QKeyEvent*>(event);
            FormKeyDown(k->key(), k->modifiers());
            if (!k->text().isEmpty()) FormKeyPress();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TTelnetForm::FormKeyDown(int key, Qt::KeyboardModifiers mods) {
    ResetTrayIcon();
    TTnEmulVTPanel* panel = GetCurrentPanel();
    if (panel) panel->TakeKeyFocus();
    const Qt::KeyboardModifiers shifts = mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (shifts == Qt::AltModifier && key >= Qt::Key_1 && key <= Qt::Key_9) {
        const int index = key - Qt::Key_1;
        if (index < ui_->TermPage->count()) ui_->TermPage->setCurrentIndex(index);
    }
    return false;
}

void TTelnetForm::FormKeyPress() {
    if (TTnEmulVTPanel* panel = GetCurrentPanel()) panel->TakeKeyFocus();
}

}  // namespace norva
