// Shared views: file drop through an event filter on the drop control.
#include "shared/filedrop.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace norva {
namespace {

// Only URLs naming local files, in the order given; a null payload or one without URLs gives none.
QStringList LocalFiles(const QMimeData* mime) {
    QStringList out;
    if (!mime || !mime->hasUrls()) return out;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) out << url.toLocalFile();
    return out;
}

}  // namespace

TFileDrop::TFileDrop(QObject* owner) : QObject(owner) {}

TFileDrop::~TFileDrop() { Unhook(); }

void TFileDrop::SetEnableDrop(bool on) {
    if (!control_) return;
    enableDrop_ = on;
    // Drops stay accepted while disabled if the control accepted them before it was hooked.
    control_->setAcceptDrops(on || hadAcceptDrops_);
}

void TFileDrop::SetDropControl(QWidget* control) {
    if (control == control_) return;
    Unhook();
    if (!control) return;
    control_ = control;
    // Recorded before SetEnableDrop turns acceptance on, so Unhook can give the control back its
    // own setting.
    hadAcceptDrops_ = control->acceptDrops();
    control->installEventFilter(this);
    SetEnableDrop(true);
}

void TFileDrop::Unhook() {
    // control_ is a QPointer, so a control already destroyed reads null and is left alone.
    if (control_) {
        control_->removeEventFilter(this);
        control_->setAcceptDrops(hadAcceptDrops_);
    }
    control_ = nullptr;
    enableDrop_ = false;
}

bool TFileDrop::eventFilter(QObject* watched, QEvent* event) {
    if (watched != control_ || !enableDrop_) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDropEvent*>(event);
        // Returning false without accepting leaves drags with no local files to the control
        // itself.
        if (LocalFiles(e->mimeData()).isEmpty()) return false;
        e->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        QStringList files = LocalFiles(e->mimeData());
        if (files.isEmpty()) return false;
        e->acceptProposedAction();
        // files_ is replaced only by a drop carrying local files, and before OnDrop runs, so the
        // handler reads this drop's list.
        files_ = std::move(files);
        if (OnDrop) OnDrop(this);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

}  // namespace norva
