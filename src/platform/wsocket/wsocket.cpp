// Platform layer: the asynchronous TCP client socket over QTcpSocket and QHostInfo.
#include "platform/wsocket/wsocket.h"

#include "platform/owntexts.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QMetaObject>
#include <QHostInfo>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <unistd.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cctype>
#include <charconv>
#include <cstdio>

namespace norva {

namespace {
// Function-local static, so the sink exists on first use; ReportHandlerError reads it only inside
// the lambda it queues to the application object.
std::function<void(const std::string&)>& HandlerErrorSink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}
}  // namespace

// Replaces any earlier sink. An empty function makes later reports fall back to stderr.
void SetHandlerErrorSink(std::function<void(const std::string& text)> sink) { HandlerErrorSink() = std::move(sink); }

// With an application object the text is never handled synchronously: it is queued and reaches the
// sink, or stderr, on a later event-loop pass, so an error reported inside a callback cannot
// re-enter its caller. Without one it goes to stderr at once.
void ReportHandlerError(const std::string& text) {
    QObject* app = QCoreApplication::instance();
    if (!app) {
        std::fprintf(stderr, "%s\n", text.c_str());
        return;
    }
    // The text is captured by value because the call returns before the lambda runs. The sink is
    // looked up when the lambda runs, not when it is queued, so a sink set in between still
    // receives it.
    QMetaObject::invokeMethod(app, [text] {
        if (const auto& sink = HandlerErrorSink())
            sink(text);
        else
            std::fprintf(stderr, "%s\n", text.c_str());
    }, Qt::QueuedConnection);
}

// Turns a code kept by the socket (lastError_, or the error argument of a callback) into text. Any
// unlisted code falls to the default, e.g. 12345 gives "Error #12345".
std::string WSocketErrorDesc(int code) {
    switch (code) {
    case 0: return "No Error";
    case WSAEINTR: return "Interrupted system call";
    case WSAEACCES: return "Permission denied";
    case WSAEINVAL: return "Invalid argument";
    case WSAEWOULDBLOCK: return "Operation would block";
    case WSAEMSGSIZE: return "Message too long";
    case WSAEOPNOTSUPP: return "Operation not supported on socket";
    case WSAEADDRINUSE: return "Address already in use";
    case WSAEADDRNOTAVAIL: return "Address not available";
    case WSAENETUNREACH: return "Network is unreachable";
    case WSAECONNABORTED: return "Software caused connection abort";
    case WSAECONNRESET: return "Connection reset by peer";
    case WSAENOBUFS: return "No buffer space available";
    case WSAENOTCONN: return "Socket is not connected";
    case WSAETIMEDOUT: return "Connection timed out";
    case WSAECONNREFUSED: return "Connection refused";
    case WSAEHOSTUNREACH: return "No route to host";
    case WSAHOST_NOT_FOUND: return "Host not found";
    case WSATRY_AGAIN: return "Non-authoritative host not found";
    case WSANO_RECOVERY: return "Non-recoverable error";
    case WSANO_DATA: return "Valid name, no data record of requested type";
    case 20001: return "too much data availaible";
    case 20002: return "socks version error";
    case 20003: return "authentification method not acceptable";
    case 20004: return "general SOCKS server failure";
    case 20005: return "connection not allowed by ruleset";
    case 20006: return "network unreachable";
    case 20007: return "host unreachable";
    case 20008: return "connection refused";
    case 20009: return "time to live expired";
    case 20010: return "command not supported";
    case 20011: return "address type not supported";
    case 20012: return "unassigned error";
    case 20015: return "socks authentication failed";
    case 20016: return "request rejected or failed";
    case 20017: return "socks host name could not be resolved";
    default: return "Error #" + std::to_string(code);
    }
}

