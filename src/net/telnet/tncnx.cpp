// Connection layer: TTnCnx, a tab's link: connect/close, telnet over the socket, delivery, ZModem hand-off.
#include "net/telnet/tncnx.h"

#include <QPointer>
#include <QTimer>

#include <cstring>

namespace norva {

using namespace telnet;

TTnCnx::TTnCnx(QObject* parent) : QObject(parent) {
    socket_ = new TSSHWSocket(this);
    socket_->OnSessionConnected = [this](TCustomWSocket*, uint16_t e) { SocketSessionConnected(e); };
    socket_->OnSessionClosed = [this](TCustomWSocket*, uint16_t e) { SocketSessionClosed(e); };
    socket_->OnDataAvailable = [this](TCustomWSocket*, uint16_t) { SocketDataAvailable(); };
    socket_->TermType = parser_.Settings.TermType;

    parser_.Send = [this](std::string_view b) { SendRaw(b); };
    parser_.OnNawsRequested = [this] { SetWindowSize(WindowSize()); };

    cancelWait_ = new QTimer(this);
    cancelWait_->setSingleShot(true);
    connect(cancelWait_, &QTimer::timeout, this, [this] { filter_.Stop(); });
    filter_.CreateEngine = [this]() -> std::unique_ptr<TZModemEngine> {
        return engineFactory_ ? engineFactory_(*this) : nullptr;
    };
    filter_.OnRZBegin = [this] { Fire(OnRZBegin); };
    filter_.OnRZEnd = [this] { Fire(OnRZEnd); };
    filter_.OnSZBegin = [this] { Fire(OnSZBegin); };
    filter_.OnSZEnd = [this] { Fire(OnSZEnd); };
    filter_.OnCancelWait = [this](bool on) {
        if (on) {
            cancelWait_->start(cancelWaitMs_);
            cancelWaitClock_.start();
        } else {
            cancelWait_->stop();
        }
    };
}

TTnCnx::~TTnCnx() {
    if (socket_) {
        socket_->OnSessionConnected = nullptr;
        socket_->OnSessionClosed = nullptr;
        socket_->OnDataAvailable = nullptr;
        delete socket_;
        socket_ = nullptr;
    }
    filter_.OnCancelWait = nullptr;
}

void TTnCnx::SetTermType(const std::string& value) {
    parser_.Settings.TermType = value;
    if (socket_) socket_->TermType = value;
}

bool TTnCnx::GetIsSSH() const { return socket_ && socket_->SSHEnabled(); }

void TTnCnx::SetIsSSH(bool value) {
    if (socket_) socket_->SetSSH(value);
}

void TTnCnx::SetSSHCredentials(const std::string& user, const std::string& password) {
    if (socket_) socket_->SetCredentials(user, password);
}

void TTnCnx::SetAddress(const std::string& host, const std::string& port) {
    host_ = host;
    port_ = port;
}

void TTnCnx::Connect() {
    if (!socket_) return;
    if (socket_->State() != wsClosed) socket_->Close();
    // A new link starts with a clean parser and an idle filter.
    parser_.Reset();
    EndTransferWithLink();
    filter_.Stop();
    socket_->Proto = "tcp";
    socket_->Port = port_;
    socket_->Addr = host_;
    socket_->Connect();
}

void TTnCnx::Close() {
    if (socket_) socket_->Close();
}

bool TTnCnx::IsConnected() const { return socket_ && socket_->State() == wsConnected; }

TSocketState TTnCnx::GetSocketState() const { return socket_ ? socket_->State() : wsInvalidState; }

int TTnCnx::SendRaw(std::string_view bytes) {
    if (!socket_) return -1;
    return socket_->Send(bytes.data(), static_cast<int>(bytes.size()));
}

int TTnCnx::Send(const void* data, int len) {
    if (!socket_) return -1;
    const char* p = static_cast<const char*>(data);
    if (GetIsSSH() || len <= 0 || !std::memchr(p, IAC, len)) return socket_->Send(p, len);
    std::string s;
    s.reserve(len + 16);
    for (int i = 0; i < len; ++i) {
        s += p[i];
        if (uint8_t(p[i]) == IAC) s += char(IAC);
    }
    int r = socket_->Send(s.data(), static_cast<int>(s.size()));
    return r < 0 ? r : len;
}

void TTnCnx::SetWindowSize(TWindowSize size) {
    parser_.Settings.Cols = size.Cols;
    parser_.Settings.Rows = size.Rows;
    if (!socket_) return;
    if (GetIsSSH()) {
        socket_->SetTermSize(size.Cols, size.Rows);
        return;
    }
    if (DoNaws() && IsConnected()) {
        const char will[3] = {char(IAC), char(WILL), char(OPT_NAWS)};
        SendRaw(std::string_view(will, 3));
        SendRaw(TTelnetParser::NawsSubOption(size.Cols, size.Rows));
    }
}

void TTnCnx::SocketSessionConnected(uint16_t error) {
    if (OnSessionConnected) OnSessionConnected(this, error);
}

void TTnCnx::SocketSessionClosed(uint16_t error) {
    QPointer<TTnCnx> self(this);
    if (socket_ && socket_->State() != wsClosed) socket_->Close();
    if (!self) return;
    EndTransferWithLink();
    if (OnSessionClosed) OnSessionClosed(this, error);
}

void TTnCnx::EndTransferWithLink() {
    // A transfer cannot outlive its link: it fails now, not after its time-out, and a
    // failed download's wait for the sender's cancel bytes ends (they will not come).
    TZModemFilterState s = filter_.State();
    if ((s == fsReceiving || s == fsSending) && filter_.Engine()) filter_.Engine()->LinkLost();
    if (s == fsReceiving || s == fsSending || s == fsWaitCancel) filter_.Stop();
}

void TTnCnx::SocketDataAvailable() {
    if (!socket_) return;
    // One byte more than a read, for the NUL that ends each delivery.
    char chunk[ChunkSize + 1];
    int n = socket_->Receive(chunk, ChunkSize);
    // A host that keeps sending long after a failed transfer gets the terminal back.
    if (filter_.State() == fsWaitCancel && cancelWaitClock_.isValid() &&
        cancelWaitClock_.elapsed() >= kCancelWaitLimitMs)
        filter_.Stop();
    if (zmodemEnabled_ && filter_.Filter(chunk, n, downloadPath_, !GetIsSSH() && !parser_.MidCommand())) {
        // The sender is still sending: the quiet time starts again.
        if (filter_.State() == fsWaitCancel && n > 0) cancelWait_->start(cancelWaitMs_);
        return;
    }
    // Nothing read, or a failed read: the socket reports a close or an error itself.
    if (n <= 0) return;
    // Parsed in place: the data is never longer than the bytes it came in.
    if (!GetIsSSH()) n = static_cast<int>(parser_.Feed(chunk, n, chunk));
    if (zmodemEnabled_) filter_.TrimAfter(chunk, n);
    QPointer<TTnCnx> self(this);
    Deliver(chunk, n);
    // A transfer's end is told once all of the chunk is on the screen.
    if (self) filter_.FireEnd();
}

void TTnCnx::Deliver(char* block, int n) {
    // The consumer gets this read's own NUL-terminated block, valid during the call.
    if (n <= 0 || !OnDataAvailable) return;
    block[n] = '\0';
    OnDataAvailable(this, block, n);
}

}  // namespace norva
