// SSH-2 packets framed by our sender and parsed back by our receiver, in the clear and
// with 3des-cbc + hmac-sha1, at every split of the input; the framing checks and the
// transport message table.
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

class SSH2Packets : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) KeyDirection(client, server, 'k');
    }
    Ssh2End client, server;
};

TEST_P(SSH2Packets, FramingAndPaddingForEveryPayloadLength) {
    const int block = 8, mac = GetParam() ? 20 : 0;
    for (size_t len = 0; len <= 40; ++len) {
        client.wire.clear();
        client.Send(SSH2_MSG_SERVICE_REQUEST, Body(len));
        const std::string& w = client.wire;
        ASSERT_EQ((w.size() - size_t(mac)) % block, 0u) << len;
        if (!GetParam()) {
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
        if (GetParam()) {
            Ssh2End c;
            KeyDirection(c, s, 'k');
        }
        s.Feed(wire.substr(0, cut));
        s.Feed(wire.substr(cut));
        ASSERT_EQ(s.received, expect) << "cut at " << cut;
    }
    Ssh2End bytewise;
    if (GetParam()) {
        Ssh2End c;
        KeyDirection(c, bytewise, 'k');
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
        if (GetParam()) {
            Ssh2End c;
            KeyDirection(c, s, 'k');
        }
        std::string bad = wire;
        bad[i] ^= 0x40;
        const std::string err = ErrorOf([&] { s.Feed(bad); });
        if (GetParam()) {
            // With a MAC nothing altered gets through; the length field may fail first.
            EXPECT_TRUE(s.received.empty()) << i;
            if (s.InBuffer.Length() == 0) {
                EXPECT_FALSE(err.empty()) << i;
            }
        } else if (i >= 6) {
            EXPECT_EQ(s.received.size(), 1u);  // no integrity check in the clear
        }
    }
    if (GetParam()) {
        Ssh2End s;
        Ssh2End c;
        KeyDirection(c, s, 'k');
        std::string bad = wire;
        bad.back() ^= 1;
        EXPECT_EQ(ErrorOf([&] { s.Feed(bad); }), "Bad HMAC received");
    }
}

INSTANTIATE_TEST_SUITE_P(ClearAndKeyed, SSH2Packets, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Keyed" : "Clear"; });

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
    EXPECT_EQ(s.receiver.State, 1);
}

TEST(SSH2Framing, ReadersStopAtTheEndOfThePayload) {
    Ssh2End client, server;
    std::string field;
    field += std::string("\0\0\0\x05", 4) + "hello";
    client.Send(SSH2_MSG_SERVICE_REQUEST, field);
    client.Send(SSH2_MSG_SERVICE_ACCEPT, std::string("\0\0\0\x09", 4) + "hel");  // string cut short
    struct Reader : Ssh2End {
        std::vector<std::string> results;
        void HandlePacket(TSSHPacketReceiver& r) override {
            try {
                results.push_back(r.GetString());
                r.GetByte();  // nothing left: padding must not be read
                results.push_back("read past the payload");
            } catch (const ESSHError& e) {
                results.push_back(e.what());
            }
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
        void HandlePacket(TSSHPacketReceiver& r) override {
            Ssh2End::HandlePacket(r);
            if (r.MessageType == SSH2_MSG_NEWKEYS) {
                Ssh2End scratch;
                KeyDirection(scratch, *this, 'n');
            }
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
