// Platform layer: the asynchronous TCP client socket (state numbers, events, error codes) over QTcpSocket.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class QTcpSocket;

namespace norva {

// Socket states by number; a socket that has never connected reports wsClosed.
enum TSocketState : uint8_t {
    wsInvalidState = 0,
    wsOpened = 1,
    wsBound = 2,
    wsConnecting = 3,
    wsConnected = 4,
    wsAccepting = 5,
    wsListening = 6,
    wsClosed = 7,
};

// Error codes carried by the session events: Winsock numbers, so that the texts the
// terminal and the session panel show for them keep their meaning, and the proxy
// negotiation codes 20001..20017 (net/proxy).
constexpr uint16_t WSAEINTR = 10004;         // a host lookup was cancelled
constexpr uint16_t WSAEACCES = 10013;
constexpr uint16_t WSAEINVAL = 10022;
constexpr uint16_t WSAEWOULDBLOCK = 10035;
constexpr uint16_t WSAEMSGSIZE = 10040;
constexpr uint16_t WSAEOPNOTSUPP = 10045;
constexpr uint16_t WSAEADDRINUSE = 10048;
constexpr uint16_t WSAEADDRNOTAVAIL = 10049;
constexpr uint16_t WSAENETUNREACH = 10051;
constexpr uint16_t WSAECONNABORTED = 10053;
constexpr uint16_t WSAECONNRESET = 10054;
constexpr uint16_t WSAENOBUFS = 10055;
constexpr uint16_t WSAENOTCONN = 10057;
constexpr uint16_t WSAETIMEDOUT = 10060;
constexpr uint16_t WSAECONNREFUSED = 10061;
constexpr uint16_t WSAEHOSTUNREACH = 10065;
constexpr uint16_t WSAHOST_NOT_FOUND = 11001;
constexpr uint16_t WSATRY_AGAIN = 11002;
constexpr uint16_t WSANO_RECOVERY = 11003;
constexpr uint16_t WSANO_DATA = 11004;

// The text for an error code (socket or proxy); "Error #n" for an unknown one.
std::string WSocketErrorDesc(int code);

// Raised by the socket's error path when no OnError handler is set.
class ESocketException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where an error that an owner's event handler raised goes. An event comes from the event
// loop, so no caller is left to catch it: the socket is aborted, and the text is handed
// to the sink from the event loop, after the event's handling (the program shows it in a
// box). Without a sink it is written to standard error.
void SetHandlerErrorSink(std::function<void(const std::string& text)> sink);
void ReportHandlerError(const std::string& text);

// Resolves a port given as a decimal number or a service name ("telnet", "ssh") for a
// protocol ("tcp"). False, with a message in error, when it is neither.
bool ResolvePort(const std::string& port, const std::string& proto, uint16_t& out,
                 std::string* error = nullptr);

// The asynchronous client socket the connection classes build on. Every notification
// runs on the thread of the event loop. Derived layers (proxy negotiation, SSH) hook
// the protected steps; the owner sets the On... events, one handler each.
//
// Exceptions: one escaping the data-available step is dropped (the link stays open and
// reading stops until the next notification); one escaping any other event aborts the
// link without a message.
class TCustomWSocket : public QObject {
    Q_OBJECT
public:
    using TSessionEvent = std::function<void(TCustomWSocket* sender, uint16_t error)>;
    using TErrorEvent = std::function<void(TCustomWSocket* sender, const std::string& msg)>;

    explicit TCustomWSocket(QObject* parent = nullptr);
    ~TCustomWSocket() override;

    // Target of Connect: host name or dotted address, port number or service name, and
    // the protocol (only "tcp" is served).
    std::string Addr;
    std::string Port;
    std::string Proto = "tcp";

    TSocketState State() const { return state_; }
    // The code of the last failure (0 when none).
    int LastError() const { return lastError_; }

    // Starts an asynchronous connect to Addr:Port. The outcome arrives as
    // OnSessionConnected (0 on success; a failure is followed by OnSessionClosed with
    // the same code). A bad port or protocol takes the error path and does not connect.
    virtual void Connect();
    // Not served: takes the error path.
    virtual void Listen();
    // Closes the link; a link that was not closed reports OnSessionClosed(0) once.
    // Bytes already queued by Send still go out before the TCP link is shut: the state
    // and the report change at once, the old link finishes writing on its own (for at
    // most kDrainLimitMs), and the socket may connect again straight away. Freeing the
    // socket drops what the old link has not yet handed to the system.
    void Close();
    // Closes the link like Close, reporting error as the session-closed code.
    void CloseWithError(uint16_t error);
    // Cancels a running host lookup (reporting it) and drops the link at once: bytes
    // still queued are discarded.
    void Abort();
    static constexpr int kDrainLimitMs = 10000;

    // Bytes handed to Send that have not reached the network yet (0 when closed).
    int64_t BytesToWrite() const;
    // Bytes handed to Send that a layer above the link still holds back (an SSH channel
    // waiting for the host's window); they are not in BytesToWrite. A sender pacing
    // itself by the queue counts both.
    virtual int64_t BytesHeldAbove() const { return 0; }
    // Hands the bytes queued by Send to the system now, as far as it takes them without
    // waiting: for a caller about to pause without serving the event loop.
    void Flush();

