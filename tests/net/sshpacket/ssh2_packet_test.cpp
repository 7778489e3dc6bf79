// SSH-2 packets framed by our sender and parsed back by our receiver, in the clear and
// under every cipher and MAC mode, at every split of the input; the framing checks, the
// transport message table and strict key exchange.
#include <gtest/gtest.h>

#include "net/ssh/sshmsg.h"
#include "net/sshcrypto/tools.h"
#include "peers.h"

using namespace norva;
using namespace sshtest;

namespace {

std::string Body(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char(i * 37 + 11);
    return s;
}

// Runs f and returns the ESSHError text it raised ("" when none).
template <class F> std::string ErrorOf(F&& f) {
    try {
        f();
    } catch (const ESSHError& e) {
        return e.what();
    }
    return {};
}

// A packet cipher mode: the cipher and MAC of one direction (no cipher: the clear).
struct Mode {
    const char* label;
    const char* cipher;
    const char* mac;
};
const Mode kModes[] = {
    {"Clear", nullptr, nullptr},
    {"Keyed", "3des-cbc", "hmac-sha1"},
    {"ChaCha20Poly1305", "chacha20-poly1305@openssh.com", nullptr},
    {"Aes128Gcm", "aes128-gcm@openssh.com", nullptr},
    {"Aes256Gcm", "aes256-gcm@openssh.com", nullptr},
    {"Aes128CtrSha256Etm", "aes128-ctr", "hmac-sha2-256-etm@openssh.com"},
    {"Aes192CtrSha512Etm", "aes192-ctr", "hmac-sha2-512-etm@openssh.com"},
    {"Aes256CtrSha256", "aes256-ctr", "hmac-sha2-256"},
    {"Aes128CtrSha512", "aes128-ctr", "hmac-sha2-512"},
    {"Des3CbcSha256Etm", "3des-cbc", "hmac-sha2-256-etm@openssh.com"},
};

class SSH2Packets : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override { Key(client, server); }
    bool Keyed() const { return GetParam().cipher != nullptr; }
    void Key(Ssh2End& from, Ssh2End& to) const {
        if (Keyed()) KeyDirection(from, to, 'k', GetParam().cipher, GetParam().mac ? GetParam().mac : "");
    }
    Ssh2End client, server;
};

TEST_P(SSH2Packets, FramingAndPaddingForEveryPayloadLength) {
    const TSSH2PacketCipher* c = client.Out.get();
    const int block = c ? c->BlockSize() : 8, mac = c ? c->TagLength() : 0;
    // Encrypt-then-MAC and AEAD align what follows the length field.
    const int apart = c && c->LengthApart() ? 4 : 0;
    for (size_t len = 0; len <= 40; ++len) {
        client.wire.clear();
        client.Send(SSH2_MSG_SERVICE_REQUEST, Body(len));
        const std::string& w = client.wire;
        ASSERT_EQ((w.size() - size_t(mac) - size_t(apart)) % size_t(block), 0u) << len;
        EXPECT_LE(w.size(), size_t(4 + 1 + 1 + len + block + 3 + mac)) << len;  // 4 to block + 3 padding
        if (!Keyed()) {
            const uint32_t length = GetBE32(reinterpret_cast<const uint8_t*>(w.data()));
            const int pad = uint8_t(w[4]);
            EXPECT_EQ(length + 4, w.size());
            EXPECT_GE(pad, 4);
            EXPECT_LE(pad, block + 3);
            EXPECT_EQ(int(length), 1 + 1 + int(len) + pad);
        }
        server.Feed(w);
        ASSERT_EQ(server.received.size(), len + 1);
        EXPECT_EQ(server.received.back(), (Message{SSH2_MSG_SERVICE_REQUEST, Body(len)}));
        EXPECT_EQ(server.InBuffer.Length(), 0);
    }
    EXPECT_EQ(client.SeqOut, 41u);
    EXPECT_EQ(server.SeqIn, 41u);
}

TEST_P(SSH2Packets, EverySplitOfTheInputGivesTheSameMessages) {
    client.Send(SSH2_MSG_KEXINIT, Body(3));
    client.Send(SSH2_MSG_USERAUTH_REQUEST, Body(60));
    client.Send(SSH2_MSG_CHANNEL_DATA, Body(0));
    const std::string wire = client.wire;
    const std::vector<Message> expect = {{SSH2_MSG_KEXINIT, Body(3)},
                                         {SSH2_MSG_USERAUTH_REQUEST, Body(60)},
                                         {SSH2_MSG_CHANNEL_DATA, Body(0)}};
    for (size_t cut = 0; cut <= wire.size(); ++cut) {
        Ssh2End s;
        {
            Ssh2End c;
            Key(c, s);
        }
        s.Feed(wire.substr(0, cut));
        s.Feed(wire.substr(cut));
        ASSERT_EQ(s.received, expect) << "cut at " << cut;
    }
    Ssh2End bytewise;
    {
        Ssh2End c;
        Key(c, bytewise);
    }
    for (char ch : wire) bytewise.Feed(std::string_view(&ch, 1));
    EXPECT_EQ(bytewise.received, expect);
    EXPECT_EQ(bytewise.SeqIn, 3u);
}

