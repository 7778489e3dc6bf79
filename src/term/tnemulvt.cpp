// Telnet terminal: the terminal control bound to one TTnCnx — chunk feeding, Big5 input pairing, selection, links, mouse reports.
#include "term/tnemulvt.h"

#include <QApplication>
#include <QMouseEvent>
#include <QtGlobal>

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/qcodepage.h"

namespace norva {

// Each connection event is routed to the matching Cnx method of this control, and every connected
// check and send goes through ConnectedProbe and RawSend, so replacing those two detaches sending
// from the socket while the connection's events still arrive.
TTnEmulVT::TTnEmulVT(QWidget* parent) : TEmulVT(parent) {
    telnetCnx_ = new TTnCnx(this);
    telnetCnx_->OnDataAvailable = [this](TTnCnx*, char* buf, int len) { CnxDataAvailable(buf, len); };
    telnetCnx_->OnSessionConnected = [this](TTnCnx*, std::uint16_t code) { CnxSessionConnected(code); };
    telnetCnx_->OnSessionClosed = [this](TTnCnx*, std::uint16_t code) { CnxSessionClosed(code); };
    // The probe answers false rather than failing when the connection pointer is null.
    ConnectedProbe = [this] { return telnetCnx_ && telnetCnx_->IsConnected(); };
    RawSend = [this](const char* d, int n) { return telnetCnx_ ? telnetCnx_->Send(d, n) : -1; };
    Beeper = [] { QApplication::beep(); };
    // An escape text too long to be one is abandoned with the same information beep.
    Screen.OnInfoBeep = [this] {
        if (Beeper) Beeper();
    };
    // An SSH server's banner shows in the terminal before the login, as ssh clients do.
    if (TSSHWSocket* sock = telnetCnx_->Socket())
        sock->OnSSHBanner = [this](const std::string& text) { ShowHostText(text); };
    // Top -1 marks a rectangle as absent throughout this class; the control starts with no
    // selection.
    selection_ = kNoRect;
    SetGraphicDraw(false);
    SetCharZoom(1.0f);
    SetLineZoom(1.36f);
    SetLineHeight(12);
    // Moves without a button pressed must arrive too, or links could not be marked under a
    // hovering pointer.
    setMouseTracking(true);
}

TTnEmulVT::~TTnEmulVT() {
    // The connection's handlers point at this object; stop them first.
    if (telnetCnx_) {
        telnetCnx_->OnDataAvailable = nullptr;
        telnetCnx_->OnSessionConnected = nullptr;
        telnetCnx_->OnSessionClosed = nullptr;
        // The banner handler also captures this, so it is cleared along with the connection's
        // three handlers.
        if (TSSHWSocket* sock = telnetCnx_->Socket()) sock->OnSSHBanner = nullptr;
    }
}

// False when no probe is set, so every send path stays quiet until one is installed.
bool TTnEmulVT::IsConnected() const { return ConnectedProbe && ConnectedProbe(); }

// A throwing send function becomes -1, the same value as no send function, so callers see every
// failure as a return code.
int TTnEmulVT::Send(const char* data, int len) {
    try {
        return RawSend ? RawSend(data, len) : -1;
    } catch (...) {
        return -1;
    }
}

// An empty host name does nothing at all. The parser and screen are reset before connecting so
// nothing half-read from the old link is drawn, and a lead byte held from the old link is
// forgotten instead of reaching the new host.
void TTnEmulVT::Connect() {
    if (hostName_.empty()) return;
    // A new link starts with no half-read sequence and default colours.
    Screen.ResetParser();
    ClearScreen();
    telnetCnx_->SetAddress(hostName_, port_);  // a service name is resolved by the socket
    leadState_ = TLeadState::None;
    telnetCnx_->Connect();
    setFocus();
}

// Only stored; it takes effect on the next Connect.
void TTnEmulVT::SetAddress(std::string host, std::string port) {
    hostName_ = std::move(host);
    port_ = std::move(port);
}

void TTnEmulVT::Disconnect() { telnetCnx_->Close(); }

// The last send time is stamped before the connected check, so an attempt while disconnected still
// counts; it then returns -1.
int TTnEmulVT::SendStr(std::string_view s) {
    lastSendTime_ = Now();
    if (!IsConnected()) return -1;
    return Send(s.data(), static_cast<int>(s.size()));
}

int TTnEmulVT::SendTyped(std::string_view s) {
    if (IsConnected()) ReturnToLiveScreen();
    return SendStr(s);
}

void TTnEmulVT::ReturnToLiveScreen() {
    if (TopLine() == 0) return;
    SetTopLine(0);
    UpdateScreen();
    repaint();
}

// Raw key sequences bypass the lead-byte pairing; a held lead stays held.
void TTnEmulVT::SendKeyBuffer(const char* buffer, int len) {
    if (!IsConnected()) return;
    ReturnToLiveScreen();
    Send(buffer, len);
}

// Pairs Big5 input typed one byte at a time. Trace: 0xA4 is held and nothing is sent; a following
// 0xA1 goes out as the pair A4 A1 in one send and the state becomes PairSent; a following 'a'
// instead sends 0xA4 alone, then 'a', and the state returns to None.
void TTnEmulVT::KeyPress(std::uint8_t key) {
    if (!IsConnected()) return;
    ReturnToLiveScreen();
    // A zero key still returns the view to the live screen but leaves any held lead untouched.
    if (key == 0) return;
    if (key >= 0x80) {
        // PairSent also counts as "no lead held", so the first high byte after a pair starts a new
        // lead.
        if (NoLeadHeld()) {
            heldLead_ = key;
            leadState_ = TLeadState::LeadHeld;
            return;
        }
        char pair[2] = {static_cast<char>(heldLead_), static_cast<char>(key)};
        Send(pair, 2);
        leadState_ = TLeadState::PairSent;
        return;
    }
    if (!NoLeadHeld()) {
        char lead = static_cast<char>(heldLead_);
        Send(&lead, 1);
    }
    leadState_ = TLeadState::None;
    char b = static_cast<char>(key);
    Send(&b, 1);
}

// Each byte of 0x80 or more that has a byte after it goes out together with that next byte in one
// send, whatever the next byte is. Trace for A4 A1 61: the pair A4 A1 is sent, then KeyPress(0x61)
// sends 'a' and resets the state. A high last byte goes through KeyPress and is held for a trail.
void TTnEmulVT::TypeText(const std::string& bytes) {
    if (bytes.empty() || !IsConnected()) return;
    ReturnToLiveScreen();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if (b >= 0x80 && i + 1 < bytes.size()) {
            // A send may drop the connection part way through the text; the rest is then not sent.
            if (!IsConnected()) return;
            if (!NoLeadHeld()) {  // a lead typed before stays alone
                char lead = static_cast<char>(heldLead_);
                Send(&lead, 1);
            }
            Send(bytes.data() + i, 2);
            // Setting PairSent also clears any held lead, since the held byte has just been sent
            // alone.
            leadState_ = TLeadState::PairSent;
            ++i;
        } else {
            KeyPress(b);
        }
    }
}

