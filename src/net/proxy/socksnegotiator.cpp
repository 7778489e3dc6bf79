// Proxy negotiation core: request building and reply parsing for SOCKS4/4A/5 and HTTP CONNECT.
#include "net/proxy/socksnegotiator.h"

#include "platform/wsocket/wsocket.h"

#include <arpa/inet.h>

#include <cstdio>

namespace norva {

// Codes 20001 to 20011, 20015 and 20016 take their text from the socket layer. Others, such as
// 20012 and 20017, give "", so Fail keeps the caller's text.
std::string SocksErrorText(int code) {
    // The negotiator's own codes; their texts are the socket layer's.
    if ((code >= 20001 && code <= 20011) || code == 20015 || code == 20016) return WSocketErrorDesc(code);
    return "";
}

// Each 3 input bytes become 4 characters, taking 6 bits at a time from the top. For example, "Man"
// is 0x4D616E and becomes "TWFu".
std::string EncodeStr(std::string_view s) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters per started group of three bytes: 5 bytes give 8 characters.
    out.reserve((s.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= s.size(); i += 3) {
        uint32_t v = uint8_t(s[i]) << 16 | uint8_t(s[i + 1]) << 8 | uint8_t(s[i + 2]);
        for (int k = 18; k >= 0; k -= 6) out += alphabet[(v >> k) & 63];
    }
    // One leftover byte gives two characters and "==", two give three characters and "=". For
    // example, "M" becomes "TQ==".
    if (size_t rest = s.size() - i) {
        uint32_t v = uint8_t(s[i]) << 16 | (rest == 2 ? uint8_t(s[i + 1]) << 8 : 0);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += rest == 2 ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Only the first character is tested for '3' and '4', so "4A" must be caught before the general
// '4' test. Lowercase "4a" gives Socks4, and an empty level gives Socks5.
TSocksKind SocksKindForLevel(std::string_view level) {
    if (!level.empty() && level[0] == '3') return TSocksKind::Http;
    if (level == "4A") return TSocksKind::Socks4A;
    if (!level.empty() && level[0] == '4') return TSocksKind::Socks4;
    return TSocksKind::Socks5;
}

namespace {

// High byte first (network order): port 1080 gives 04 38.
void PutPort(std::string& s, uint16_t port) {
    s += char(port >> 8);
    s += char(port & 0xff);
}

bool HasAny(std::string_view s, std::string_view chars) {
    return s.find_first_of(chars) != std::string_view::npos;
}

}  // namespace

std::string TSocksNegotiator::Check(const TSocksRequest& req) {
    using namespace std::string_view_literals;
    if (req.Host.empty()) return "no target host";
    // 255 is the most a single length byte can carry, which is how SOCKS5 sends the host.
    if (req.Host.size() > 255) return "target host name longer than 255 bytes";
    switch (req.Kind) {
    case TSocksKind::Http:
        // A blank or line break would split the CONNECT request line or the Host header.
        if (HasAny(req.Host, "\r\n \t"sv)) return "target host name holds blanks or line breaks";
        break;
    case TSocksKind::Socks4:
    case TSocksKind::Socks4A:
        // SOCKS4 sends the user id and host NUL-terminated, so an embedded NUL would end them
        // early.
        if (req.Usercode.find('\0') != std::string::npos || req.Usercode.size() > 255)
            return "socks user id not usable";
        if (req.Host.find('\0') != std::string::npos) return "target host name not usable";
        break;
    case TSocksKind::Socks5:
        // The length bytes only matter when user code authentication is asked for.
        if (req.Authentication == socksAuthenticateUsercode &&
            (req.Usercode.size() > 255 || req.Password.size() > 255))
            return "socks user code or password longer than 255 bytes";
        break;
    }
    return {};
}

// Every result is reset, so one negotiator can serve several connections. The SOCKS5 greeting
// offers a single method: 2 with a user code, else 0, for example 05 01 02.
std::string TSocksNegotiator::Start(const TSocksRequest& req) {
    req_ = req;
    reply_.clear();
    code_ = 0;
    text_.clear();
    boundAddr_.clear();
    boundPort_.clear();
    if (req_.Kind == TSocksKind::Socks5) {
        state_ = socksMethods;
        authMethod_ = req_.Authentication == socksAuthenticateUsercode ? 2 : 0;
        return std::string{5, 1, char(authMethod_)};
    }
    state_ = socksConnect;
    if (req_.Kind != TSocksKind::Http) return ConnectRequest();
    // An IPv6 literal goes in brackets, as in any authority.
    bool v6 = req_.Host.find(':') != std::string::npos && req_.Host[0] != '[';
    // For example, host "::1" with port 80 gives "[::1]:80".
    std::string target = (v6 ? "[" + req_.Host + "]" : req_.Host) + ":" + std::to_string(req_.Port);
    std::string s = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n";
    // The header is added whenever a user code is set; Authentication is not consulted for HTTP.
    if (!req_.Usercode.empty())
        s += "Proxy-Authorization: Basic " + EncodeStr(req_.Usercode + ":" + req_.Password) +
             "\r\n";
    s += "\r\n";
    return s;
}

// Also called after the SOCKS5 method or authentication step. Clearing reply_ makes the next reply
// start at offset 0.
std::string TSocksNegotiator::ConnectRequest() {
    state_ = socksConnect;
    reply_.clear();
    std::string s;
    if (req_.Kind == TSocksKind::Socks4 || req_.Kind == TSocksKind::Socks4A) {
        s += char(4);
        s += char(1);
        PutPort(s, req_.Port);
        uint32_t ip = req_.Kind == TSocksKind::Socks4A ? 1 : req_.Ipv4;
        for (int k = 24; k >= 0; k -= 8) s += char((ip >> k) & 0xff);
        s += req_.Usercode;
        s += '\0';
        if (req_.Kind == TSocksKind::Socks4A) {
            s += req_.Host;
            s += '\0';
        }
        return s;
    }
    // Address type 3 (a name) is used for every target, literals included. Check keeps the length
    // within one byte.
    s = {5, 1, 0, 3};
    s += char(req_.Host.size());
    s += req_.Host;
    PutPort(s, req_.Port);
    return s;
}

// Moving to socksData makes later Feed calls answer Failed without reading anything.
TSocksNegotiator::Step TSocksNegotiator::Fail(int code, std::string text) {
    code_ = code;
    text_ = text.empty() ? SocksErrorText(code) : std::move(text);
    state_ = socksData;
    return Step::Failed;
}

TSocksNegotiator::Step TSocksNegotiator::Feed(std::string_view in, std::string& out,
                                              size_t& consumed) {
    consumed = 0;
    if (state_ == socksData) return code_ ? Step::Failed : Step::Succeeded;
    // Bytes are taken one at a time so parsing stops at the reply's last byte, and consumed leaves
    // out whatever follows.
    while (consumed < in.size()) {
        reply_ += in[consumed++];
        Step st = Step::Pending;
        switch (state_) {
        case socksMethods: st = FeedMethods(out); break;
        case socksAuthenticate:
            st = FeedAuth(out);
            // Nothing may follow the authentication reply before our request.
            if (st == Step::Pending && state_ == socksConnect && consumed < in.size())
                return Fail(SOCKS_TOO_MUCH_DATA, "");
            break;
        case socksConnect:
            st = req_.Kind == TSocksKind::Http     ? FeedHttp()
                 : req_.Kind == TSocksKind::Socks5 ? FeedSocks5()
                                                   : FeedSocks4();
            break;
        case socksData: break;
        }
        // Returns at the first byte that completes or fails the reply.
        if (st != Step::Pending) return st;
    }
    return Step::Pending;
}

TSocksNegotiator::Step TSocksNegotiator::FeedMethods(std::string& out) {
    if (reply_.size() < 2) return Step::Pending;
    if (uint8_t(reply_[0]) != 5) return Fail(SOCKS_VERSION_ERROR, "");
    uint8_t method = uint8_t(reply_[1]);
    reply_.clear();
    if (method == 0) {
        // socksAuthNotRequired is reported only when a user code was offered.
        if (authMethod_ != 0 && OnAuthState) OnAuthState(socksAuthNotRequired);
        out += ConnectRequest();
        return Step::Pending;
    }
    if (method != 2) return Fail(SOCKS_METHOD_NOT_ACCEPTABLE, "");
    state_ = socksAuthenticate;
    if (OnAuthState) OnAuthState(socksAuthStart);
    // RFC 1929 sub-negotiation: version 1, then the length-prefixed user code and password.
    out += char(1);
    out += char(req_.Usercode.size());
    out += req_.Usercode;
    out += char(req_.Password.size());
    out += req_.Password;
    return Step::Pending;
}

TSocksNegotiator::Step TSocksNegotiator::FeedAuth(std::string& out) {
    // The version is checked as soon as the first byte arrives, and both 1 and 5 are accepted.
    uint8_t ver = uint8_t(reply_[0]);
    if (ver != 5 && ver != 1) return Fail(SOCKS_VERSION_ERROR, "");
    if (reply_.size() < 2) return Step::Pending;
    if (reply_[1] != 0) return Fail(SOCKS_AUTH_FAILED, "");
    reply_.clear();
    if (OnAuthState) OnAuthState(socksAuthSuccess);
    out += ConnectRequest();
    return Step::Pending;
}

// The SOCKS4 reply is 8 bytes and only 90 is success. Bytes 2 to 7 are not read, so BoundAddr and
// BoundPort stay empty.
TSocksNegotiator::Step TSocksNegotiator::FeedSocks4() {
    if (reply_.size() < 8) return Step::Pending;
    if (reply_[0] != 0) return Fail(SOCKS_VERSION_ERROR, "");
    switch (uint8_t(reply_[1])) {
    case 90: break;
    case 91: return Fail(SOCKS_REJECTED, "");
    case 92: return Fail(SOCKS_CONNECTION_REFUSED, "");
    case 93: return Fail(SOCKS_AUTH_FAILED, "authentification failed");
    default: return Fail(SOCKS_UNASSIGNED, "unassigned error #" + std::to_string(uint8_t(reply_[1])));
    }
    state_ = socksData;
    return Step::Succeeded;
}

TSocksNegotiator::Step TSocksNegotiator::FeedSocks5() {
    const std::string& r = reply_;
    if (uint8_t(r[0]) != 5) return Fail(SOCKS_VERSION_ERROR, "");
    if (r.size() < 2) return Step::Pending;
    if (uint8_t rep = uint8_t(r[1]); rep != 0) {
        // Codes 1 to 8 map onto 20004 to 20011: for example, 5 gives 20008,
        // SOCKS_CONNECTION_REFUSED.
        if (rep <= 8) return Fail(SOCKS_GENERAL_FAILURE + rep - 1, "");
        return Fail(SOCKS_UNASSIGNED, "unassigned error #" + std::to_string(rep));
    }
    if (r.size() < 5) return Step::Pending;
    size_t need, offset;
    // need is the whole reply (4 header bytes, the address and 2 port bytes), and offset is where
    // the port starts. For example, an 11-byte name gives need 18 and offset 16.
    switch (uint8_t(r[3])) {
    case 1: need = 10; offset = 8; break;
    case 3: need = uint8_t(r[4]) + 7; offset = uint8_t(r[4]) + 5; break;
    case 4: need = 22; offset = 20; break;
    default: return Fail(SOCKS_ADDRESS_TYPE, "");
    }
    if (r.size() < need) return Step::Pending;
    const auto* u = reinterpret_cast<const uint8_t*>(r.data());
    char buf[64];
    switch (u[3]) {
    case 1:
        std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", u[4], u[5], u[6], u[7]);
        boundAddr_ = buf;
        break;
    // A name is returned as the raw bytes the proxy sent.
    case 3: boundAddr_ = r.substr(5, u[4]); break;
    default:
        // If the conversion fails, boundAddr_ stays empty, as Start left it.
        if (inet_ntop(AF_INET6, u + 4, buf, sizeof buf)) boundAddr_ = buf;
        break;
    }
    boundPort_ = std::to_string(u[offset] << 8 | u[offset + 1]);
    state_ = socksData;
    return Step::Succeeded;
}

// Since one byte is added per call, testing only the tail finds the first blank line. Both CRLF
// CRLF and a bare LF LF are accepted.
TSocksNegotiator::Step TSocksNegotiator::FeedHttp() {
    size_t n = reply_.size();
    bool end = (n >= 4 && reply_.compare(n - 4, 4, "\r\n\r\n") == 0) ||
               (n >= 2 && reply_.compare(n - 2, 2, "\n\n") == 0);
    if (!end) {
        if (n >= MaxHttpReply) return Fail(SOCKS_METHOD_NOT_ACCEPTABLE, "HTTP proxy reply too long");
        return Step::Pending;
    }
    // The status line is the text up to the first CR or LF.
    std::string line = reply_.substr(0, reply_.find_first_of("\r\n"));
    // "HTTP/1.x NNN reason"
    int status = 0;
    if (line.compare(0, 5, "HTTP/") == 0) {
        size_t sp = line.find(' ');
        // The status is the three characters after the first space: "HTTP/1.1 407 Proxy..." gives
        // 407, and a non-digit gives -1.
        if (sp != std::string::npos && sp + 4 <= line.size()) {
            for (size_t k = sp + 1; k < sp + 4; ++k) {
                if (line[k] < '0' || line[k] > '9') {
                    status = -1;
                    break;
                }
                status = status * 10 + (line[k] - '0');
            }
        }
    }
    // 0 means no "HTTP/" prefix, a line too short or "000"; all of these fail.
    if (status <= 0) return Fail(SOCKS_VERSION_ERROR, "not an HTTP proxy reply");
    if (status / 100 == 2) {
        state_ = socksData;
        return Step::Succeeded;
    }
    if (status == 401 || status == 407) return Fail(SOCKS_AUTH_FAILED, line);
    return Fail(SOCKS_METHOD_NOT_ACCEPTABLE, line);
}

}  // namespace norva