TEST_P(SSH2Packets, AnyCorruptByteIsRefused) {
    client.Send(SSH2_MSG_SERVICE_REQUEST, Body(30));
    const std::string wire = client.wire;
    for (size_t i = 0; i < wire.size(); ++i) {
        Ssh2End s;
        {
            Ssh2End c;
            Key(c, s);
        }
        std::string bad = wire;
        bad[i] ^= 0x40;
        const std::string err = ErrorOf([&] { s.Feed(bad); });
        if (Keyed()) {
            // With a MAC nothing altered gets through; the length field may fail first.
            EXPECT_TRUE(s.received.empty()) << i;
            if (s.InBuffer.Length() == 0) {
                EXPECT_FALSE(err.empty()) << i;
            }
        } else if (i >= 6) {
            EXPECT_EQ(s.received.size(), 1u);  // no integrity check in the clear
        }
    }
    if (Keyed()) {
        Ssh2End s;
        Ssh2End c;
        Key(c, s);
        std::string bad = wire;
        bad.back() ^= 1;
        EXPECT_EQ(ErrorOf([&] { s.Feed(bad); }), "Bad HMAC received");
    }
}

// The sequence number is in every MAC and nonce: a packet replayed, dropped or put out
// of order is refused under every keyed mode, in whatever form it is cut.
TEST(SSH2Framing, ReplayedOrReorderedPacketsAreRefused) {
    for (const Mode& m : kModes) {
        if (!m.cipher) continue;  // no integrity in the clear
        SCOPED_TRACE(m.label);
        Ssh2End client, unused;
        KeyDirection(client, unused, 'r', m.cipher, m.mac ? m.mac : "");
        client.Send(SSH2_MSG_SERVICE_REQUEST, Body(20));
        const std::string first = client.wire;
        client.Send(SSH2_MSG_SERVICE_REQUEST, Body(20));
        const std::string second = client.wire.substr(first.size());
        struct Case {
            const char* name;
            std::string wire;
            size_t accepted;
        } cases[] = {{"replayed", first + first, 1}, {"reordered", second + first, 0}, {"dropped", second, 0}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            Ssh2End s, from;
            KeyDirection(from, s, 'r', m.cipher, m.mac ? m.mac : "");
            std::string err = ErrorOf([&] { s.Feed(c.wire); });
            // A length that opened wrongly may still be waiting for its bytes.
            if (err.empty() && s.InBuffer.Length() > 0) err = "waiting";
            EXPECT_FALSE(err.empty());
            EXPECT_EQ(s.received.size(), c.accepted);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, SSH2Packets, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.label); });

std::string RawPacket(uint32_t length, uint8_t pad, std::string rest) {
    std::string p(5, '\0');
    PutBE32(reinterpret_cast<uint8_t*>(p.data()), length);
    p[4] = char(pad);
    return p + rest;
}

TEST(SSH2Framing, BadLengthsAreRefusedBeforeReading) {
    struct Case { std::string input; const char* error; };
    const Case cases[] = {
        {RawPacket(10'000'001, 4, "abc"), "Too big packet"},
        {RawPacket(0xFFFFFFFF, 4, "abc"), "Too big packet"},
        {RawPacket(0, 4, "abc"), "Bad packet length"},
        {RawPacket(3, 4, "abc"), "Bad packet length"},
        {RawPacket(13, 4, "abc"), "Bad packet length"},       // 4 + 13 not a multiple of 8
        {RawPacket(12, 3, "abc"), "Bad padding length"},      // under 4
        {RawPacket(12, 11, "abc"), "Bad padding length"},     // no room for the type byte
        {RawPacket(12, 255, "abc"), "Bad padding length"},
    };
    for (const auto& c : cases) {
        Ssh2End s;
        EXPECT_EQ(ErrorOf([&] { s.Feed(c.input); }), c.error) << Hex(c.input);
    }
    // The largest allowed length waits for its bytes instead of failing.
    Ssh2End s;
    EXPECT_EQ(ErrorOf([&] { s.Feed(RawPacket(9'999'996, 4, "abc")); }), "");
    EXPECT_EQ(s.receiver.State, TSSHReceiveState::AwaitRest);
}