// Accepts a decimal port or a service name, after trimming surrounding whitespace. out is written
// only on success.
bool ResolvePort(const std::string& port, const std::string& proto, uint16_t& out,
                 std::string* error) {
    std::string p = port;
    while (!p.empty() && std::isspace(static_cast<unsigned char>(p.back()))) p.pop_back();
    while (!p.empty() && std::isspace(static_cast<unsigned char>(p.front()))) p.erase(0, 1);
    // A leading digit commits to the numeric path, which never falls back to a name lookup: "80x"
    // fails because from_chars stops early, and "70000" fails the range check. Trace: " 8080 "
    // trims to "8080", all four characters parse, and 8080 <= 65535 gives out = 8080.
    if (!p.empty() && std::isdigit(static_cast<unsigned char>(p[0]))) {
        unsigned v = 0;
        auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), v);
        if (ec == std::errc() && end == p.data() + p.size() && v <= 65535) {
            out = static_cast<uint16_t>(v);
            return true;
        }
    } else if (!p.empty()) {
        // getservbyname keeps the port in network byte order, hence ntohs. proto is passed exactly
        // as the caller gave it.
        if (servent* s = getservbyname(p.c_str(), proto.c_str())) {
            out = ntohs(static_cast<uint16_t>(s->s_port));
            return true;
        }
        // A small table for machines without a services file.
        static const struct { const char* name; uint16_t port; } known[] = {
            {"telnet", 23}, {"ssh", 22}, {"socks", 1080}, {"http", 80}};
        // Consulted only when the services database has no entry. The match is exact and
        // case-sensitive, so "SSH" does not find 22 here.
        for (const auto& k : known)
            if (p == k.name) {
                out = k.port;
                return true;
            }
    }
    // Empty or all-whitespace input also ends here. The message carries the caller's untrimmed
    // text.
    if (error) *error = FillOwnText(owntext::PortNotUsable, {port});
    return false;
}

namespace {

// A clean remote close maps to 0, which the callers read as "no error"; OnTcpError may then turn
// it into a reset. Any error not listed becomes WSAECONNABORTED.
uint16_t MapSocketError(QAbstractSocket::SocketError e) {
    switch (e) {
    case QAbstractSocket::ConnectionRefusedError: return WSAECONNREFUSED;
    case QAbstractSocket::RemoteHostClosedError: return 0;
    case QAbstractSocket::HostNotFoundError: return WSAHOST_NOT_FOUND;
    case QAbstractSocket::SocketAccessError: return WSAEACCES;
    case QAbstractSocket::SocketResourceError: return WSAENOBUFS;
    case QAbstractSocket::SocketTimeoutError: return WSAETIMEDOUT;
    case QAbstractSocket::DatagramTooLargeError: return WSAEMSGSIZE;
    case QAbstractSocket::NetworkError: return WSAENETUNREACH;
    case QAbstractSocket::AddressInUseError: return WSAEADDRINUSE;
    case QAbstractSocket::SocketAddressNotAvailableError: return WSAEADDRNOTAVAIL;
    case QAbstractSocket::UnsupportedSocketOperationError: return WSAEOPNOTSUPP;
    case QAbstractSocket::OperationError: return WSAEINVAL;
    default: return WSAECONNABORTED;
    }
}

}  // namespace

// The socket is made at construction, so sock_ is set for the object's whole life; ShutLink may
// swap in a fresh one.
TCustomWSocket::TCustomWSocket(QObject* parent) : QObject(parent) { sock_ = MakeSocket(); }

// Each new socket bypasses any application proxy and wires its signals back to this object.
// readyRead only queues a data step and does not serve it inline.
QTcpSocket* TCustomWSocket::MakeSocket() {
    auto* s = new QTcpSocket(this);
    s->setProxy(QNetworkProxy::NoProxy);
    // A new socket has no read-buffer limit set, so the paused flag must say unpaused to match it.
    readPaused_ = false;
    connect(s, &QTcpSocket::connected, this, [this] { OnTcpConnected(); });
    connect(s, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) { OnTcpError(); });
    connect(s, &QTcpSocket::disconnected, this, [this] { OnTcpDisconnected(); });
    connect(s, &QTcpSocket::readyRead, this, [this] { QueueDataSteps(); });
    connect(s, &QTcpSocket::bytesWritten, this, [this](qint64) { OnBytesWritten(); });
    return s;
}

