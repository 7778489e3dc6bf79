// Terminal application session: the panel's macro sender, received data (handed to the
// login, message and capture steps), keys, links and the wheel.
#include "app/session/tnemulvtpanel.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QUrl>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include "app/model/macro.h"
#include "app/model/urlrules.h"
#include "app/session/desktopseam.h"
#include "platform/fieldtext.h"
#include "platform/keys/keymap.h"
#include "term/tnemulvt.h"

namespace norva {

void TTnEmulVTPanel::SendBytes(std::string_view bytes) { Emulator->SendStr(bytes); }

void TTnEmulVTPanel::Pause(int ms) { outbox_.Pause(ms); }

std::optional<std::string> TTnEmulVTPanel::TabText(std::string_view big5, const QString& field, bool secret) {
    QString why;
    std::optional<std::string> bytes = StoredBytesIn(big5, CodePageForCharset(Site.Charset), field, &why, secret);
    if (!bytes) SayNotSent(why);
    return bytes;
}

void TTnEmulVTPanel::SayNotSent(const QString& why) {
    Desktop& d = desktop_;
    if (notSentShown_) {
        if (d.Beep) d.Beep();
        return;
    }
    notSentShown_ = true;
    // From the event loop: the refusal may come from inside the host's data.
    QTimer::singleShot(0, this, [this, why] {
        const QPointer<TTnEmulVTPanel> self(this);
        Desktop& desk = desktop_;
        if (desk.ShowError) desk.ShowError(this, QStringLiteral("NORVA"), why);
        if (self) notSentShown_ = false;
    });
}

bool TTnEmulVTPanel::SendMacro(const std::string& text, const QString& field) {
    if (!Emulator->IsConnected()) return false;
    const std::optional<std::string> bytes = TabText(text, field);
    if (!bytes) return false;
    for (const TMacroStep& step : PlanMacro(*bytes, BoardKind(Site))) {
        if (step.PauseMs > 0) {
            Pause(step.PauseMs);
        } else {
            SendBytes(step.Bytes);
        }
    }
    return true;
}

void TTnEmulVTPanel::EmuAfterData(TTnEmulVT*, char* buffer, int& len) {
    // Handlers run below may serve events; the tab may be closed inside them.
    const QPointer<TTnEmulVTPanel> self(this);
    ++ChunksSinceBell;
    DataSeen = true;
    if (LoginArmed()) {
        RunLogin(buffer, len);
        if (!self) return;
    }
    if (!Site.IsBBS) return;
    if (MsgPending) {
        DetectIncomingMessage();
        if (!self) return;
        if (AutoReplyOn) AutoReply();
        if (!self) return;
    }
    if (GetCaptureState() != TCaptureState::Idle) {
        if (BoardKind(Site) == TBoardKind::Maple) {
            CaptureMaplePage(buffer, len);
        } else if (BoardKind(Site) != TBoardKind::Other) {
            CaptureArticlePage(buffer, len);
        }
    }
}

void TTnEmulVTPanel::EmuKeyDown(int&, uint8_t&, bool&, uint8_t& scanCode, bool&) {
    run_.Interrupt();  // no page is awaited; a batch ends after its article
    MsgPending = false;
    // Once the user types, the login is the user's: no password goes to a later prompt.
    login_.UserTyped();
    if (scanCode != kScanEnter) return;
    if (Emulator->IsConnected()) {
        CaptureOutgoingMessage();
    } else if (GetSessionState() == wsClosed) {
        try {
            Connect();
        } catch (const std::exception& e) {
            ReportHandlerError(e.what());  // a key's event: the application shows it
        }
    }
}

void TTnEmulVTPanel::LinkMoveIn(TTnEmulVT*) {
    Emulator->setCursor(Qt::PointingHandCursor);
    OverLink = true;
}

void TTnEmulVTPanel::LinkMoveOut(TTnEmulVT*) {
    Emulator->unsetCursor();
    OverLink = false;
}

void TTnEmulVTPanel::EmuMouseLeave(TTnEmulVT*) { Emulator->unsetCursor(); }

void TTnEmulVTPanel::LinkClick(TTnEmulVT*, const std::string& link) {
    if (OpenLink) OpenLink(link, window());
}

void TTnEmulVTPanel::EraseCellAt(int x, int y) {
    const int col = Emulator->PixelToCol(x);
    const int viewRow = Emulator->PixelToRow(y);
    if (col < 0 || viewRow < 0 || col >= Emulator->Cols() || viewRow >= Emulator->Rows()) return;
    // The line shown there: scrolled back, a line of the scroll-back.
    const int row = viewRow + Emulator->TopLine();
    if (row < -Emulator->BackRows() || row >= Emulator->Rows()) return;
    Emulator->Screen.LineAt(row).Text[col] = ' ';
    Emulator->update();
}

bool TTnEmulVTPanel::DoMouseWheel(Qt::KeyboardModifiers, int delta, QPoint) {
    if (!Emulator->IsConnected()) return false;
    if (Site.IsBBS) {
        // Fine-grained wheels (touchpads) send parts of a notch: they add up to keys.
        if ((wheelRest_ > 0 && delta < 0) || (wheelRest_ < 0 && delta > 0)) wheelRest_ = 0;
        wheelRest_ += delta;
        const int n = wheelRest_ / 120;
        wheelRest_ -= n * 120;
        for (int i = 0; i < n; ++i) SendBytes("\x1BOA");
        for (int i = 0; i < -n; ++i) SendBytes("\x1BOB");
    } else {
        const int pos = ScrollBar->value() + (delta > 0 ? -1 : 1);
        ScrollBar->setValue(pos);
        Emulator->ScrollToLine(ScrollBar->value());
    }
    return true;
}

void TTnEmulVTPanel::wheelEvent(QWheelEvent* e) {
    // A horizontal wheel (or a sideways swipe) has no vertical delta; read as "down" it
    // would scroll the view. Only the vertical axis scrolls.
    if (e->angleDelta().y() == 0) {
        QFrame::wheelEvent(e);
        return;
    }
    if (DoMouseWheel(e->modifiers(), e->angleDelta().y(), e->position().toPoint())) {
        e->accept();
    } else {
        QFrame::wheelEvent(e);
    }
}

}  // namespace norva
