// Socket layer: a proxy negotiation (SOCKS4/4A/5, HTTP CONNECT) between the TCP connect and the owner's session.
#pragma once

#include "net/proxy/socksnegotiator.h"
#include "platform/wsocket/wsocket.h"

#include <functional>
#include <string>

class QTimer;

namespace norva {

// With no proxy server set it is the plain socket. With one, Connect goes to the proxy,
// the negotiation runs, and only then does the owner hear OnSessionConnected: 0 on
// success (the link then carries the tunnelled stream, and bytes that came with the
// proxy's reply are served first by Receive), or the failure code, followed by
// OnSocksError before and OnSessionClosed with the same code after.
//
// A proxy that hangs up or stays silent before its answer fails the connect the same
// way (10054, 10060). The proxy settings (server, port, level) are wiped after every
// close: configure them again before each connect. User code, password and
// authentication are kept. While the negotiation runs the state is wsConnecting and the
// owner's Send is refused.
class TCustomSocksWSocket : public TCustomWSocket {
    Q_OBJECT
public:
    explicit TCustomSocksWSocket(QObject* parent = nullptr);

    // Setters work only while closed; otherwise they take the error path and change
    // nothing. Server and port are stored trimmed; an empty server means no proxy.
    void SetSocksServer(const std::string& value);
    void SetSocksPort(const std::string& value);
    // "3" HTTP CONNECT, "4" SOCKS4, "4A"/"4a" SOCKS4A, "5" SOCKS5; anything else is
    // rejected and the level stays.
    void SetSocksLevel(const std::string& value);
    const std::string& SocksServer() const { return socksServer_; }
    const std::string& SocksPort() const { return socksPort_; }
    const std::string& SocksLevel() const { return socksLevel_; }
    bool ServerAssigned() const { return serverAssigned_; }

    std::string SocksUsercode;
    std::string SocksPassword;   // never logged
    TSocksAuthentication SocksAuthentication = socksNoAuthentication;

    // A proxy that has not finished its answer this long after the TCP connect fails the
    // connect with WSAETIMEDOUT.
    int NegotiationTimeoutMs = 30000;

    TSocksNegotiationState NegotiationState() const { return negState_; }
    const std::string& BoundAddr() const { return boundAddr_; }
    const std::string& BoundPort() const { return boundPort_; }

    void Connect() override;
    void Listen() override;
    int Receive(void* buffer, int size) override;
    int RcvdCount() override;

    std::function<void(TCustomWSocket* sender, int error, const std::string& msg)> OnSocksError;
    std::function<void(TCustomWSocket* sender, TSocksAuthState state)> OnSocksAuthState;

protected:
    void SetDefaults() override;
    bool TriggerDataAvailable(uint16_t error) override;
    void TriggerSessionConnected(uint16_t error) override;
    void TriggerSessionClosed(uint16_t error) override;

private:
    void StartNegotiation();
    void Succeeded();
    void Failed(int code, const std::string& text);
    bool SendRequest(const std::string& bytes);

    std::string socksServer_;
    std::string socksPort_;
    std::string socksLevel_ = "5";
    bool serverAssigned_ = false;
    TSocksNegotiationState negState_ = socksData;
    TSocksNegotiator neg_;
    TSocksRequest req_;
    std::string boundAddr_;
    std::string boundPort_;
    std::string leftover_;
    size_t leftoverPos_ = 0;
    uint16_t proxyPort_ = 0;
    int resolveSerial_ = 0;
    QTimer* timeout_ = nullptr;
};

}  // namespace norva