void TTnEmulVT::ImmediateRepaint() {
    // The hook runs before the synchronous repaint.
    if (OnImmediateRepaint) OnImmediateRepaint();
    repaint();
}

void TTnEmulVT::DoDataAvailable(char* buffer, int& len) {
    // The length is passed by reference: a handler may shorten the chunk, and the caller shows
    // only what is left.
    if (OnDataAvailable) OnDataAvailable(this, buffer, len);
}

namespace {

// Where the chunk's first Big5 pair ends (two bytes of 0x80 or more side by side, read
// from the start a pair at a time), 0 when it holds none.
int FirstPairEnd(const std::uint8_t* b, int len) {
    // Tests every position, not only even ones. For 1B 5B A4 A1 it returns 4; for A4 A4 A1 it
    // returns 2; for 41 A4 41 it returns 0.
    for (int i = 0; i + 1 < len; ++i)
        if (b[i] >= 0x80 && b[i + 1] >= 0x80) return i + 2;
    return 0;
}

}  // namespace

// A failure while feeding the screen ends the chunk there: the rest is not shown.
void TTnEmulVT::ReportDroppedChunk(int len, int from, const char* why) {
    qWarning("terminal: showing a received chunk of %d bytes failed in its bytes from %d on (%s); "
             "what was not yet shown of them is dropped",
             len, from, why);
}

