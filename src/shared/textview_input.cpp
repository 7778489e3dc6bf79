// Shared views: the colour-text view's keys, wheel, mouse selection and focus.
#include "shared/textview.h"

#include <algorithm>

#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QWheelEvent>

namespace norva {
namespace {

constexpr int kAutoScrollMs = 40;
constexpr int kWheelNotch = 120;

}  // namespace

// Arrow keys scroll instead of moving the caret. Left and Right move by half a screen of columns,
// and Space pages down like PageDown.
void TTextView::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    bool handled = true;
    switch (event->key()) {
    case Qt::Key_Up: ScrollByCode(Qt::Vertical, ScrollCode::LineUp); break;
    case Qt::Key_Down: ScrollByCode(Qt::Vertical, ScrollCode::LineDown); break;
    case Qt::Key_PageUp: ScrollByCode(Qt::Vertical, ScrollCode::PageUp); break;
    case Qt::Key_PageDown:
    case Qt::Key_Space: ScrollByCode(Qt::Vertical, ScrollCode::PageDown); break;
    case Qt::Key_Left: ScrollByCode(Qt::Horizontal, ScrollCode::PageUp); break;
    case Qt::Key_Right: ScrollByCode(Qt::Horizontal, ScrollCode::PageDown); break;
    case Qt::Key_A:
        // Without Ctrl, A and C are plain text keys, handled below.
        handled = ctrl;
        if (ctrl) SelectAll();
        break;
    case Qt::Key_C:
    case Qt::Key_Insert:
        handled = ctrl;
        if (ctrl) CopyToClipboard();
        break;
    default: handled = false; break;
    }
    // Any key that produces text without Ctrl is also passed on as keyPress, Space included, after
    // it has scrolled.
    if (!event->text().isEmpty() && !ctrl) {
        emit keyPress(event->text());
        handled = true;
    }
    // Keys left unhandled are ignored here, so they travel on to the parent widget.
    event->setAccepted(handled);
}

void TTextView::wheelEvent(QWheelEvent* event) {
    const int dy = event->angleDelta().y();
    event->accept();
    if (dy == 0) return;
    // Wheel deltas add up, and each 120 units scrolls one line. Two events of 60 give one line,
    // and a remainder is kept for the next event. Positive deltas scroll up.
    wheelAccum_ += dy;
    while (wheelAccum_ >= kWheelNotch) {
        wheelAccum_ -= kWheelNotch;
        ScrollByCode(Qt::Vertical, ScrollCode::LineUp);
    }
    while (wheelAccum_ <= -kWheelNotch) {
        wheelAccum_ += kWheelNotch;
        ScrollByCode(Qt::Vertical, ScrollCode::LineDown);
    }
}

void TTextView::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        // Shift-click extends from the current anchor. Without one, the caret's position becomes
        // the anchor.
        if (event->modifiers() & Qt::ShiftModifier) {
            if (selStart_.row < 0) selStart_ = {caretCol_, caretRow_};  // no anchor yet: the caret is one
            PlaceCaret(pos);
            selEnd_ = {caretCol_, caretRow_};
            selMade_ = true;
            viewport()->update();
        } else if (!selMade_) {
            PlaceCaret(pos);
            selStart_ = selEnd_ = {caretCol_, caretRow_};
            dragging_ = true;
            lastMouse_ = pos;
        } else {
            // A plain click on a made selection only drops it, with no drag. The next click starts
            // one.
            selMade_ = false;
            viewport()->update();
        }
    }
    NoteSelection();
    // mouseDown is emitted for every button, after the selection has been handled.
    emit mouseDown(event->button(), event->modifiers(), pos.x(), pos.y());
}

void TTextView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    lastMouse_ = event->position().toPoint();
    const QRect r = viewport()->rect();
    // Auto-scrolling starts only when the pointer is outside the viewport on a side that can still
    // scroll.
    const bool scrollable = (lastMouse_.x() < 0 && left_ > 0) || (lastMouse_.x() >= r.width() && left_ < maxLeft_) ||
                            (lastMouse_.y() < 0 && top_ > 0) || (lastMouse_.y() >= r.height() && top_ < maxTop_);
    if (scrollable) {
        if (!autoScrollTimer_.isActive()) {
            autoScrollTimer_.start(kAutoScrollMs, this);
            // The first step runs at once. The timer then repeats it every 40 ms while the pointer
            // stays out.
            AutoScrollStep();
        }
        return;
    }
    autoScrollTimer_.stop();
    const TextPos old = selEnd_;
    PlaceCaret(lastMouse_);
    selEnd_ = {caretCol_, caretRow_};
    // Dragging back onto the anchor unmakes the selection.
    selMade_ = selEnd_ != selStart_;
    // Only the rows between the old and new end are repainted.
    if (selEnd_ != old) RedrawRows(old.row, selEnd_.row);
    NoteSelection();
}

