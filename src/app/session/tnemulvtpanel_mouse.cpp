// Terminal application session: the panel's mouse navigation of board screens.
#include "app/session/tnemulvtpanel.h"
#include "platform/qcodepage.h"

#include <QCursor>
#include <QTimer>
#include <QToolTip>

#include "app/model/mousenav.h"
#include "app/session/desktopseam.h"
#include "term/tnemulvt.h"

namespace norva {
namespace {

// Milliseconds from the desktop's monotonic clock, cut to 32 bits, or 0 when no clock is set.
// Callers subtract two ticks as uint32_t, so a difference stays right across the wrap: 10 minus
// 4294967290 gives 16.
uint32_t Tick(const Desktop& d) {
    return static_cast<uint32_t>(d.MonotonicMs ? d.MonotonicMs() : 0);
}

// The rectangle is half-open: Left and Top are inside, while Right and Bottom are not. A rectangle
// with Right 80 does not contain x = 80.
bool Inside(const TRect& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

}  // namespace

TScreenKind TTnEmulVTPanel::RecognizeScreen() const { return norva::RecognizeScreen(TScreenText(Emulator->Screen, Emulator->TopLine())); }

int TTnEmulVTPanel::LastListRow() const { return norva::LastListRow(TScreenText(Emulator->Screen, Emulator->TopLine())); }

void TTnEmulVTPanel::UpdateHoverCursor(int x, int y) {
    if (!Inside(Emulator->GetTextRect(), x, y)) {
        Emulator->unsetCursor();
        return;
    }
    // The old underline is dropped on every move inside the text, so a cell with no hover target
    // shows none. Note that c is the row and d is the column.
    Emulator->SetHoverLine(kNoRect);
    const int c = Emulator->PixelToRow(y), d = Emulator->PixelToCol(x);
    const THover h = HoverAt(TScreenText(Emulator->Screen, Emulator->TopLine()), c, d);
    if (h.Underline) Emulator->SetHoverLine(TRect{h.Left, h.Row, h.Right, h.Row + 1});
    if (h.Cursor == navcursor::Default) {
        Emulator->unsetCursor();
    } else if (h.Cursor != navcursor::Keep) {
        if (desktop_.NavCursor) Emulator->setCursor(desktop_.NavCursor(h.Cursor));
        else Emulator->unsetCursor();
    }
}

void TTnEmulVTPanel::ClickAt(int x, int y) {
    if (!Inside(Emulator->GetTextRect(), x, y)) {
        Emulator->unsetCursor();
        return;
    }
    // The caret position is refreshed first, so the caret row handed to ClickKeys matches the live
    // cursor and not the last paint.
    Emulator->UpdateCaretPos();
    const int caretRow = Emulator->PixelToRow(Emulator->caretPos().y());
    const int c = Emulator->PixelToRow(y), d = Emulator->PixelToCol(x);
    for (const std::string& piece : ClickKeys(TScreenText(Emulator->Screen, Emulator->TopLine()), c, d, caretRow))
        Emulator->SendStr(piece);
}

void TTnEmulVTPanel::SendNavKey(TNavAction action, int clickCol, int caretRow, int clickRow) {
    const TScreenText s(Emulator->Screen, Emulator->TopLine());
    // NavKeyPieces gets the clicked row's text along with the positions, read from the view as it
    // is scrolled now.
    for (const std::string& piece : NavKeyPieces(action, clickCol, caretRow, clickRow, s.Row(clickRow)))
        Emulator->SendStr(piece);
}

void TTnEmulVTPanel::EmuMouseDown(TTnEmulVT*, Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
    // While the host reads the mouse, no right-click menu or remembered row is set up, and the
    // menu's automatic opening stays off afterwards.
    if (Emulator->Screen.MouseMode()) {
        // The host takes the mouse: the menu no longer opens by itself (for good).
        if (PopupMenu1) PopupMenu1->setProperty("AutoPopup", false);
        return;
    }
    if (!Emulator->IsConnected() || button != Qt::RightButton) return;
    if (!(MouseOpOn && Site.IsBBS)) {
        // -1 marks that no right-click position is remembered.
        RightClickY = -1;
        return;
    }
    RightClickX = x;
    RightClickY = y;
    // Stamped at the press and stamped again when the menu hides. EmuMouseUp uses this to swallow
    // the left release that closed the menu.
    PopupTick = Tick(desktop_);
    if (!PopupMenu1) return;
    // Not exec(): a command chosen from the menu (a capture with its own waits) runs
    // once the menu has closed, not inside the menu's loop. The release that closes the
    // menu counts from when it closed. The row is the chosen command's alone: that runs
    // as the menu closes, and the row is forgotten behind it (also when the menu closes
    // with no command), so no later command starts from it.
    const QPointer<TTnEmulVTPanel> self(this);
    connect(PopupMenu1, &QMenu::aboutToHide, this, [self] {
        if (!self) return;
        self->PopupTick = Tick(self->desktop_);
        // Forgetting waits one event-loop turn, so the command triggered as the menu hides can
        // still read the row first.
        QTimer::singleShot(0, self, [self] {
            if (self) self->ForgetRightClick();
        });
    }, Qt::SingleShotConnection);
    PopupMenu1->popup(Emulator->mapToGlobal(QPoint(x, y)));
}

void TTnEmulVTPanel::EmuMouseUp(TTnEmulVT*, Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y) {
    if (!Emulator->IsConnected()) return;
    const TRect sel = Emulator->Selection();
    if (button == Qt::LeftButton) {
        if (mods == Qt::ShiftModifier && Site.IsBBS) {
            EraseCellAt(x, y);
            return;
        }
        // A left release within 200 ms of the stamp is taken as the one that closed the menu.
        // Resetting PopupTick to 0 lets only that release be swallowed.
        if (static_cast<uint32_t>(Tick(desktop_) - PopupTick) < 200) {
            PopupTick = 0;
            Emulator->ClearSelection();
            return;
        }
        // A release counts as a click when there is no selection, or when it lies within one
        // character width and one line height of the selection's Left/Top. With CharWidth 10, a
        // Left of 100 and an x of 108, it is a click.
        const bool click = sel.Top == -1 || (std::abs(sel.Left - x) <= Emulator->CharWidth() &&
                                              std::abs(sel.Top - y) <= Emulator->LineHeight());
        if (click) {
            // Board clicks act only after the host has sent data, when not over a link, and while
            // no capture is running.
            if (DataSeen && !OverLink && Site.IsBBS && MouseOpOn && GetCaptureState() == TCaptureState::Idle) ClickAt(x, y);
            return;
        }
        if (AutoCopy) {
            CopySelection(AnsiCopy);
            Emulator->ClearSelection();
        }
        return;
    }
    // The middle button sends the Enter navigation action; its positions are unused and passed as
    // 0.
    if (button == Qt::MiddleButton && MouseOpOn && Site.IsBBS) SendNavKey(TNavAction::Enter, 0, 0, 0);
}

void TTnEmulVTPanel::EmuMouseMove(TTnEmulVT*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
    if (!Emulator->IsConnected()) return;
    if (Emulator->Captured()) {
        Emulator->setCursor(Qt::IBeamCursor);
        Emulator->StampSend();
    } else if (Site.IsBBS && Emulator->Cols() > 80 && Emulator->PixelToCol(x) >= 76) {
        const TScreenText s(Emulator->Screen, Emulator->TopLine());
        const std::string hint = WideRowHint(s.Row(Emulator->PixelToRow(y)), Site.Cols);
        const QString text = ToUnicode(hint, CodePageForCharset(Site.Charset));
        Emulator->setToolTip(text);
        if (!text.isEmpty()) QToolTip::showText(Emulator->mapToGlobal(QPoint(x, y)), text, Emulator);
    } else {
        // The tooltip is cleared only when one is set, so ordinary moves do not hide the tooltips
        // of other widgets.
        if (!Emulator->toolTip().isEmpty()) {
            Emulator->setToolTip(QString());
            QToolTip::hideText();
        }
        if (!OverLink && Site.IsBBS && MouseOpOn) UpdateHoverCursor(x, y);
    }
    // OverLink is cleared after every move. It holds only until the next move, unless LinkMoveIn
    // sets it again.
    OverLink = false;
}

}  // namespace norva