// A length of zero or less or a null buffer, possibly after the handler changed them, ends here:
// marks stay and AfterDataAvailable is not called.
void TTnEmulVT::CnxDataAvailable(char* buffer, int len) {
    DoDataAvailable(buffer, len);
    if (len <= 0 || !buffer) return;
    const auto* b = reinterpret_cast<const std::uint8_t*>(buffer);
    int from = 0;
    try {
        // The state returns to None only when the chunk holds a pair, so an echo that arrives in a
        // later chunk is still painted at once.
        if (leadState_ == TLeadState::PairSent) {
            // The user has just sent a pair: its echo, the chunk's first pair, shows at once.
            if (const int end = FirstPairEnd(b, len)) {
                WriteBytes(std::string_view(buffer, static_cast<std::size_t>(end)));
                UpdateScreen();
                ImmediateRepaint();
                leadState_ = TLeadState::None;
                // from records how much was already shown, for the warning if the rest fails.
                from = end;
            }
        }
        WriteBytes(std::string_view(buffer + from, static_cast<std::size_t>(len - from)));
    } catch (const std::exception& e) {
        ReportDroppedChunk(len, from, e.what());
    } catch (...) {
        ReportDroppedChunk(len, from, "unknown error");
    }
    // Other text may be under the pointer now: a link or menu item it marked is gone.
    DropPointerMarks();
    // Read before UpdateScreen so that the immediate-repaint test below sees the state this chunk
    // left.
    const bool all = Screen.AllInvalid();
    UpdateScreen();
    // Only a short chunk, under 30 bytes, whose first original byte is above 0xA0 and that did not
    // invalidate the whole screen is painted at once; longer output waits for the normal paint.
    if (len < 30 && !all && b[0] > 0xA0) ImmediateRepaint();
    // Gets the length the data handler left, not the length received.
    if (AfterDataAvailable) AfterDataAvailable(this, buffer, len);
}

// Trace for "hi\n" ESC "[2J": h and i stay, LF becomes CR LF, ESC is dropped, "[2J" stays, and a
// final CR LF is added: "hi\r\n[2J\r\n". A lone CR is dropped, so "a\r\n" gives "a\r\n". Empty
// input gives empty output.
std::string TTnEmulVT::PrintableText(std::string_view utf8, CodePage cp) {
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    QString shown;
    shown.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == u'\n') shown += QStringLiteral("\r\n");
        else if (c == u'\t' || c.category() != QChar::Other_Control) shown += c;   // C0, DEL and C1 go
    }
    if (!shown.isEmpty() && !shown.endsWith(u'\n')) shown += QStringLiteral("\r\n");
    return FromUnicode(shown, cp);
}

void TTnEmulVT::ShowHostText(std::string_view utf8) {
    const std::string bytes = PrintableText(utf8, TextCodePage());
    // A notice that prints nothing writes nothing and does not update the screen.
    if (bytes.empty()) return;
    try {
        WriteBytes(bytes);
    } catch (const std::exception& e) {
        ReportDroppedChunk(static_cast<int>(bytes.size()), 0, e.what());
    }
    // The screen is updated even when the write failed part way, so what was written shows.
    UpdateScreen();
}

void TTnEmulVT::CnxSessionConnected(std::uint16_t code) {
    // A nonzero code means a failed connect and beeps. The code is stored before the handler runs
    // so the handler can read it through Error.
    if (code != 0 && Beeper) Beeper();
    error_ = code;
    if (OnSessionConnected) OnSessionConnected(this);
}

void TTnEmulVT::CnxSessionClosed(std::uint16_t code) {
    HideCaret();
    error_ = code;
    if (OnSessionClosed) OnSessionClosed(this);
}

// --- selection and links --------------------------------------------------------------------

