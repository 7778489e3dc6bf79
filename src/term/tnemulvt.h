// Telnet terminal: the terminal control bound to one TTnCnx — chunk feeding, Big5 input pairing, selection, links, mouse reports.
//
// Received chunks are fed byte by byte (two bytes of 0x80 or more as one pair) and painted
// through the dirty rectangle; a short chunk that starts with a Big5 byte, and the first
// echoed pair after the user typed one, are painted at once. Typed Big5 lead bytes are held
// until their trail byte comes; composed text is sent a whole pair at a time. The selection
// is kept in the pixel encoding of geometry.h.
#pragma once

#include <functional>
#include <string>

#include "net/telnet/tncnx.h"
#include "term/emulvt.h"
#include "term/tncore.h"

namespace norva {

class TTnEmulVT : public TEmulVT {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TTnEmulVT* sender)>;
    using TTnEmulVTDataAvailable = std::function<void(TTnEmulVT* sender, char* buffer, int& len)>;
    using TLinkClickEvent = std::function<void(TTnEmulVT* sender, const std::string& link)>;
    using TMouseEvent = std::function<void(TTnEmulVT* sender, Qt::MouseButton button, Qt::KeyboardModifiers mods,
                                           int x, int y)>;

    explicit TTnEmulVT(QWidget* parent = nullptr);
    ~TTnEmulVT() override;

    // The owned connection; the session configures it before connecting.
    TTnCnx* TelnetCnx() const { return telnetCnx_; }
    // The error code of the last connect or close notification.
    std::uint16_t Error() const { return error_; }
    // Where Connect connects: a host and a port or service name ("telnet" at first).
    const std::string& HostName() const { return hostName_; }
    const std::string& Port() const { return port_; }
    void SetAddress(std::string host, std::string port);

    TNotifyEvent OnSessionClosed, OnSessionConnected, OnLinkMoveIn, OnLinkMoveOut, OnMouseLeave;
    TTnEmulVTDataAvailable OnDataAvailable, AfterDataAvailable;
    TLinkClickEvent OnLinkClick;
    TMouseEvent OnMouseDown, OnMouseMove, OnMouseUp;

    // A button is down over the text (a drag selection may follow).
    bool ButtonDown() const { return buttonDown_; }
    // The Big5 input state: nothing pending (1), a pair just sent whose echo shows at
    // once (0), or a typed lead byte held for its trail (HeldLead).
    enum class TLeadState : std::uint8_t { PairSent = 0, None = 1, LeadHeld = 2 };
    bool NoLeadHeld() const { return leadState_ != TLeadState::LeadHeld; }

    // The information beep (a failed connect); QApplication::beep unless replaced.
    std::function<void()> Beeper;
    // Told of every immediate repaint (the echo rules), before it happens.
    std::function<void()> OnImmediateRepaint;
    // The connection seam: whether it is up, and raw sending. Default: TelnetCnx.
    std::function<bool()> ConnectedProbe;
    std::function<int(const char* data, int len)> RawSend;

    void Connect();
    void Disconnect();
    int SendStr(std::string_view s);
    // Text the user types in one piece (a paste, the input window's send): the view
    // returns to the live screen, then the text goes as SendStr sends it.
    int SendTyped(std::string_view s);
    bool IsConnected() const;
    void ClearSelection();
    void SetLinkRect(const TRect& r);
    // r in cells: left column, top row, right column, bottom row; Top -1 removes it.
    void SetHoverLine(const TRect& cells);
    TLinkHit FindLinkAt(int viewRow, int col) const;

    void SendKeyBuffer(const char* buffer, int len) override;
    void KeyPress(std::uint8_t key) override;
    // Sends composed text: each Big5 pair in one send, marking "a pair was just sent".
    void TypeText(const std::string& bytes) override;

    // A notice of the host's own (the SSH server's banner before the login, UTF-8) as
    // the terminal shows it: bytes of code page cp that only print. Control characters
    // (escapes among them) are dropped, so the host cannot drive the terminal with it;
    // lines end CR LF, the last one too; what the code page lacks shows as "?".
    static std::string PrintableText(std::string_view utf8, CodePage cp);
    // Writes such a notice on the screen.
    void ShowHostText(std::string_view utf8);

    // The connection's events (public so a test can drive them).
    void CnxDataAvailable(char* buffer, int len);
    void CnxSessionConnected(std::uint16_t code);
    void CnxSessionClosed(std::uint16_t code);

protected:
    virtual void DoDataAvailable(char* buffer, int& len);
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void DropPointerMarks() override;

private:
    static void ReportDroppedChunk(int len, int from, const char* why);
    void ImmediateRepaint();
    // Typing shows the live screen: a view scrolled back returns to it.
    void ReturnToLiveScreen();
    int Send(const char* data, int len);
    void InvalidateShapes(const TRect& r);
    TRect LinkPixels(int viewRow, int start, int end) const;
    // The link under a point of the text, as shown: its bytes and its rectangle; empty
    // text and no rectangle when there is none.
    std::pair<std::string, TRect> LinkUnder(QPoint pos) const;
    // A press or move, held to the text while the drag is captured.
    QPoint InText(QPoint pos) const;

    TTnCnx* telnetCnx_ = nullptr;  // owned
    std::uint16_t error_ = 0;
    std::string hostName_;
    std::string port_ = "telnet";
    bool buttonDown_ = false;
    int anchorX_ = 0, anchorY_ = 0;
    bool selectionMade_ = false;
    TRect dragRect_ = kNoRect;
    TLeadState leadState_ = TLeadState::None;
    std::uint8_t heldLead_ = 0;
};

}  // namespace norva
