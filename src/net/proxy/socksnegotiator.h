// Proxy negotiation core (SOCKS4, SOCKS4A, SOCKS5 with RFC 1929, HTTP CONNECT): bytes in, bytes out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace norva {

enum TSocksAuthentication : uint8_t { socksNoAuthentication, socksAuthenticateUsercode };
enum TSocksAuthState : uint8_t { socksAuthStart, socksAuthSuccess, socksAuthFailure, socksAuthNotRequired };
// 0 data (no negotiation), 1 methods, 2 authenticate, 3 connect.
enum TSocksNegotiationState : uint8_t { socksData = 0, socksMethods = 1, socksAuthenticate = 2, socksConnect = 3 };

enum class TSocksKind { Http, Socks4, Socks4A, Socks5 };

// Negotiation failure codes.
constexpr int SOCKS_TOO_MUCH_DATA = 20001;
constexpr int SOCKS_VERSION_ERROR = 20002;
constexpr int SOCKS_METHOD_NOT_ACCEPTABLE = 20003;
constexpr int SOCKS_GENERAL_FAILURE = 20004;     // 20004..20011: SOCKS5 reply codes 1..8
constexpr int SOCKS_CONNECTION_REFUSED = 20008;
constexpr int SOCKS_ADDRESS_TYPE = 20011;
constexpr int SOCKS_UNASSIGNED = 20012;
constexpr int SOCKS_AUTH_FAILED = 20015;
constexpr int SOCKS_REJECTED = 20016;
constexpr int SOCKS_RESOLVE_FAILED = 20017;

// The text of a negotiation code ("" when it is none of them). 20012 and 20017 carry
// their detail in the failure text instead.
std::string SocksErrorText(int code);

// Base64 of RFC 4648 (standard alphabet, '=' padding, no line breaks).
std::string EncodeStr(std::string_view s);

// What the negotiation asks for. Texts longer than 255 bytes cannot be encoded; Check
// reports them before anything is sent.
struct TSocksRequest {
    TSocksKind Kind = TSocksKind::Socks5;
    std::string Host;       // target host as text
    uint16_t Port = 0;      // target port
    uint32_t Ipv4 = 0;      // SOCKS4 only: the target's address, host byte order
    std::string Usercode;
    std::string Password;
    TSocksAuthentication Authentication = socksNoAuthentication;
};

// Kind for a stored level: "3" HTTP, "4" SOCKS4, "4A" SOCKS4A, anything else SOCKS5.
TSocksKind SocksKindForLevel(std::string_view level);

// One negotiation. Start gives the first bytes to send; Feed takes what the proxy
// sent and tells how far it got. Feed consumes only the reply: what follows it in the
// same input is not consumed and belongs to the tunnelled stream. An HTTP reply is read
// up to its blank line (at most MaxHttpReply bytes) and only a 2xx status succeeds; 401
// and 407 fail with 20015, any other status with 20003, both carrying the status line.
class TSocksNegotiator {
public:
    enum class Step { Pending, Succeeded, Failed };

    // Empty when the request can be negotiated, else why not.
    static std::string Check(const TSocksRequest& req);

    // Begins: returns the greeting (SOCKS5) or the connect request (SOCKS4, HTTP).
    std::string Start(const TSocksRequest& req);
    // Feeds received bytes; bytes to send next are appended to out; consumed tells how
    // many input bytes belonged to the reply.
    Step Feed(std::string_view in, std::string& out, size_t& consumed);

    TSocksNegotiationState State() const { return state_; }
    int ErrorCode() const { return code_; }
    const std::string& ErrorText() const { return text_; }
    const std::string& BoundAddr() const { return boundAddr_; }
    const std::string& BoundPort() const { return boundPort_; }

    // Fired as the SOCKS5 user name and password exchange moves on.
    std::function<void(TSocksAuthState)> OnAuthState;

    // Largest reply accepted: an HTTP header up to its blank line, a SOCKS reply.
    static constexpr size_t MaxHttpReply = 8192;

private:
    Step Fail(int code, std::string text);
    std::string ConnectRequest();
    Step FeedMethods(std::string& out);
    Step FeedAuth(std::string& out);
    Step FeedSocks4();
    Step FeedSocks5();
    Step FeedHttp();

    TSocksRequest req_;
    TSocksNegotiationState state_ = socksData;
    uint8_t authMethod_ = 0;
    std::string reply_;
    size_t need_ = 0;       // bytes the current reply needs (0: unknown yet)
    int code_ = 0;
    std::string text_;
    std::string boundAddr_;
    std::string boundPort_;
};

}  // namespace norva