void TTnEmulVT::InvalidateShapes(const TRect& r) {
    // Each selection shape is invalidated shifted down by the internal leading, the offset the
    // text is drawn at.
    if (r.Top == -1) return;
    for (const TRect& s : Geo().SelectionShapes(r, SelectionMode(), Cols())) {
        QRect q(QPoint(s.Left, s.Top + InternalLeading()), QPoint(s.Right, s.Bottom + InternalLeading()));
        update(q);
    }
}

void TTnEmulVT::ClearSelection() {
    // A drag in progress holds the mouse; the grab is released first.
    if (captured_) {
        captured_ = false;
        releaseMouse();
    }
    // Nothing is redrawn when there was no selection.
    if (selection_.Top != -1 || dragRect_.Top != -1) {
        dragRect_.Top = -1;
        selection_.Top = -1;
        UpdateScreen();
        update();
        repaint();
    }
}

void TTnEmulVT::SetLinkRect(const TRect& r) {
    // An unchanged rectangle costs no repaint. Otherwise the old area and then the new one are
    // invalidated, each extended down by the internal leading.
    if (r == linkRect_) return;
    if (linkRect_.Top != -1) {
        update(QRect(QPoint(linkRect_.Left, linkRect_.Top), QPoint(linkRect_.Right, linkRect_.Bottom + InternalLeading())));
        linkRect_ = kNoRect;
    }
    if (r.Top != -1) {
        linkRect_ = r;
        update(QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom + InternalLeading())));
    }
}

// Converts cells to pixels and invalidates a 2-pixel strip at the bottom edge, 2 wider than the
// span. With Left 10, Right 50 and Bottom 100 the strip is QRect(10, 100, 42, 2).
void TTnEmulVT::SetHoverLine(const TRect& cells) {
    TRect px = kNoRect;
    if (cells.Top != -1)
        px = TRect{Geo().ColXAt(cells.Left) + Geo().MarginLeft, Geo().RowYAt(cells.Top) + Geo().MarginTop,
                   Geo().ColXAt(cells.Right) + Geo().MarginLeft, Geo().RowYAt(cells.Bottom) + Geo().MarginTop};
    if (px == hoverLine_) return;
    if (hoverLine_.Top != -1) update(QRect(hoverLine_.Left, hoverLine_.Bottom, hoverLine_.Right - hoverLine_.Left + 2, 2));
    hoverLine_ = kNoRect;
    if (px.Top != -1) {
        hoverLine_ = px;
        update(QRect(px.Left, px.Bottom, px.Right - px.Left + 2, 2));
    }
}

TLinkHit TTnEmulVT::FindLinkAt(int viewRow, int col) const {
    // Rows from -BackRows up to Rows-1 exist, the negative ones being scroll-back; anything else
    // yields an empty hit whose IsLink is false.
    int row = viewRow + TopLine();
    if (row >= Rows() || row < -BackRows()) return {};
    const TLine& line = Screen.LineAt(row);
    return FindLinkInLine(line.Text, Cols(), col);
}

TRect TTnEmulVT::LinkPixels(int viewRow, int start, int end) const {
    // The span runs from the left edge of the start column to the left edge of the end column, and
    // from the top of the row to the top of the next row.
    return TRect{Geo().ColXAt(start) + Geo().MarginLeft, Geo().RowYAt(viewRow) + Geo().MarginTop,
                 Geo().ColXAt(end) + Geo().MarginLeft, Geo().RowYAt(viewRow + 1) + Geo().MarginTop};
}

std::pair<std::string, TRect> TTnEmulVT::LinkUnder(QPoint pos) const {
    const TRect text = GetTextRect();
    // A point outside the text area has no link.
    if (pos.x() < text.Left || pos.x() > text.Right || pos.y() < text.Top || pos.y() > text.Bottom) return {{}, kNoRect};
    const int viewRow = PixelToRow(pos.y());
    const TLinkHit hit = FindLinkAt(viewRow, PixelToCol(pos.x()));
    if (!hit.IsLink) return {{}, kNoRect};
    const TLine& line = Screen.LineAt(viewRow + TopLine());
    std::string link;
    // Copies the hit's bytes, cut off at the line's cell count.
    for (int c = hit.Start; c < hit.End && c < TLine::Cells; ++c) link += static_cast<char>(line.Text[c]);
    return {link, LinkPixels(viewRow, hit.Start, hit.End)};
}