// The callbacks are cleared first so nothing below reaches the owner. Bumping lookupSerial_ makes
// a late lookup result be ignored. closing_ makes OnTcpError and OnTcpDisconnected return early
// during the abort, and the signals are cut before it.
TCustomWSocket::~TCustomWSocket() {
    OnSessionConnected = nullptr;
    OnSessionClosed = nullptr;
    OnDataAvailable = nullptr;
    OnDnsLookupDone = nullptr;
    ++lookupSerial_;
    if (lookupId_) QHostInfo::abortHostLookup(lookupId_);
    closing_ = true;
    ReleaseWatch();
    sock_->disconnect(this);
    sock_->abort();
}

// watchFd_ is this object's duplicate of Qt's descriptor, used only to read the TCP state; -1
// means none.
void TCustomWSocket::ReleaseWatch() {
    if (watchFd_ >= 0) ::close(watchFd_);
    watchFd_ = -1;
}

// Reads the kernel's state through the duplicate descriptor, which stays open until ReleaseWatch.
// With no duplicate, or when getsockopt fails, it reports no reset.
bool TCustomWSocket::PeerReset() const {
    // After a reset the link is CLOSED at once; after the peer's FIN it waits in
    // CLOSE_WAIT for our side to close.
    if (watchFd_ < 0) return false;
    tcp_info info{};
    socklen_t len = sizeof info;
    if (::getsockopt(watchFd_, IPPROTO_TCP, TCP_INFO, &info, &len) != 0) return false;
    return info.tcpi_state == TCP_CLOSE;
}

// Runs one owner callback. If it throws, the link is aborted (only while this object still exists)
// and the error is reported asynchronously; a failure inside Abort is reported before the
// callback's own error. A non-standard exception is reported with a fixed text.
template <class F>
void TCustomWSocket::Guarded(F&& f) {
    QPointer<TCustomWSocket> self(this);
    std::string error;
    try {
        f();
        return;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "連線的事件處理失敗";
    }
    // The callback may have destroyed this object. self is then null and Abort is skipped, but the
    // error is still reported, since ReportHandlerError needs no object.
    if (self) {
        try {
            Abort();
        } catch (const std::exception& e) {
            ReportHandlerError(std::string("關閉連線失敗：") + e.what());
        } catch (...) {
            ReportHandlerError("關閉連線失敗");
        }
    }
    if (!error.empty()) ReportHandlerError(error);
}

// Only "tcp" or "TCP" is accepted, so mixed case such as "Tcp" fails. Failures go through
// RaiseException, which calls OnError or throws, and nothing is connected.
void TCustomWSocket::Connect() {
    if (Proto != "tcp" && Proto != "TCP") {
        RaiseException(FillOwnText(owntext::ProtocolNotSupported, {Proto}));
        return;
    }
    uint16_t port = 0;
    std::string err;
    if (!ResolvePort(Port, Proto, port, &err)) {
        RaiseException(err);
        return;
    }
    ConnectTo(Addr, port);
}

void TCustomWSocket::Listen() { RaiseException("Listening is not supported"); }

// A previous link is aborted with closing_ set, so any signals it emits during the abort are
// ignored and the owner hears no close for it. The codes are reset, and a leftover pause is lifted
// because it would otherwise cap this socket's read buffer.
void TCustomWSocket::ConnectTo(const std::string& host, uint16_t port) {
    ReleaseWatch();
    if (sock_->state() != QAbstractSocket::UnconnectedState) {
        closing_ = true;
        sock_->abort();
        closing_ = false;
    }
    lastError_ = 0;
    closeCode_ = 0;
    tcpUp_ = false;
    if (readPaused_) SetReadPaused(false);
    state_ = wsConnecting;
    sock_->connectToHost(QString::fromStdString(host), port);
}