TEST(SSH2Framing, ReadersStopAtTheEndOfThePayload) {
    Ssh2End client, server;
    std::string field;
    field += std::string("\0\0\0\x05", 4) + "hello";
    client.Send(SSH2_MSG_SERVICE_REQUEST, field);
    client.Send(SSH2_MSG_SERVICE_ACCEPT, std::string("\0\0\0\x09", 4) + "hel");  // string cut short
    struct Reader : Ssh2End {
        std::vector<std::string> results;
        TSSHPacketResult HandlePacket(TSSHPacketReceiver& r) override {
            try {
                results.push_back(r.GetString());
                r.GetByte();  // nothing left: padding must not be read
                results.push_back("read past the payload");
            } catch (const ESSHError& e) {
                results.push_back(e.what());
            }
            return TSSHPacketResult::Handled;
        }
    } reader;
    reader.Feed(client.wire);
    EXPECT_EQ(reader.results, (std::vector<std::string>{"hello", "bad packet format", "bad packet format"}));
}

TEST(SSH2Framing, DisconnectStopsTheLoopWithTheRestUnread) {
    Ssh2End client, server;
    client.Send(SSH2_MSG_SERVICE_REQUEST, "a");
    client.Send(SSH2_MSG_DISCONNECT, std::string("\0\0\0\x0b", 4) + std::string("\0\0\0\0\0\0\0\0", 8));
    const size_t restAt = client.wire.size();
    client.Send(SSH2_MSG_SERVICE_REQUEST, "b");
    server.Feed(client.wire);
    EXPECT_TRUE(server.Closing);
    EXPECT_EQ(server.disconnectReason, 11);
    EXPECT_EQ(server.received, (std::vector<Message>{{SSH2_MSG_SERVICE_REQUEST, "a"}}));
    EXPECT_EQ(size_t(server.InBuffer.Length()), client.wire.size() - restAt);
}

// One pass over every message number: taken silently, answered UNIMPLEMENTED with the
// rejected packet's sequence number, or passed on.
TEST(SSH2Framing, TransportTable) {
    auto in = [](int t, std::initializer_list<std::pair<int, int>> ranges) {
        for (auto [a, b] : ranges)
            if (t >= a && t <= b) return true;
        return false;
    };
    for (int t = 0; t < 256; ++t) {
        Ssh2End client, server;
        // Three packets first, so the rejected one has sequence number 3.
        for (int i = 0; i < 3; ++i) client.Send(SSH2_MSG_IGNORE, "");
        client.Send(t, std::string(4, '\0'));
        server.Feed(client.wire);
        const bool passOn = in(t, {{3, 3}, {5, 6}, {20, 21}, {30, 33}, {50, 53}, {60, 61}, {80, 82}, {90, 100}});
        const bool silent = t == 1 || t == 2 || t == 4;
        EXPECT_EQ(server.received.size(), passOn ? 1u : 0u) << t;
        if (passOn || silent) {
            EXPECT_TRUE(server.wire.empty()) << t;
        } else {
            Ssh2End peer;
            peer.Feed(server.wire);
            ASSERT_EQ(peer.received.size(), 1u) << t;
            EXPECT_EQ(peer.received[0], (Message{SSH2_MSG_UNIMPLEMENTED, std::string("\0\0\0\x03", 4)})) << t;
        }
        EXPECT_EQ(server.Closing, t == 1) << t;
    }
}

// Keys taken into use by the handler of NEWKEYS apply from the very next packet of the
// same read; the sequence numbers run on across the change.
TEST(SSH2Framing, KeysChangeBetweenPacketsOfOneRead) {
    struct Server : Ssh2End {
        TSSHPacketResult HandlePacket(TSSHPacketReceiver& r) override {
            Ssh2End::HandlePacket(r);
            if (r.MessageType == SSH2_MSG_NEWKEYS) {
                Ssh2End scratch;
                KeyDirection(scratch, *this, 'n');
            }
            return TSSHPacketResult::Handled;
        }
    } server;
    Ssh2End client, unused;
    client.Send(SSH2_MSG_KEXINIT, "k");
    client.Send(SSH2_MSG_NEWKEYS, "");
    KeyDirection(client, unused, 'n');
    client.Send(SSH2_MSG_SERVICE_REQUEST, Body(100));
    client.Send(SSH2_MSG_SERVICE_REQUEST, "z");
    server.Feed(client.wire);
    EXPECT_EQ(server.received, (std::vector<Message>{{SSH2_MSG_KEXINIT, "k"}, {SSH2_MSG_NEWKEYS, ""},
                                                     {SSH2_MSG_SERVICE_REQUEST, Body(100)},
                                                     {SSH2_MSG_SERVICE_REQUEST, "z"}}));
    EXPECT_EQ(server.SeqIn, 4u);
}