// OnLinkMoveOut fires only when a link was actually marked.
void TTnEmulVT::DropPointerMarks() {
    const bool overLink = linkRect_.Top != -1;
    SetLinkRect(kNoRect);
    SetHoverLine(kNoRect);
    if (overLink && OnLinkMoveOut) OnLinkMoveOut(this);
}

QPoint TTnEmulVT::InText(QPoint pos) const {
    const TRect text = GetTextRect();
    return QPoint(std::clamp(pos.x(), text.Left, text.Right), std::clamp(pos.y(), text.Top, text.Bottom));
}

// --- mouse -------------------------------------------------------------------------------------

namespace {
// Any other button, an extra button for instance, is reported as Left.
TMouseButton ReportButton(Qt::MouseButton b) {
    if (b == Qt::MiddleButton) return TMouseButton::Middle;
    if (b == Qt::RightButton) return TMouseButton::Right;
    return TMouseButton::Left;
}
}  // namespace

// OnMouseDown fires even when disconnected. In host mouse mode the press is reported to the host
// unless Shift is held, and Shift gives local selection. Right presses start no selection.
void TTnEmulVT::mousePressEvent(QMouseEvent* e) {
    TEmulVT::mousePressEvent(e);
    const QPoint pos = e->position().toPoint();
    if (OnMouseDown) OnMouseDown(this, e->button(), e->modifiers(), pos.x(), pos.y());
    if (!IsConnected()) return;
    const auto mods = e->modifiers();
    if (Screen.MouseMode() && !(mods & Qt::ShiftModifier)) {
        SendStr(MouseReport(true, ReportButton(e->button()), mods & Qt::AltModifier, mods & Qt::ControlModifier,
                            PixelToCol(pos.x()), PixelToRow(pos.y())));
        return;
    }
    if (e->button() == Qt::RightButton) return;
    buttonDown_ = true;
    selectionMade_ = false;
    // A selection starts where the button went down, however far the first movement goes.
    const QPoint at = InText(pos);
    // The anchor is snapped to the top-left of the cell under the clamped press point.
    anchorY_ = RowTopAt(at.y());
    anchorX_ = ColLeftAt(at.x());
    // A left press clears the old selection, so a plain click deselects.
    if (e->button() == Qt::LeftButton && (selection_.Top != -1 || dragRect_.Top != -1)) {
        dragRect_.Top = -1;
        selection_.Top = -1;
        update();
    }
    if (e->button() == Qt::LeftButton) blockDrag_ = mods.testFlag(Qt::AltModifier);
}

// OnMouseMove fires even when disconnected. Links are marked only while no drag is captured. The
// first move with the button down captures the drag and drops the pointer marks, and from then on
// the selection follows the pointer.
void TTnEmulVT::mouseMoveEvent(QMouseEvent* e) {
    TEmulVT::mouseMoveEvent(e);
    QPoint pos = e->position().toPoint();
    if (OnMouseMove) OnMouseMove(this, e->button(), e->modifiers(), pos.x(), pos.y());
    if (!IsConnected()) return;
    // No buttons held while a press is remembered means the release was lost.
    if (buttonDown_ && e->buttons() == Qt::NoButton) {
        // The release went elsewhere (a box opened during the drag): the drag is over and
        // a move without a button selects nothing. What it had selected stays.
        buttonDown_ = false;
        captured_ = false;
        selectionMade_ = false;
    }
    const TRect text = GetTextRect();
    if (buttonDown_ || captured_) pos = InText(pos);  // the pointer is held to the text while dragging
    if (pos.x() < text.Left || pos.x() > text.Right || pos.y() < text.Top || pos.y() > text.Bottom) return;
    const int viewRow = PixelToRow(pos.y());
    if (ParseURL() && !captured_) {
        TLinkHit hit = FindLinkAt(viewRow, PixelToCol(pos.x()));
        if (hit.IsLink) {
            SetLinkRect(LinkPixels(viewRow, hit.Start, hit.End));
            if (OnLinkMoveIn) OnLinkMoveIn(this);
        } else if (linkRect_.Top != -1) {
            SetLinkRect(kNoRect);
            if (OnLinkMoveOut) OnLinkMoveOut(this);
        }
    }
    if (!buttonDown_) return;
    DropPointerMarks();
    captured_ = true;
    // Rows past the screen's last row do not move the selection.
    if (viewRow >= Rows()) return;
    TRect r = Geo().EncodeSelection(anchorX_, anchorY_, pos.x(), pos.y());
    if (r == dragRect_) return;
    InvalidateShapes(dragRect_);
    InvalidateShapes(r);
    dragRect_ = r;
    selection_ = r;
    selectionMade_ = true;
}

