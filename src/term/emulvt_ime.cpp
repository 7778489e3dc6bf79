// Terminal control widget: the input method's side — the text being composed, drawn at
// the caret and moving it, the cell the candidate list is placed by, and committed or
// typed text in the terminal's code page.
#include "term/emulvt.h"
#include "term/typedtext.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>

#include <algorithm>
#include <optional>

#include "platform/qcodepage.h"

namespace norva {

namespace {

QRect ToQRect(const TRect& r) { return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)); }

}  // namespace

std::string EncodeTyped(const QString& text, CodePage cp) {
    std::optional<std::string> bytes = FromUnicodeStrict(text, cp);
    if (!bytes) {
        QApplication::beep();
        return {};
    }
    return *bytes;
}

std::vector<TPreeditCell> TCustomEmulVT::PreeditCells(TPoint* caret) const {
    if (preedit_.empty()) return {};
    return LayoutPreedit(preedit_, Screen.Row() - topLine_, Screen.Col(), Rows(), Cols(), preeditCursor_, caret);
}

TPoint TCustomEmulVT::CaretCell() const {
    TPoint cell{Screen.Col(), Screen.Row() - topLine_};  // in view rows while laid out
    if (!preedit_.empty()) PreeditCells(&cell);
    cell.Y += topLine_;
    return cell;
}

QRect TCustomEmulVT::CaretCellRect() const {
    const TPoint cell = CaretCell();
    TRect r = geo_.CellRect(cell.Y - topLine_, cell.X);
    return ToQRect(TRect{r.Left, r.Top + internalLeading_, r.Right, r.Bottom + internalLeading_});
}

// The input method places its candidate list by the cell where typed text goes; the
// screen's text is not offered as surrounding text.
QVariant TCustomEmulVT::inputMethodQuery(Qt::InputMethodQuery q) const {
    switch (q) {
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle: return CaretCellRect();
    case Qt::ImInputItemClipRectangle: return rect();
    case Qt::ImFont: return font_;
    case Qt::ImEnabled: return true;
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection: return QString();
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition: return 0;
    default: return QWidget::inputMethodQuery(q);
    }
}

// The text being composed is only drawn; what the input method commits is typed.
void TCustomEmulVT::inputMethodEvent(QInputMethodEvent* e) {
    const QString pre = e->preeditString();
    int cursor = pre.size();
    for (const QInputMethodEvent::Attribute& a : e->attributes())
        if (a.type == QInputMethodEvent::Cursor) cursor = std::clamp(a.start, 0, int(pre.size()));
    const std::string bytes = EncodeTyped(e->commitString(), textCodePage_);
    if (!bytes.empty()) TypeText(bytes);
    // The cursor is counted in UTF-16 units; the layout counts characters.
    SetPreedit(pre.toStdU32String(), static_cast<int>(pre.left(cursor).toStdU32String().size()));
    e->accept();
}

void TCustomEmulVT::SetPreedit(const std::u32string& text, int cursor) {
    if (text == preedit_ && cursor == preeditCursor_) return;
    if (!preedit_.empty() || !text.empty()) update();
    preedit_ = text;
    preeditCursor_ = cursor;
    PlaceCaret();
}

}  // namespace norva