void TTextView::AutoScrollStep() {
    const QRect r = viewport()->rect();
    const QPoint m = lastMouse_;
    const int y = std::clamp(m.y(), 0, r.height());
    // A drag ended by a release stops the timer at its next tick.
    if (!dragging_) {
        autoScrollTimer_.stop();
        return;
    }
    // Each tick scrolls one column or one row and moves the selection end to the edge it crosses.
    // A horizontal edge is checked before a vertical one.
    if (m.x() < 0 && left_ > 0) {
        ScrollTo(left_ - 1, top_);
        PlaceCaret(QPoint(0, y));
    } else if (m.x() >= r.width() && left_ < maxLeft_) {
        ScrollTo(left_ + 1, top_);
        PlaceCaret(QPoint(r.width(), y));
    } else if (m.y() < 0 && top_ > 0) {
        ScrollTo(left_, top_ - 1);
        PlaceCaret(QPoint(m.x(), -1));
        // Scrolling by rows always counts as making a selection, even if the end returns to the
        // anchor.
        selMade_ = true;
    } else if (m.y() >= r.height() && top_ < maxTop_) {
        ScrollTo(left_, top_ + 1);
        PlaceCaret(QPoint(m.x(), r.height()));
        selMade_ = true;
    } else {
        autoScrollTimer_.stop();  // back inside, or as far as it goes
        return;
    }
    selEnd_ = {caretCol_, caretRow_};
    // Once made during this drag, a selection stays made until the release.
    selMade_ = selMade_ || selEnd_ != selStart_;
    viewport()->update();
    NoteSelection();
}

void TTextView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && dragging_) {
        autoScrollTimer_.stop();
        PlaceCaret(pos);
        selEnd_ = {caretCol_, caretRow_};
        // A drag that never left its anchor leaves selMade_ false, so a simple click selects
        // nothing.
        selMade_ = selMade_ || selEnd_ != selStart_;
        dragging_ = false;
        viewport()->update();
        NoteSelection();
    }
    // clicked is emitted for a release of any button inside the viewport, drag or not.
    if (viewport()->rect().contains(pos)) emit clicked();
}

void TTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Not passed on: a double click neither restarts a drag nor clears a selection.
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && !selMade_ && !dragging_) PlaceCaret(pos);
    emit mouseDown(event->button(), event->modifiers(), pos.x(), pos.y());
    emit doubleClicked();
    // The caret row may lie past the text after a click below it, so it is checked before looking
    // up attributes.
    if (!store_ || caretRow_ < 0 || caretRow_ >= LineCount()) return;
    const AttrBlock* a = store_->GetAttrs(caretRow_);
    if (!a) return;
    const int n = static_cast<int>(a->size());
    if (caretCol_ < 0 || caretCol_ >= n || !((*a)[size_t(caretCol_)] & attr::kLink)) return;
    // The link is the run of link cells around the caret. With link bits on cells 4 to 9 and the
    // caret at 6, the bytes are columns 4 to 9.
    int l = caretCol_, r = caretCol_ + 1;
    while (l > 0 && ((*a)[size_t(l - 1)] & attr::kLink)) --l;
    while (r < n && ((*a)[size_t(r)] & attr::kLink)) ++r;
    emit clickLink(QByteArray::fromStdString(store_->Line(caretRow_).substr(size_t(l), size_t(r - l))));
}

void TTextView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    caretShown_ = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    // The caret blinks at half the platform flash time. A time of 0 or less leaves it shown
    // without blinking.
    if (flash > 0) caretTimer_.start(flash / 2, this);
    UpdateCaret();
}

void TTextView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    caretTimer_.stop();
    // The repaint erases the caret, since paintEvent draws it only while the view has focus.
    UpdateCaret();
}

}  // namespace norva