// The descriptor is duplicated (close-on-exec) right after connecting so PeerReset can read the
// TCP state later. ApplyOptions runs now because options set before the connect had no descriptor
// to act on.
void TCustomWSocket::OnTcpConnected() {
    tcpUp_ = true;
    state_ = wsConnected;
    ReleaseWatch();
    if (sock_->socketDescriptor() >= 0)
        watchFd_ = ::fcntl(static_cast<int>(sock_->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    ApplyOptions();
    Guarded([&] { TriggerSessionConnected(0); });
}

// A failure before the connect completes reaches the owner as OnSessionConnected with a nonzero
// code (a mapped 0 becomes WSAECONNABORTED). A close with the same code follows, unless the
// handler has already closed or destroyed the object. After the connect, errors only record their
// code.
void TCustomWSocket::OnTcpError() {
    if (closing_) return;
    uint16_t code = MapSocketError(sock_->error());
    if (!tcpUp_) {
        if (state_ == wsClosed) return;
        // The connect failed: the owner hears it, then the close.
        lastError_ = code ? code : WSAECONNABORTED;
        QPointer<TCustomWSocket> self(this);
        Guarded([&] { TriggerSessionConnected(static_cast<uint16_t>(lastError_)); });
        if (self && state_ != wsClosed) InternalClose(static_cast<uint16_t>(lastError_), true);
        return;
    }
    // A remote close, which maps to 0, becomes WSAECONNRESET when the kernel shows the link CLOSED
    // rather than waiting in CLOSE_WAIT.
    if (code == 0 && PeerReset()) code = WSAECONNRESET;
    if (code != 0) {
        lastError_ = code;
        closeCode_ = code;
    }
    // The close itself arrives as disconnected; a socket already down closes here.
    if (sock_->state() == QAbstractSocket::UnconnectedState) OnTcpDisconnected();
}

// Once a close has begun or finished, disconnected only drops the duplicate descriptor.
void TCustomWSocket::OnTcpDisconnected() {
    if (closing_ || state_ == wsClosed) {
        ReleaseWatch();
        return;
    }
    if (closeCode_ == 0 && PeerReset()) lastError_ = closeCode_ = WSAECONNRESET;
    // Whatever arrived before the close is still served first (nothing more can be
    // queued to the host now, so a paused read goes on).
    QPointer<TCustomWSocket> self(this);
    if (readPaused_) SetReadPaused(false);
    // draining=true skips the write-queue and hold checks, so the remaining bytes are offered to
    // OnDataAvailable before the close.
    if (RawRcvdCount() > 0) RunDataSteps(true);
    if (self && state_ != wsClosed) {
        // closedByPeer_ is set only around this close, and it is cleared afterwards only if the
        // object survived it.
        closedByPeer_ = true;
        InternalClose(closeCode_, true);
        if (self) closedByPeer_ = false;
    }
}

void TCustomWSocket::Close() { CloseWithError(0); }

// Does nothing only when both the session state and the Qt socket are already closed; otherwise it
// makes a graceful close that reports to the owner.
void TCustomWSocket::CloseWithError(uint16_t error) {
    if (state_ == wsClosed && sock_->state() == QAbstractSocket::UnconnectedState) return;
    InternalClose(error, true, true);
}

// A running lookup is cancelled first, which calls OnDnsLookupDone with WSAEINTR; that handler may
// destroy the object, hence the check.
void TCustomWSocket::Abort() {
    QPointer<TCustomWSocket> self(this);
    if (lookupId_) CancelDnsLookup();
    if (!self) return;
    if (state_ != wsClosed || sock_->state() != QAbstractSocket::UnconnectedState)
        InternalClose(WSAECONNABORTED, true);
}

// A graceful close with bytes still queued hands the old socket off to drain them alone, and this
// object gets a fresh socket at once. Every other case aborts, and unsent bytes are discarded.
void TCustomWSocket::ShutLink(bool graceful) {
    // Our copy must not hold the link open once Qt shuts its own.
    ReleaseWatch();
    if (graceful && sock_->state() == QAbstractSocket::ConnectedState) sock_->flush();
    if (!graceful || sock_->state() != QAbstractSocket::ConnectedState || sock_->bytesToWrite() == 0) {
        sock_->abort();
        return;
    }
    // The rest goes out from the event loop on the old link, which is shut and freed
    // when written, on its first error, or at the time limit (a peer that reads nothing).
    QTcpSocket* old = sock_;
    // The old socket's signals are cut from this object, so its late errors or its disconnect
    // never reach the next session.
    old->disconnect(this);
    sock_ = MakeSocket();
    auto drop = [old] {
        old->abort();
        old->deleteLater();
    };
    connect(old, &QTcpSocket::disconnected, old, &QObject::deleteLater);
    connect(old, &QTcpSocket::errorOccurred, old, drop);
    // old is the timer's context, so if old is deleted first the timer does not fire.
    QTimer::singleShot(kDrainLimitMs, old, drop);
    old->disconnectFromHost();
}

// closing_ blocks re-entry while the link is shut, since abort can emit signals synchronously. The
// state is wsClosed before LinkClosed and the owner's callback run, so a handler that calls Close
// finds the socket closed. The owner hears of the close only when report is set and the session
// was open; SetDefaults runs last unless the object was destroyed.
void TCustomWSocket::InternalClose(uint16_t error, bool report, bool graceful) {
    if (closing_) return;
    closing_ = true;
    ShutLink(graceful);
    tcpUp_ = false;
    closeCode_ = 0;
    bool wasOpen = state_ != wsClosed;
    state_ = wsClosed;
    closing_ = false;
    QPointer<TCustomWSocket> alive(this);
    try {
        LinkClosed();
    } catch (const std::exception& e) {
        ReportHandlerError(e.what());
    } catch (...) {
        ReportHandlerError("連線關閉後的處理失敗");
    }
    if (!alive) return;
    if (report && wasOpen) {
        QPointer<TCustomWSocket> self(this);
        Guarded([&] { TriggerSessionClosed(error); });
        if (!self) return;
    }
    SetDefaults();
}

int64_t TCustomWSocket::BytesToWrite() const { return sock_->bytesToWrite(); }

void TCustomWSocket::Flush() {
    if (TcpOpen()) sock_->flush();
}

qintptr TCustomWSocket::SocketDescriptor() const { return sock_->socketDescriptor(); }

bool TCustomWSocket::TcpOpen() const { return sock_->state() == QAbstractSocket::ConnectedState; }

// Returns -1 for a negative length or a socket that is not connected, and 0 for an empty write
// without touching the socket. Otherwise it returns what Qt accepted into its write buffer, not
// what reached the network.
int TCustomWSocket::RawSend(const void* data, int len) {
    if (len < 0 || !TcpOpen()) return -1;
    if (len == 0) return 0;
    qint64 n = sock_->write(static_cast<const char*>(data), len);
    if (n < 0) {
        lastError_ = MapSocketError(sock_->error());
        return -1;
    }
    return static_cast<int>(n);
}

// Returns 0 both for size <= 0 and for nothing waiting, so 0 does not mean closed; -1 comes only
// from a failed read.
int TCustomWSocket::RawReceive(void* buffer, int size) {
    if (size <= 0) return 0;
    if (sock_->bytesAvailable() <= 0) return 0;
    qint64 n = sock_->read(static_cast<char*>(buffer), size);
    if (n < 0) {
        lastError_ = MapSocketError(sock_->error());
        return -1;
    }
    return static_cast<int>(n);
}

// Clamped to fit an int: 3 GiB waiting reads as 2147483647.
int TCustomWSocket::RawRcvdCount() const {
    qint64 n = sock_->bytesAvailable();
    return n > 0x7fffffff ? 0x7fffffff : static_cast<int>(n);
}

// Checks the session state, while RawSend checks only the Qt socket.
int TCustomWSocket::Send(const void* data, int len) {
    if (state_ != wsConnected) return -1;
    return RawSend(data, len);
}

int TCustomWSocket::Receive(void* buffer, int size) { return RawReceive(buffer, size); }

int TCustomWSocket::RcvdCount() { return RawRcvdCount(); }

// False when no handler is set, which ends the RunDataSteps loop.
bool TCustomWSocket::TriggerDataAvailable(uint16_t error) {
    if (!OnDataAvailable) return false;
    OnDataAvailable(this, error);
    return true;
}

void TCustomWSocket::TriggerSessionConnected(uint16_t error) {
    if (OnSessionConnected) OnSessionConnected(this, error);
}

void TCustomWSocket::TriggerSessionClosed(uint16_t error) {
    if (OnSessionClosed) OnSessionClosed(this, error);
}

// dataQueued_ folds many readyRead signals into one pending pass.
void TCustomWSocket::QueueDataSteps() {
    // Served from the event loop rather than inside readyRead, so that a handler that
    // waits for more data in a local event loop still hears of it.
    if (dataQueued_) return;
    dataQueued_ = true;
    QMetaObject::invokeMethod(this, [this] {
        dataQueued_ = false;
        RunDataSteps();
    }, Qt::QueuedConnection);
}

// Reading pauses above WriteQueueLimit and resumes only at or below half of it, and only when
// nothing holds it. With a limit of 1000, it pauses past 1000 and resumes at 500, so it does not
// toggle on every write.
void TCustomWSocket::OnBytesWritten() {
    if (readPaused_ && sock_->bytesToWrite() <= WriteQueueLimit / 2 && !ReadHeld()) {
        SetReadPaused(false);
        QueueDataSteps();
    }
    emit dataSent();
}

void TCustomWSocket::SetReadPaused(bool paused) {
    readPaused_ = paused;
    // While paused Qt stops taking bytes off the network once this much waits, so the
    // host's own window closes; unpaused the buffer has no bound of its own.
    sock_->setReadBufferSize(paused ? kReadBufferSize : 0);
}

// A held read pauses only while connected. When the hold is released, reading stays paused while
// the write queue is above half the limit.
void TCustomWSocket::ReadHoldChanged() {
    if (ReadHeld()) {
        if (!readPaused_ && TcpOpen()) SetReadPaused(true);
        return;
    }
    if (readPaused_) {
        if (sock_->bytesToWrite() > WriteQueueLimit / 2) return;   // OnBytesWritten resumes
        SetReadPaused(false);
    }
    QueueDataSteps();   // what waits is read now
}

// Only a connected socket counts as full, so a closing or closed socket never pauses reading.
bool TCustomWSocket::WriteQueueFull() const {
    return sock_->state() == QAbstractSocket::ConnectedState && sock_->bytesToWrite() > WriteQueueLimit;
}

// Keeps offering data while bytes wait and each call consumes some. Example: 100 bytes wait and
// the handler reads 40, so 60 remain and it loops; if the next call reads none, it stops until the
// next readyRead.
void TCustomWSocket::RunDataSteps(bool draining) {
    QPointer<TCustomWSocket> self(this);
    try {
        while (self && RcvdCount() > 0) {
            if (!draining && (WriteQueueFull() || ReadHeld())) {
                SetReadPaused(true);   // OnBytesWritten or ReadHoldChanged resumes
                break;
            }
            int before = RcvdCount();
            if (!TriggerDataAvailable(0)) break;
            if (!self) return;
            // A step that took nothing would spin: wait for the next notification.
            if (RcvdCount() >= before) break;
        }
    } catch (const std::exception& e) {
        // The link stays open; later bytes call the step again.
        ReportHandlerError(e.what());
    } catch (...) {
        ReportHandlerError("連線收到資料後的處理失敗");
    }
}

// A new lookup drops the previous one silently: its id is aborted and the serial bump makes any
// late result be ignored. Unlike CancelDnsLookup, no done callback fires for the old one.
void TCustomWSocket::DnsLookup(const std::string& host) {
    if (lookupId_) QHostInfo::abortHostLookup(lookupId_);
    DnsResult.clear();
    DnsResultList.clear();
    int serial = ++lookupSerial_;
    // A dotted address needs no lookup but is still reported asynchronously.
    lookupId_ = QHostInfo::lookupHost(QString::fromStdString(host), this,
                                      [this, serial](const QHostInfo& info) {
        // A result from an aborted or superseded lookup carries an old serial and is dropped.
        if (serial != lookupSerial_) return;
        lookupId_ = 0;
        uint16_t code = 0;
        // Host not found gives WSAHOST_NOT_FOUND, any other failure gives WSANO_RECOVERY, and
        // success without addresses gives WSANO_DATA.
        if (info.error() == QHostInfo::HostNotFound) code = WSAHOST_NOT_FOUND;
        else if (info.error() != QHostInfo::NoError) code = WSANO_RECOVERY;
        else if (info.addresses().isEmpty()) code = WSANO_DATA;
        // IPv4 addresses come first, so DnsResult prefers IPv4. The list is not empty here: code 0
        // requires addresses, and the two loops between them take every address.
        if (code == 0) {
            for (const QHostAddress& a : info.addresses())
                if (a.protocol() == QAbstractSocket::IPv4Protocol)
                    DnsResultList.push_back(a.toString().toStdString());
            for (const QHostAddress& a : info.addresses())
                if (a.protocol() != QAbstractSocket::IPv4Protocol)
                    DnsResultList.push_back(a.toString().toStdString());
            DnsResult = DnsResultList.front();
        }
        // Set on success too, to 0.
        lastError_ = code;
        Guarded([&] {
            if (OnDnsLookupDone) OnDnsLookupDone(this, code);
        });
    });
    // -1 marks a running lookup with no id to abort; CancelDnsLookup aborts positive ids only.
    if (lookupId_ == 0) lookupId_ = -1;   // never 0 while running
}

// Fires OnDnsLookupDone with WSAEINTR on every call, even when no lookup was running.
void TCustomWSocket::CancelDnsLookup() {
    if (lookupId_ > 0) QHostInfo::abortHostLookup(lookupId_);
    lookupId_ = 0;
    ++lookupSerial_;
    Guarded([&] {
        if (OnDnsLookupDone) OnDnsLookupDone(this, WSAEINTR);
    });
}

// Each setter stores its value and applies it now if a descriptor exists; otherwise OnTcpConnected
// applies it. A negative stored value is left untouched by ApplyOptions.
void TCustomWSocket::SetSendTimeout(int ms) {
    sendTimeout_ = ms;
    ApplyOptions();
}

void TCustomWSocket::SetReceiveTimeout(int ms) {
    recvTimeout_ = ms;
    ApplyOptions();
}

void TCustomWSocket::SetKeepAlive(bool on) {
    keepAlive_ = on ? 1 : 0;
    ApplyOptions();
}

void TCustomWSocket::SetNoDelay(bool on) {
    noDelay_ = on ? 1 : 0;
    ApplyOptions();
}

void TCustomWSocket::ApplyOptions() {
    qintptr fd = sock_->socketDescriptor();
    if (fd < 0) return;
    // Splits milliseconds into a timeval: 2500 gives 2 s and 500000 µs. The result of setsockopt
    // is not checked.
    auto setTimeout = [fd](int opt, int ms) {
        timeval tv{ms / 1000, (ms % 1000) * 1000};
        ::setsockopt(static_cast<int>(fd), SOL_SOCKET, opt, &tv, sizeof tv);
    };
    if (sendTimeout_ >= 0) setTimeout(SO_SNDTIMEO, sendTimeout_);
    if (recvTimeout_ >= 0) setTimeout(SO_RCVTIMEO, recvTimeout_);
    if (keepAlive_ >= 0) sock_->setSocketOption(QAbstractSocket::KeepAliveOption, keepAlive_);
    if (noDelay_ >= 0) sock_->setSocketOption(QAbstractSocket::LowDelayOption, noDelay_);
}

// When OnError is set it takes the message instead of an exception, and the callers then return
// without acting, e.g. Connect does not connect.
void TCustomWSocket::RaiseException(const std::string& msg) {
    if (OnError) {
        OnError(this, msg);
        return;
    }
    throw ESocketException(msg);
}

}  // namespace norva