// A release is reported to the host only when no local drag was captured. After a drag, a
// selection smaller than one cell in either extent is discarded, unless it is a line-mode
// selection spanning rows.
void TTnEmulVT::mouseReleaseEvent(QMouseEvent* e) {
    TEmulVT::mouseReleaseEvent(e);
    const QPoint pos = e->position().toPoint();
    if (OnMouseUp) OnMouseUp(this, e->button(), e->modifiers(), pos.x(), pos.y());
    if (!IsConnected()) return;
    const auto mods = e->modifiers();
    if (Screen.MouseMode() && !captured_ && !(mods & Qt::ShiftModifier)) {
        SendStr(MouseReport(false, ReportButton(e->button()), mods & Qt::AltModifier, mods & Qt::ControlModifier,
                            PixelToCol(pos.x()), PixelToRow(pos.y())));
        return;
    }
    if (e->button() == Qt::RightButton) return;
    buttonDown_ = false;
    captured_ = false;
    if (selectionMade_) {
        selectionMade_ = false;
        // Extents are compared whatever the drag's direction; a line-mode selection over
        // several rows is kept however narrow.
        TRect s = dragRect_;
        const int w = std::abs(s.Right - s.Left), h = std::abs(s.Bottom - s.Top);
        // The column and row of the top-left corner give the cell sizes that the extents are
        // compared against.
        const int col = PixelToCol(std::min(s.Left, s.Right)), row = PixelToRow(std::min(s.Top, s.Bottom));
        // An upward drag's Bottom is the top edge of the row above the pointer's.
        const bool up = s.Bottom < s.Top;
        // Compares the rows at the drag's two vertical ends. For a downward drag, Bottom-1 keeps
        // an end exactly on a row boundary in the row above. For an upward drag, adding one row
        // height moves Bottom back into the pointer's row.
        const bool multiRow =
            PixelToRow(up ? s.Bottom + GetRowHeight(0) : s.Top) != PixelToRow(up ? s.Top : s.Bottom - 1);
        bool tooSmall = SelectionMode() == smLine && multiRow ? false : (w < GetColWidth(col) || h < GetRowHeight(row));
        if (tooSmall) {
            InvalidateShapes(dragRect_);
            dragRect_.Top = -1;
            selection_.Top = -1;
        } else {
            selection_ = dragRect_;
            InvalidateShapes(selection_);
        }
        return;
    }
    // A click without a drag drops any selection.
    if (selection_.Top != -1) {
        InvalidateShapes(selection_);
        selection_.Top = -1;
        dragRect_.Top = -1;
    }
    // Only a marked link that is still the one under the pointer opens: never text that
    // came there since (the view scrolled, the host wrote).
    if (ParseURL() && OnLinkClick && linkRect_.Top > 0) {
        const auto [link, rect] = LinkUnder(pos);
        if (!link.empty() && rect == linkRect_) OnLinkClick(this, link);
    }
}

void TTnEmulVT::enterEvent(QEnterEvent* e) {
    // Entering or leaving the control forgets any link or hover mark left from before.
    DropPointerMarks();
    TEmulVT::enterEvent(e);
}

void TTnEmulVT::leaveEvent(QEvent* e) {
    DropPointerMarks();
    if (OnMouseLeave) OnMouseLeave(this);
    TEmulVT::leaveEvent(e);
}

}  // namespace norva
