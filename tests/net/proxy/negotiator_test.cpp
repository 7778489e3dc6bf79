// Proxy negotiation core: exact request bytes, every reply outcome, every split of every reply.
#include "net/proxy/socksnegotiator.h"

#include <gtest/gtest.h>

using namespace norva;

namespace {

std::string B(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s += char(b);
    return s;
}

TSocksRequest Req(TSocksKind kind, std::string user = "", std::string pass = "",
                  TSocksAuthentication auth = socksNoAuthentication) {
    TSocksRequest r;
    r.Kind = kind;
    r.Host = "bbs.example";
    r.Port = 23;
    r.Ipv4 = 0x7f000001;
    r.Usercode = std::move(user);
    r.Password = std::move(pass);
    r.Authentication = auth;
    return r;
}

TEST(SocksNegotiator, FirstRequestBytes) {
    struct { const char* name; TSocksRequest req; std::string want; } cases[] = {
        {"socks5 without auth", Req(TSocksKind::Socks5), B({5, 1, 0})},
        {"socks5 with user code", Req(TSocksKind::Socks5, "u", "p", socksAuthenticateUsercode), B({5, 1, 2})},
        {"socks4 carries the address and user id", Req(TSocksKind::Socks4, "joe"),
         B({4, 1, 0, 23, 127, 0, 0, 1}) + "joe" + B({0})},
        {"socks4a carries the name", Req(TSocksKind::Socks4A),
         B({4, 1, 0, 23, 0, 0, 0, 1, 0}) + "bbs.example" + B({0})},
        {"http without user", Req(TSocksKind::Http),
         "CONNECT bbs.example:23 HTTP/1.1\r\nHost: bbs.example:23\r\n\r\n"},
        {"http with user, whatever the auth switch says", Req(TSocksKind::Http, "Aladdin", "open sesame"),
         "CONNECT bbs.example:23 HTTP/1.1\r\nHost: bbs.example:23\r\n"
         "Proxy-Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n\r\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSocksNegotiator n;
        EXPECT_EQ(n.Start(c.req), c.want);
    }
    TSocksRequest v6 = Req(TSocksKind::Http);
    v6.Host = "::1";
    EXPECT_EQ(TSocksNegotiator().Start(v6), "CONNECT [::1]:23 HTTP/1.1\r\nHost: [::1]:23\r\n\r\n");
    EXPECT_EQ(EncodeStr(""), "");
    EXPECT_EQ(EncodeStr("a"), "YQ==");
    EXPECT_EQ(EncodeStr("ab"), "YWI=");
    EXPECT_EQ(EncodeStr("abc"), "YWJj");
}

TEST(SocksNegotiator, RequestsThatCannotBeEncodedAreRefused) {
    EXPECT_EQ(TSocksNegotiator::Check(Req(TSocksKind::Socks5)), "");
    auto longUser = Req(TSocksKind::Socks5, std::string(256, 'u'), "p", socksAuthenticateUsercode);
    EXPECT_NE(TSocksNegotiator::Check(longUser), "");
    auto longHost = Req(TSocksKind::Socks5);
    longHost.Host = std::string(256, 'h');
    EXPECT_NE(TSocksNegotiator::Check(longHost), "");
    auto injected = Req(TSocksKind::Http);
    injected.Host = "a:1 HTTP/1.1\r\nX-Evil: 1\r\n";
    EXPECT_NE(TSocksNegotiator::Check(injected), "");
    auto nulUser = Req(TSocksKind::Socks4, std::string("a\0b", 3));
    EXPECT_NE(TSocksNegotiator::Check(nulUser), "");
}

// One exchange: the proxy's reply in rounds, what the client sends after each round.
struct Exchange {
    const char* name;
    TSocksRequest req;
    std::vector<std::string> rounds;   // proxy bytes, one round per client request
    std::vector<std::string> sends;    // what the client sends after each round
    TSocksNegotiator::Step end;
    int code = 0;
    std::string text{};
    std::string bound{};               // addr:port on success
    std::string leftover{};            // bytes after the last reply
    std::string auth{};                // auth states seen: S start, K success, N not required
};

std::vector<Exchange> Exchanges() {
    using St = TSocksNegotiator::Step;
    const std::string conn5 = B({5, 1, 0, 3, 11}) + "bbs.example" + B({0, 23});
    const std::string auth5 = B({1, 3}) + "bob" + B({2}) + "pw";
    const std::string ok5 = B({5, 0, 0, 1, 10, 0, 0, 7, 0x1f, 0x90});
    return {
        {"socks5 success with banner after it", Req(TSocksKind::Socks5), {B({5, 0}), ok5 + "SSH-2.0-x\r\n"},
         {conn5, ""}, St::Succeeded, 0, "", "10.0.0.7:8080", "SSH-2.0-x\r\n"},
        {"socks5 user code accepted", Req(TSocksKind::Socks5, "bob", "pw", socksAuthenticateUsercode),
         {B({5, 2}), B({1, 0}), ok5}, {auth5, conn5, ""}, St::Succeeded, 0, "", "10.0.0.7:8080", "", "SK"},
        {"socks5 user code not required", Req(TSocksKind::Socks5, "bob", "pw", socksAuthenticateUsercode),
         {B({5, 0}), ok5}, {conn5, ""}, St::Succeeded, 0, "", "10.0.0.7:8080", "", "N"},
        {"socks5 user code rejected", Req(TSocksKind::Socks5, "bob", "pw", socksAuthenticateUsercode),
         {B({5, 2}), B({1, 1})}, {auth5, ""}, St::Failed, 20015, "socks authentication failed", "", "", "S"},
        {"socks5 auth reply with a bad version", Req(TSocksKind::Socks5, "bob", "pw", socksAuthenticateUsercode),
         {B({5, 2}), B({7, 0})}, {auth5, ""}, St::Failed, 20002, "socks version error", "", "", "S"},
        {"socks5 bad version", Req(TSocksKind::Socks5), {B({4, 0})}, {""}, St::Failed, 20002, "socks version error"},
        {"socks5 method refused", Req(TSocksKind::Socks5), {B({5, 0xff})}, {""}, St::Failed, 20003,
         "authentification method not acceptable"},
        {"socks5 connection refused", Req(TSocksKind::Socks5), {B({5, 0}), B({5, 5, 0, 1, 0, 0, 0, 0, 0, 0})},
         {conn5, ""}, St::Failed, 20008, "connection refused"},
        {"socks5 general failure", Req(TSocksKind::Socks5), {B({5, 0}), B({5, 1})}, {conn5, ""}, St::Failed, 20004,
         "general SOCKS server failure"},
        {"socks5 unassigned code", Req(TSocksKind::Socks5), {B({5, 0}), B({5, 9})}, {conn5, ""}, St::Failed, 20012,
         "unassigned error #9"},
        {"socks5 domain bound address", Req(TSocksKind::Socks5), {B({5, 0}), B({5, 0, 0, 3, 4}) + "host" + B({0, 80})},
         {conn5, ""}, St::Succeeded, 0, "", "host:80"},
        {"socks5 long domain bound address", Req(TSocksKind::Socks5),
         {B({5, 0}), B({5, 0, 0, 3, 200}) + std::string(200, 'n') + B({0, 80}) + "x"}, {conn5, ""}, St::Succeeded, 0,
         "", std::string(200, 'n') + ":80", "x"},
        {"socks5 IPv6 bound address", Req(TSocksKind::Socks5),
         {B({5, 0}), B({5, 0, 0, 4, 0x20, 1, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 22})}, {conn5, ""},
         St::Succeeded, 0, "", "2001:db8::1:22"},
        {"socks5 unknown address type", Req(TSocksKind::Socks5), {B({5, 0}), B({5, 0, 0, 9, 0})}, {conn5, ""},
         St::Failed, 20011, "address type not supported"},
        {"socks4 granted", Req(TSocksKind::Socks4), {B({0, 90, 0, 0, 0, 0, 0, 0}) + "hello"}, {""}, St::Succeeded, 0,
         "", ":", "hello"},
        {"socks4 rejected", Req(TSocksKind::Socks4), {B({0, 91, 0, 0, 0, 0, 0, 0})}, {""}, St::Failed, 20016,
         "request rejected or failed"},
        {"socks4 refused", Req(TSocksKind::Socks4), {B({0, 92, 0, 0, 0, 0, 0, 0})}, {""}, St::Failed, 20008,
         "connection refused"},
        {"socks4 identd mismatch", Req(TSocksKind::Socks4), {B({0, 93, 0, 0, 0, 0, 0, 0})}, {""}, St::Failed, 20015,
         "authentification failed"},
        {"socks4 unknown code", Req(TSocksKind::Socks4), {B({0, 99, 0, 0, 0, 0, 0, 0})}, {""}, St::Failed, 20012,
         "unassigned error #99"},
        {"socks4 bad version", Req(TSocksKind::Socks4A), {B({4, 90, 0, 0, 0, 0, 0, 0})}, {""}, St::Failed, 20002,
         "socks version error"},
        {"http 200 with data after the header", Req(TSocksKind::Http),
         {"HTTP/1.0 200 Connection established\r\nProxy-agent: x\r\n\r\n" + B({255, 253, 24})}, {""}, St::Succeeded,
         0, "", ":", B({255, 253, 24})},
        {"http 200 even with an html body type", Req(TSocksKind::Http),
         {"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n"}, {""}, St::Succeeded, 0, "", ":"},
        {"http 403", Req(TSocksKind::Http), {"HTTP/1.1 403 Access violation\r\nContent-Type: text/html\r\n\r\n<html>"},
         {""}, St::Failed, 20003, "HTTP/1.1 403 Access violation"},
        {"http 407", Req(TSocksKind::Http), {"HTTP/1.0 407 Proxy Authentication Required\r\n\r\n"}, {""}, St::Failed,
         20015, "HTTP/1.0 407 Proxy Authentication Required"},
        {"http 401", Req(TSocksKind::Http), {"HTTP/1.0 401 Unauthorized\r\n\r\n"}, {""}, St::Failed, 20015,
         "HTTP/1.0 401 Unauthorized"},
        {"http 502 without html", Req(TSocksKind::Http), {"HTTP/1.1 502 Bad Gateway\r\n\r\n"}, {""}, St::Failed, 20003,
         "HTTP/1.1 502 Bad Gateway"},
        {"not http", Req(TSocksKind::Http), {"SSH-2.0-OpenSSH\r\n\r\n"}, {""}, St::Failed, 20002,
         "not an HTTP proxy reply"},
    };
}

struct Result {
    TSocksNegotiator::Step end = TSocksNegotiator::Step::Pending;
    std::vector<std::string> sends;
    int code = 0;
    std::string text, bound, leftover, auth;
};

// Plays the exchange, cutting each round at the given points.
Result Play(const Exchange& x, const std::vector<size_t>& cuts) {
    TSocksNegotiator n;
    Result r;
    n.OnAuthState = [&](TSocksAuthState s) { r.auth += "SKFN"[s]; };
    n.Start(x.req);
    for (size_t round = 0; round < x.rounds.size() && r.end == TSocksNegotiator::Step::Pending; ++round) {
        const std::string& in = x.rounds[round];
        std::string out;
        std::vector<size_t> points;
        for (size_t c : cuts)
            if (c > 0 && c < in.size()) points.push_back(c);
        points.push_back(in.size());
        size_t at = 0;
        for (size_t p : points) {
            if (p <= at) continue;
            size_t used = 0;
            r.end = n.Feed(std::string_view(in).substr(at, p - at), out, used);
            at += used;
            if (r.end == TSocksNegotiator::Step::Succeeded) r.leftover = in.substr(at);
            if (r.end != TSocksNegotiator::Step::Pending) break;
        }
        r.sends.push_back(out);
    }
    r.code = n.ErrorCode();
    r.text = n.ErrorText();
    if (r.end == TSocksNegotiator::Step::Succeeded) r.bound = n.BoundAddr() + ":" + n.BoundPort();
    return r;
}

void Expect(const Exchange& x, const Result& r, const std::string& how) {
    EXPECT_EQ(r.end, x.end) << how;
    EXPECT_EQ(r.sends, x.sends) << how;
    EXPECT_EQ(r.code, x.code) << how;
    EXPECT_EQ(r.text, x.text) << how;
    EXPECT_EQ(r.bound, x.end == TSocksNegotiator::Step::Succeeded ? x.bound : "") << how;
    EXPECT_EQ(r.leftover, x.leftover) << how;
    EXPECT_EQ(r.auth, x.auth) << how;
}

TEST(SocksNegotiator, EveryReplyAtEverySplit) {
    for (const Exchange& x : Exchanges()) {
        SCOPED_TRACE(x.name);
        Expect(x, Play(x, {}), "whole");
        size_t longest = 0;
        for (auto& r : x.rounds) longest = std::max(longest, r.size());
        for (size_t k = 1; k < longest; ++k) Expect(x, Play(x, {k}), "split at " + std::to_string(k));
        std::vector<size_t> each;
        for (size_t k = 1; k < longest; ++k) each.push_back(k);
        Expect(x, Play(x, each), "one byte per read");
    }
}

TEST(SocksNegotiator, NothingMayFollowTheAuthenticationReply) {
    TSocksNegotiator n;
    n.Start(Req(TSocksKind::Socks5, "bob", "pw", socksAuthenticateUsercode));
    std::string out;
    size_t used = 0;
    ASSERT_EQ(n.Feed(B({5, 2}), out, used), TSocksNegotiator::Step::Pending);
    EXPECT_EQ(n.Feed(B({1, 0, 9}), out, used), TSocksNegotiator::Step::Failed);
    EXPECT_EQ(n.ErrorCode(), 20001);
    EXPECT_EQ(n.ErrorText(), "too much data availaible");
}

TEST(SocksNegotiator, HttpHeaderIsBounded) {
    TSocksNegotiator n;
    n.Start(Req(TSocksKind::Http));
    std::string out;
    size_t used = 0;
    std::string flood = "HTTP/1.1 200 OK\r\n" + std::string(TSocksNegotiator::MaxHttpReply, 'h');
    EXPECT_EQ(n.Feed(flood, out, used), TSocksNegotiator::Step::Failed);
    EXPECT_EQ(n.ErrorCode(), 20003);
}

}  // namespace

namespace {

// Random replies end in success, failure or a wait, and never consume what is not there.
TEST(SocksNegotiator, RandomRepliesAreHandled) {
    uint32_t seed = 99;
    auto next = [&] { return seed = seed * 1103515245 + 12345, (seed >> 16) & 0xff; };
    const TSocksKind kinds[] = {TSocksKind::Socks4, TSocksKind::Socks4A, TSocksKind::Socks5, TSocksKind::Http};
    for (int round = 0; round < 4000; ++round) {
        TSocksNegotiator n;
        TSocksRequest r = Req(kinds[round % 4], "u", "p", round % 8 < 4 ? socksNoAuthentication : socksAuthenticateUsercode);
        n.Start(r);
        for (int piece = 0; piece < 4; ++piece) {
            std::string in(next() % 40, '\0');
            for (char& c : in) c = char(next() % 4 == 0 ? "\x05\x00\x01\x02\x03\x04\r\n"[next() % 8] : next());
            std::string out;
            size_t used = 0;
            auto st = n.Feed(in, out, used);
            ASSERT_LE(used, in.size());
            if (st != TSocksNegotiator::Step::Pending) break;
        }
    }
}

}  // namespace