TEST(SSH2Framing, SequenceNumbersWrapAndFailedSendsClose) {
    Ssh2End client, server;
    KeyDirection(client, server, 'w');
    client.SeqOut = server.SeqIn = 0xFFFFFFFF;
    client.Send(SSH2_MSG_IGNORE, "x");
    client.Send(SSH2_MSG_SERVICE_REQUEST, "y");
    server.Feed(client.wire);
    EXPECT_EQ(server.SeqIn, 1u);
    EXPECT_EQ(server.received, (std::vector<Message>{{SSH2_MSG_SERVICE_REQUEST, "y"}}));

    client.failSends = true;
    EXPECT_EQ(ErrorOf([&] { client.Send(SSH2_MSG_IGNORE, ""); }), "connection lost while sending");
    EXPECT_TRUE(client.Closing);
    EXPECT_EQ(client.sender.Payload.Length(), 0);
}

}  // namespace

namespace {

// Strict key exchange: each NEWKEYS restarts the sequence numbers of its direction, and
// until the first NEWKEYS nothing but key-exchange messages may come.
TEST(SSH2Framing, StrictKeyExchange) {
    const char* kUnexpected = "Unexpected message during strict key exchange";
    struct Case {
        const char* name;
        bool clientStrict, serverStrict;
        std::vector<int> beforeNewKeys;  // sent between KEXINIT and the first NEWKEYS
        std::string error;
    } cases[] = {
        {"strict", true, true, {SSH2_MSG_KEXDH_INIT, SSH2_MSG_KEXDH_REPLY}, ""},
        {"ignore_during_the_first_exchange", true, true, {SSH2_MSG_IGNORE}, kUnexpected},
        {"debug_during_the_first_exchange", true, true, {SSH2_MSG_DEBUG}, kUnexpected},
        {"service_request_during_the_first_exchange", true, true, {SSH2_MSG_SERVICE_REQUEST}, kUnexpected},
        {"unimplemented_during_the_first_exchange", true, true, {SSH2_MSG_UNIMPLEMENTED}, kUnexpected},
        {"not_strict_takes_ignore", false, false, {SSH2_MSG_IGNORE}, ""},
        // One side restarting its numbers and the other not: the MAC tells.
        {"only_the_receiver_restarts", false, true, {}, "Bad HMAC received"},
    };
    struct Server : Ssh2End {
        char seed = 'a';
        TSSHPacketResult HandlePacket(TSSHPacketReceiver& r) override {
            Ssh2End::HandlePacket(r);
            if (r.MessageType != SSH2_MSG_NEWKEYS) return TSSHPacketResult::Handled;
            Ssh2End scratch;
            KeyDirection(scratch, *this, seed++, "aes128-ctr", "hmac-sha2-256-etm@openssh.com");
            return TSSHPacketResult::Handled;
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ssh2End client, unused;
        Server server;
        client.Strict = c.clientStrict;
        server.Strict = c.serverStrict;
        char seed = 'a';
        auto newKeys = [&] {
            client.Send(SSH2_MSG_NEWKEYS, "");
            KeyDirection(client, unused, seed++, "aes128-ctr", "hmac-sha2-256-etm@openssh.com");
        };
        client.Send(SSH2_MSG_KEXINIT, "k");
        for (int t : c.beforeNewKeys) client.Send(t, "x");
        newKeys();
        client.Send(SSH2_MSG_IGNORE, "");  // allowed once the first NEWKEYS is through
        client.Send(SSH2_MSG_SERVICE_REQUEST, "s");
        newKeys();  // a re-exchange restarts the numbers again
        client.Send(SSH2_MSG_SERVICE_REQUEST, "t");
        const uint32_t sent = uint32_t(c.beforeNewKeys.size()) + 6;
        EXPECT_EQ(client.SeqOut, c.clientStrict ? 1u : sent);

        EXPECT_EQ(ErrorOf([&] { server.Feed(client.wire); }), c.error);
        if (c.error.empty()) {
            ASSERT_FALSE(server.received.empty());
            EXPECT_EQ(server.received.back(), (Message{SSH2_MSG_SERVICE_REQUEST, "t"}));
            EXPECT_EQ(server.SeqIn, c.serverStrict ? 1u : sent);
        }
    }
}

}  // namespace