    // Flow control towards a host that does not read: while more than WriteQueueLimit
    // bytes wait to go out, the socket stops reading (the data steps pause and the
    // kernel's window closes on the host), and it reads again once the queue has
    // drained to half the limit. Nothing is dropped: Send still queues everything.
    static constexpr int64_t kWriteQueueLimit = int64_t{4} << 20;
    int64_t WriteQueueLimit = kWriteQueueLimit;
    bool ReadPaused() const { return readPaused_; }
    // While paused, at most this much read from the network and not yet taken is held.
    static constexpr int64_t kReadBufferSize = 256 * 1024;
    // The native descriptor of the open link; -1 when none.
    qintptr SocketDescriptor() const;

    // Sends bytes. The count written, or -1 when the link is not connected or fails.
    virtual int Send(const void* data, int len);
    int SendStr(std::string_view s) { return Send(s.data(), static_cast<int>(s.size())); }
    // Reads up to size bytes that have arrived; 0 when none wait, -1 on failure.
    virtual int Receive(void* buffer, int size);
    // Bytes waiting to be read.
    virtual int RcvdCount();

    // Asynchronous host lookup: OnDnsLookupDone fires with 0 (DnsResult holds the first
    // address, IPv4 preferred, DnsResultList all of them) or an error code.
    // CancelDnsLookup always reports, with WSAEINTR, even when no lookup runs.
    void DnsLookup(const std::string& host);
    void CancelDnsLookup();
    bool DnsLookupRunning() const { return lookupId_ != 0; }
    std::string DnsResult;
    std::vector<std::string> DnsResultList;

    // Socket options, applied at once when the link is open and again at every connect.
    void SetSendTimeout(int ms);
    void SetReceiveTimeout(int ms);
    void SetKeepAlive(bool on);
    // TCP_NODELAY: small writes (keystrokes) leave at once instead of waiting for the
    // acknowledgement of the previous segment.
    void SetNoDelay(bool on);

    TSessionEvent OnSessionConnected;
    TSessionEvent OnSessionClosed;
    TSessionEvent OnDataAvailable;
    TSessionEvent OnDnsLookupDone;
    // The error path: when set it gets the message, otherwise ESocketException is raised.
    TErrorEvent OnError;

signals:
    // Queued bytes have gone to the system and BytesToWrite has dropped: a sender
    // that holds back while the queue is long can go on. Any number may listen.
    void dataSent();

protected:
    // Steps that derived layers override; each base step fires the owner's event.
    // Defaults: run at creation by each layer's constructor and after every close.
    virtual void SetDefaults() {}
    // Data waits; true when it was taken. Called again while bytes remain.
    virtual bool TriggerDataAvailable(uint16_t error);
    virtual void TriggerSessionConnected(uint16_t error);
    virtual void TriggerSessionClosed(uint16_t error);
    // The TCP link has just been closed (any cause), before the session-closed step:
    // a layer frees what lived with the link here.
    virtual void LinkClosed() {}

    // The platform's own connect to a resolved port (no proxy).
    void ConnectTo(const std::string& host, uint16_t port);
    // Raw send and receive of the TCP link, below every layer.
    int RawSend(const void* data, int len);
    int RawReceive(void* buffer, int size);
    int RawRcvdCount() const;
    bool TcpOpen() const;
    // During the session-closed step: the peer (or the network) ended the link.
    bool ClosedByPeer() const { return closedByPeer_; }
    void SetState(TSocketState s) { state_ = s; }
    void SetLastError(int code) { lastError_ = code; }
    // The error path: OnError when set, else throws ESocketException.
    void RaiseException(const std::string& msg);
    // Runs the data step loop now (used after a layer ends a negotiation). It stops
    // while the write queue is over its limit, unless draining (the link is gone).
    void RunDataSteps(bool draining = false);
    bool WriteQueueFull() const;
    // A layer above takes nothing more for now (it waits for the user): while this holds
    // the socket stops reading as when its write queue is full, so that at most
    // kReadBufferSize is held here and TCP holds the host back. The layer calls
    // ReadHoldChanged when it starts or stops holding.
    virtual bool ReadHeld() const { return false; }
    void ReadHoldChanged();

private:
    void OnTcpConnected();
    void OnTcpError();
    void OnTcpDisconnected();
    void InternalClose(uint16_t error, bool report, bool graceful = false);
    void ShutLink(bool graceful);
    QTcpSocket* MakeSocket();
    void ApplyOptions();
    template <class F>
    void Guarded(F&& f);

    QTcpSocket* sock_ = nullptr;
    TSocketState state_ = wsClosed;
    int lastError_ = 0;
    void QueueDataSteps();

    bool closing_ = false;
    bool tcpUp_ = false;
    bool closedByPeer_ = false;
    bool dataQueued_ = false;
    bool readPaused_ = false;
    // A second descriptor of the open link, so that how it ended can still be asked
    // after Qt has closed its own (a reset and an orderly close look alike to Qt).
    int watchFd_ = -1;
    void ReleaseWatch();
    bool PeerReset() const;
    void OnBytesWritten();
    void SetReadPaused(bool paused);
    uint16_t closeCode_ = 0;
    int lookupId_ = 0;
    int lookupSerial_ = 0;
    int sendTimeout_ = -1;
    int recvTimeout_ = -1;
    int keepAlive_ = -1;
    int noDelay_ = -1;
};

}  // namespace norva
