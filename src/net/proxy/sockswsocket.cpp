// Socket layer: drives the proxy negotiation core between the TCP connect and the owner's session.
#include "net/proxy/sockswsocket.h"

#include "platform/owntexts.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace norva {

namespace {

// Strips bytes up to and including the space (controls and blanks) from both ends, so an all-blank
// value becomes "".
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && uint8_t(s[b]) <= ' ') ++b;
    while (e > b && uint8_t(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

// True only for an IPv4 literal. Names and IPv6 addresses return false and leave ip untouched.
bool DottedIpv4(const std::string& s, uint32_t& ip) {
    QHostAddress a;
    if (!a.setAddress(QString::fromStdString(s)) || a.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    ip = a.toIPv4Address();
    return true;
}

}  // namespace

TCustomSocksWSocket::TCustomSocksWSocket(QObject* parent) : TCustomWSocket(parent) {
    timeout_ = new QTimer(this);
    timeout_->setSingleShot(true);
    // Failed calls owner handlers that may destroy the socket, hence the QPointer check. A
    // handler's exception aborts the link and is reported instead of leaving the slot.
    connect(timeout_, &QTimer::timeout, this, [this] {
        if (negState_ == socksData) return;
        QPointer<TCustomSocksWSocket> self(this);
        try {
            Failed(WSAETIMEDOUT, "proxy negotiation timed out");
        } catch (const std::exception& e) {
            if (self) Abort();
            ReportHandlerError(e.what());
        } catch (...) {
            if (self) Abort();
            ReportHandlerError("Proxy 協商的處理失敗");
        }
    });
    // Forwards the negotiator's authentication steps to the owner, together with this socket.
    neg_.OnAuthState = [this](TSocksAuthState s) {
        if (OnSocksAuthState) OnSocksAuthState(this, s);
    };
    TCustomSocksWSocket::SetDefaults();
}

// Resets the proxy settings to none at level 5. Incrementing resolveSerial_ makes any pending
// lookup callback ignore its result.
void TCustomSocksWSocket::SetDefaults() {
    TCustomWSocket::SetDefaults();
    negState_ = socksData;
    if (timeout_) timeout_->stop();
    socksServer_.clear();
    socksPort_.clear();
    serverAssigned_ = false;
    socksLevel_.assign(1, '5');  // not = "5": GCC 12 warns falsely (-Wrestrict) on that at -O2
    leftover_.clear();
    leftoverPos_ = 0;
    ++resolveSerial_;
}

void TCustomSocksWSocket::SetSocksServer(const std::string& value) {
    if (State() != wsClosed) {
        RaiseException("Can't change socks server if not closed");
        return;
    }
    // A blank value leaves serverAssigned_ false, which turns proxying off.
    socksServer_ = Trim(value);
    serverAssigned_ = !socksServer_.empty();
}

void TCustomSocksWSocket::SetSocksPort(const std::string& value) {
    if (State() != wsClosed) {
        RaiseException("Can't change socks port if not closed");
        return;
    }
    socksPort_ = Trim(value);
}

void TCustomSocksWSocket::SetSocksLevel(const std::string& value) {
    if (State() != wsClosed) {
        RaiseException("Can't change socks level if not closed");
        return;
    }
    if (value != "3" && value != "4" && value != "5" && value != "4A" && value != "4a") {
        RaiseException(FillOwnText(owntext::ProxyKindUnknown, {value}));
        return;
    }
    // "4a" is stored as "4A", because SocksKindForLevel only recognises the uppercase form.
    socksLevel_ = value == "4a" ? "4A" : value;
}

void TCustomSocksWSocket::Listen() {
    // Listening goes through the plain socket only when no proxy server is set.
    if (serverAssigned_) {
        RaiseException("Listening is not supported thru socks server");
        return;
    }
    TCustomWSocket::Listen();
}

void TCustomSocksWSocket::Connect() {
    ++resolveSerial_;   // a lookup of an earlier connect no longer counts
    if (!serverAssigned_) {
        TCustomWSocket::Connect();
        return;
    }
    std::string proto = Proto;
    std::transform(proto.begin(), proto.end(), proto.begin(), ::tolower);
    if (proto != "tcp") {
        RaiseException("tcp is the only protocol supported thru socks server");
        return;
    }
    std::string err;
    uint16_t targetPort = 0;
    // The proxy port goes into the member proxyPort_, because a deferred lookup connects later.
    if (!ResolvePort(socksPort_, "tcp", proxyPort_, &err) ||
        !ResolvePort(Port, "tcp", targetPort, &err)) {
        RaiseException("connect: " + err);
        return;
    }
    req_ = TSocksRequest{};
    req_.Kind = SocksKindForLevel(socksLevel_);
    req_.Host = Addr;
    req_.Port = targetPort;
    req_.Usercode = SocksUsercode;
    req_.Password = SocksPassword;
    req_.Authentication = SocksAuthentication;
    // Checked before connecting, so an unencodable request raises here instead of failing halfway
    // through the negotiation.
    if (std::string why = TSocksNegotiator::Check(req_); !why.empty()) {
        RaiseException("connect: " + why);
        return;
    }
    boundAddr_.clear();
    boundPort_.clear();
    leftover_.clear();
    leftoverPos_ = 0;
    // socksMethods here only marks that a negotiation must follow the TCP connect, for every kind;
    // TriggerSessionConnected tests for it.
    negState_ = socksMethods;
    // Only SOCKS4 with a host name needs a lookup; every other kind hands the name to the proxy.
    if (req_.Kind != TSocksKind::Socks4 || DottedIpv4(Addr, req_.Ipv4)) {
        ConnectTo(socksServer_, proxyPort_);
        return;
    }
    // SOCKS4 carries an address: look the target up first, without blocking.
    SetState(wsConnecting);
    int serial = resolveSerial_;
    QHostInfo::lookupHost(QString::fromStdString(Addr), this, [this, serial](const QHostInfo& info) {
        // A later Connect or SetDefaults has changed the serial, or the socket was closed: the
        // result is dropped.
        if (serial != resolveSerial_ || State() == wsClosed) return;
        QPointer<TCustomSocksWSocket> self(this);
        try {
            // The first IPv4 address is used, and a result with only IPv6 addresses fails.
            for (const QHostAddress& a : info.addresses())
                if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                    req_.Ipv4 = a.toIPv4Address();
                    ConnectTo(socksServer_, proxyPort_);
                    return;
                }
            std::string msg = info.error() == QHostInfo::NoError ? std::string("no IPv4 address")
                                                                  : info.errorString().toStdString();
            // Failed skips the session-connected event for this code and goes straight to closing.
            Failed(SOCKS_RESOLVE_FAILED, "ESocketException " + msg);
        } catch (const std::exception& e) {
            if (self) Abort();   // an owner's handler failed: the link goes, and its error is shown
            ReportHandlerError(e.what());
        } catch (...) {
            if (self) Abort();
            ReportHandlerError("Proxy 協商的處理失敗");
        }
    });
}

void TCustomSocksWSocket::TriggerSessionConnected(uint16_t error) {
    // Without a pending negotiation, the event passes straight to the base class.
    if (negState_ != socksMethods) {
        TCustomWSocket::TriggerSessionConnected(error);
        return;
    }
    // A failed TCP connect to the proxy reaches the owner directly, without OnSocksError.
    if (error != 0) {
        negState_ = socksData;
        TCustomWSocket::TriggerSessionConnected(error);
        return;
    }
    // The owner hears of the session only when the negotiation is through.
    SetState(wsConnecting);
    // The timer covers only the negotiation, not the TCP connect, and a value of 0 or less
    // disables it.
    if (NegotiationTimeoutMs > 0) timeout_->start(NegotiationTimeoutMs);
    StartNegotiation();
}

void TCustomSocksWSocket::StartNegotiation() {
    std::string first = neg_.Start(req_);
    // Mirrors the negotiator: socksMethods for SOCKS5, socksConnect for the other kinds.
    negState_ = neg_.State();
    SendRequest(first);
}

bool TCustomSocksWSocket::SendRequest(const std::string& bytes) {
    // A partial send counts as a failure. A LastError of 0 becomes WSAECONNABORTED.
    if (RawSend(bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size()))
        return true;
    Failed(LastError() ? LastError() : WSAECONNABORTED, "data send error");
    return false;
}

bool TCustomSocksWSocket::TriggerDataAvailable(uint16_t error) {
    if (negState_ == socksData) return TCustomWSocket::TriggerDataAvailable(error);
    char buf[1024];
    int n = RawReceive(buf, sizeof buf);
    if (n < 0) {
        Failed(LastError() ? LastError() : WSAECONNABORTED, "data receive error");
        return true;
    }
    // Nothing read: false is returned and the negotiation state stays as it was.
    if (n == 0) return false;
    std::string out;
    size_t used = 0;
    TSocksNegotiator::Step st = neg_.Feed(std::string_view(buf, n), out, used);
    // Copied only while Pending, because Succeeded and Failed set negState_ themselves.
    if (st == TSocksNegotiator::Step::Pending) negState_ = neg_.State();
    // Bytes to send go out before the result is acted on. A send failure has already called
    // Failed.
    if (!out.empty() && !SendRequest(out)) return true;
    if (st == TSocksNegotiator::Step::Failed) {
        Failed(neg_.ErrorCode(), neg_.ErrorText());
    } else if (st == TSocksNegotiator::Step::Succeeded) {
        // Bytes that came with the reply are the first of the tunnelled stream.
        leftover_.assign(buf + used, n - used);
        // Receive and RcvdCount serve these bytes before the socket's own.
        leftoverPos_ = 0;
        Succeeded();
    }
    return true;
}

// The state becomes connected before the owner's event. RunDataSteps runs only if the handler
// neither destroyed nor closed the socket.
void TCustomSocksWSocket::Succeeded() {
    negState_ = socksData;
    timeout_->stop();
    boundAddr_ = neg_.BoundAddr();
    boundPort_ = neg_.BoundPort();
    SetState(wsConnected);
    QPointer<TCustomSocksWSocket> self(this);
    TCustomWSocket::TriggerSessionConnected(0);
    if (self && State() == wsConnected) RunDataSteps();
}

// Order: OnSocksError, then the session-connected event with the code, then the close. Any owner
// call may destroy the socket, hence the checks of self.
void TCustomSocksWSocket::Failed(int code, const std::string& text) {
    QPointer<TCustomSocksWSocket> self(this);
    if (OnSocksError) OnSocksError(this, code, text);
    if (!self) return;
    negState_ = socksData;
    timeout_->stop();
    if (code != SOCKS_RESOLVE_FAILED) {
        TCustomWSocket::TriggerSessionConnected(static_cast<uint16_t>(code));
        if (!self) return;
    }
    SetLastError(code);
    CloseWithError(static_cast<uint16_t>(code));
}

void TCustomSocksWSocket::TriggerSessionClosed(uint16_t error) {
    QPointer<TCustomSocksWSocket> self(this);
    // A close during the user name and password step is reported as socksAuthFailure.
    if (negState_ == socksAuthenticate && OnSocksAuthState) {
        OnSocksAuthState(this, socksAuthFailure);
        if (!self) return;
    }
    if (negState_ != socksData && ClosedByPeer()) {
        // The proxy hung up before its answer: a failed connect, not a silent close.
        negState_ = socksData;
        // Error 0 becomes WSAECONNRESET, so the owner sees a failed connect.
        uint16_t code = error ? error : WSAECONNRESET;
        if (OnSocksError) OnSocksError(this, code, "proxy closed the connection");
        if (!self) return;
        TCustomWSocket::TriggerSessionConnected(code);
        if (!self) return;
        error = code;
    }
    // Negotiation ends here whichever branch ran.
    negState_ = socksData;
    TCustomWSocket::TriggerSessionClosed(error);
}

int TCustomSocksWSocket::Receive(void* buffer, int size) {
    // Leftover bytes are handed out in pieces no larger than size and cleared once drained, after
    // which reads go to the socket.
    if (leftoverPos_ < leftover_.size()) {
        if (size <= 0) return 0;
        size_t n = std::min<size_t>(size, leftover_.size() - leftoverPos_);
        std::memcpy(buffer, leftover_.data() + leftoverPos_, n);
        leftoverPos_ += n;
        if (leftoverPos_ == leftover_.size()) {
            leftover_.clear();
            leftoverPos_ = 0;
        }
        return static_cast<int>(n);
    }
    return TCustomWSocket::Receive(buffer, size);
}

int TCustomSocksWSocket::RcvdCount() {
    // Only the leftover count is reported while any leftover remains, not that count plus what the
    // socket holds.
    if (leftoverPos_ < leftover_.size()) return static_cast<int>(leftover_.size() - leftoverPos_);
    return TCustomWSocket::RcvdCount();
}

}  // namespace norva
