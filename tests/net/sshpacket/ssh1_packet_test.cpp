// SSH-1 packets framed by our sender and parsed back, in the clear and with des3; the
// checks on length, checksum and single-string messages.
#include <gtest/gtest.h>

#include "net/ssh/sshbn.h"
#include "net/ssh/sshcrc.h"
#include "net/ssh/sshmsg.h"
#include "net/sshcrypto/tools.h"
#include "peers.h"

using namespace norva;
using namespace sshtest;

namespace {

// Deterministic, non-repeating bytes (i*13+5, truncated to a byte) so that misplaced offsets show.
std::string Body(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char(i * 13 + 5);
    return s;
}

std::string Str(std::string_view s) {
    std::string out(4, '\0');
    PutBE32(reinterpret_cast<uint8_t*>(out.data()), uint32_t(s.size()));
    return out + std::string(s);
}

// Returns the ESSHError text raised by f, or "" when none was raised.
template <class F> std::string ErrorOf(F&& f) {
    try {
        f();
    } catch (const ESSHError& e) {
        return e.what();
    }
    return {};
}

TEST(SSH1Packets, PaddingAndRoundTripClearAndKeyed) {
    for (bool keyed : {false, true}) {
        Ssh1End client, server;
        if (keyed) KeySsh1(client, server, 'a');
        for (size_t len = 0; len <= 16; ++len) {
            client.wire.clear();
            client.Send(SSH1_CMSG_USER, Body(len));
            const auto* w = reinterpret_cast<const uint8_t*>(client.wire.data());
            // The length counts the type byte, the body and the 4-byte CRC, but not the padding.
            const uint32_t length = GetBE32(w);
            EXPECT_EQ(length, len + 1 + 4);
            // Padding is 1 to 8 bytes, never 0. For example, len 0 gives length 5 and pad 3 (12
            // bytes on the wire); len 3 gives length 8 and a full pad of 8.
            const size_t pad = 8 - length % 8;
            EXPECT_EQ(client.wire.size(), 4 + pad + length) << len;
            if (!keyed) {
                const size_t n = client.wire.size();
                // The CRC is the last 4 bytes and covers the padding, the type and the body.
                EXPECT_EQ(GetBE32(w + n - 4), SSH1CRC32(w + 4, n - 8));
                EXPECT_EQ(client.wire.substr(4 + pad + 1, len), Body(len));
            }
            server.Feed(client.wire);
            // The server keeps every earlier message across iterations, so the count grows with
            // len.
            ASSERT_EQ(server.received.size(), len + 1);
            EXPECT_EQ(server.received.back(), (Message{SSH1_CMSG_USER, Body(len)}));
        }
    }
}

TEST(SSH1Packets, EverySplitOfTheInput) {
    Ssh1End client;
    client.Send(SSH1_SMSG_STDOUT_DATA, Str("hello"));
    client.Send(SSH1_SMSG_SUCCESS, "");
    client.Send(SSH1_CMSG_USER, Body(33));
    const std::vector<Message> expect = {
        {SSH1_SMSG_STDOUT_DATA, Str("hello")}, {SSH1_SMSG_SUCCESS, ""}, {SSH1_CMSG_USER, Body(33)}};
    for (bool keyed : {false, true}) {
        Ssh1End c;
        Ssh1End probe;
        // probe only takes the receiving half of the key pair.
        if (keyed) KeySsh1(c, probe, 'z');
        c.Send(SSH1_SMSG_STDOUT_DATA, Str("hello"));
        c.Send(SSH1_SMSG_SUCCESS, "");
        c.Send(SSH1_CMSG_USER, Body(33));
        for (size_t cut = 0; cut <= c.wire.size(); ++cut) {
            Ssh1End s, other;
            // Each cut gets a new receiver, keyed from the same seed as c so it decrypts from the
            // start of the stream.
            if (keyed) KeySsh1(other, s, 'z');
            s.Feed(c.wire.substr(0, cut));
            s.Feed(c.wire.substr(cut));
            ASSERT_EQ(s.received, expect) << "cut " << cut << (keyed ? " keyed" : "");
        }
    }
}

std::string RawSsh1(uint32_t length, std::string sealed) {
    std::string p(4, '\0');
    PutBE32(reinterpret_cast<uint8_t*>(p.data()), length);
    return p + sealed;
}

TEST(SSH1Packets, FramingErrors) {
    Ssh1End client;
    client.Send(SSH1_CMSG_USER, "user");
    std::string badCrc = client.wire;
    // "user" gives length 9 and 7 bytes of padding at offsets 4 to 10, so byte 6 is padding that
    // the CRC covers.
    badCrc[6] ^= 1;
    struct Case { std::string input; const char* error; };
    const Case cases[] = {
        {RawSsh1(10'000'001, ""), "Packet Size too big"},
        {RawSsh1(0xFFFFFFFF, ""), "Packet Size too big"},
        {RawSsh1(0, std::string(8, '\0')), "Bad packet length"},
        {RawSsh1(4, std::string(8, '\0')), "Bad packet length"},
        {badCrc, "Bad CRC"},
    };
    for (const auto& c : cases) {
        Ssh1End s;
        EXPECT_EQ(ErrorOf([&] { s.Feed(c.input); }), c.error) << Hex(c.input);
        // A framing error passes nothing on.
        EXPECT_TRUE(s.received.empty());
    }
}

// Messages that are one string must be exactly that long; the others are not checked.
TEST(SSH1Packets, SingleStringMessages) {
    // ok means no error is expected; passedOn means the handler sees the message. DEBUG and IGNORE
    // are taken by the packet layer even when valid.
    struct Case { int type; std::string body; bool ok; bool passedOn; };
    const Case cases[] = {
        {SSH1_SMSG_STDOUT_DATA, Str("abc"), true, true},
        {SSH1_SMSG_STDOUT_DATA, Str("abc") + "x", false, false},
        {SSH1_SMSG_STDERR_DATA, Str("abcd").substr(0, 6), false, false},
        {SSH1_SMSG_STDERR_DATA, Str(""), true, true},
        {SSH1_MSG_DEBUG, Str("debug text"), true, false},
        {SSH1_MSG_DEBUG, "", false, false},
        {SSH1_SMSG_AUTH_TIS_CHALLENGE, Str("challenge"), true, true},
        {SSH1_SMSG_AUTH_TIS_CHALLENGE, Str("challenge") + "zz", false, false},
        {SSH1_SMSG_AUTH_CCARD_CHALLENGE, std::string("\xff\xff\xff\xff", 4), false, false},
        {SSH1_MSG_IGNORE, "anything", true, false},
        {SSH1_SMSG_SUCCESS, "extra bytes are not checked", true, true},
    };
    for (const auto& c : cases) {
        Ssh1End client, server;
        client.Send(c.type, c.body);
        const std::string err = ErrorOf([&] { server.Feed(client.wire); });
        EXPECT_EQ(err, c.ok ? "" : "received strange string length") << c.type << " " << Hex(c.body);
        EXPECT_EQ(server.received.size(), c.passedOn ? 1u : 0u) << c.type;
    }
}

TEST(SSH1Packets, DisconnectStopsTheLoopAndReadersUseTheSsh1Mpint) {
    Ssh1End client, server;
    BNPtr v = BNFromHex("1234567");
    // PutMPInt on the SSH-1 sender writes the SSH-1 form, checked in the body below.
    client.sender.BeginPacket(SSH1_SMSG_PUBLIC_KEY);
    client.sender.PutMPInt(v.get());
    client.sender.SendPacket();
    client.Send(SSH1_MSG_DISCONNECT, Str("bye"));
    const size_t restAt = client.wire.size();
    client.Send(SSH1_SMSG_SUCCESS, "");
    server.Feed(client.wire);
    EXPECT_TRUE(server.Closing);
    // The SUCCESS packet after DISCONNECT stays in InBuffer unread.
    EXPECT_EQ(size_t(server.InBuffer.Length()), client.wire.size() - restAt);
    ASSERT_EQ(server.received.size(), 1u);
    // 0x1234567 has 25 bits, so the count is 0019, followed by its 4 bytes.
    EXPECT_EQ(Hex(server.received[0].body), "001901234567");
}

}  // namespace
