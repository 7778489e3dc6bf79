// The SSH-2 session channel's flow control and window changes, on plaintext packets.
#include "net/sshsession/ssh2session.h"

#include "net/ssh/sshmsg.h"

#include <gtest/gtest.h>

#include <vector>

using namespace norva;

namespace {

// Fixed answers for the session's host callbacks: an 80x24 vt100 terminal, incoming data dropped,
// and every host key accepted.
struct Host : TSSHSessionHost {
    std::string TermType() const override { return "vt100"; }
    int Cols() const override { return 80; }
    int Rows() const override { return 24; }
    void ChannelData(const uint8_t*, int) override {}
    void FireSessionConnected(int) override {}
    TSSHAnswer AcceptHostKey(const std::string&, const std::string&, std::string&) override { return TSSHAnswer::Yes; }
};

// Messages sent before any keys: type byte and the rest of each payload.
struct Sent {
    std::vector<std::pair<int, std::string>> messages;
    // Splits a run of plaintext packets. Each packet has a 4-byte big-endian length covering the
    // padding-length byte, the payload and the padding. The payload is therefore len - 1 - pad
    // bytes after the first 5, and the next packet starts 4 + len bytes on. Example: len 12 with
    // pad 4 leaves a 7-byte payload.
    void Add(const void* d, int n) {
        std::string p(static_cast<const char*>(d), size_t(n));
        while (p.size() >= 5) {
            const uint32_t len = GetBE32(reinterpret_cast<const uint8_t*>(p.data()));
            const uint8_t pad = uint8_t(p[4]);
            const std::string payload = p.substr(5, len - 1 - pad);
            messages.emplace_back(uint8_t(payload[0]), payload.substr(1));
            p.erase(0, 4 + len);
        }
    }
};

struct Fixture {
    Host host;
    TSSH2Session s{host};
    Sent sent;
    TSSH2Channel* ch = nullptr;
    // Every packet the session sends lands in sent. The messages from opening the session channel
    // are cleared, so tests see only what they cause.
    Fixture() {
        s.RawSender = [this](const void* d, int n) {
            sent.Add(d, n);
            return n;
        };
        s.OpenSessionChannel();
        ch = s.Main();
        sent.messages.clear();
    }
    // Sets the fields a channel-open confirmation would set, with remote id 7, without any packet
    // passing.
    void Confirm(uint64_t window, uint32_t maxPacket) {
        ch->RemoteId = 7;
        ch->RemoteWindow = window;
        ch->RemoteMaxPacket = maxPacket;
        ch->Confirmed = true;
    }
    // A CHANNEL_DATA body holds a 4-byte recipient id and a 4-byte length before the data, hence
    // the minus 8.
    std::vector<size_t> DataSizes() const {
        std::vector<size_t> sizes;
        for (const auto& [type, body] : sent.messages)
            if (type == SSH2_MSG_CHANNEL_DATA) sizes.push_back(body.size() - 8);
        return sizes;
    }
};

TEST(SSH2Channel, FlushFollowsWindowAndMaximumPacket) {
    struct Case {
        const char* name;
        uint64_t window;
        uint32_t maxPacket;
        int write;
        std::vector<size_t> sizes;
        uint64_t windowAfter;
    } cases[] = {
        {"packets_cut_at_maximum", 100000, 1000, 2500, {1000, 1000, 500}, 97500},
        {"window_limits", 1500, 1000, 2500, {1000, 500}, 0},
        // A window of 2^31 or more is a large window, not a negative one.
        {"window_of_2_to_31", 0x80000000ull, 0x8000, 40000, {0x8000, 40000 - 0x8000}, 0x80000000ull - 40000},
        {"window_of_2_to_32_less_1", 0xFFFFFFFFull, 0x8000, 10, {10}, 0xFFFFFFFFull - 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.Confirm(c.window, c.maxPacket);
        std::string data(size_t(c.write), 'd');
        f.ch->Write(data.data(), int(data.size()));
        EXPECT_EQ(f.DataSizes(), c.sizes);
        EXPECT_EQ(f.ch->RemoteWindow, c.windowAfter);
    }
}

// Data written before confirmation waits, and a zero window still holds it back. Two additions of
// 2^32-1 stop at 2^32-1 instead of wrapping, and then the 3 bytes go out.
TEST(SSH2Channel, QueuedUntilConfirmedAndWindowOpens) {
    Fixture f;
    f.ch->Write("abc", 3);
    EXPECT_TRUE(f.DataSizes().empty());  // no confirmation yet
    f.Confirm(0, 1000);
    f.ch->Flush();
    EXPECT_TRUE(f.DataSizes().empty());  // window closed
    f.ch->AddRemoteWindow(0xFFFFFFFFu);
    f.ch->AddRemoteWindow(0xFFFFFFFFu);
    EXPECT_EQ(f.ch->RemoteWindow, 0xFFFFFFFFull);  // kept within 32 bits
    f.ch->Flush();
    EXPECT_EQ(f.DataSizes(), std::vector<size_t>{3});
}

TEST(SSH2Channel, WindowChangeOnlyOnceConfirmed) {
    Fixture f;
    f.s.ChangeWindowSize(100, 30);
    EXPECT_TRUE(f.sent.messages.empty());  // the pty request will carry the size
    f.Confirm(1000, 1000);
    // ShellState is set directly to the pty-requested state, in which a size change goes out as a
    // window-change request.
    f.s.ShellState = TSSH2ShellState::PtyRequested;
    f.s.ChangeWindowSize(100, 30);
    ASSERT_EQ(f.sent.messages.size(), 1u);
    const auto& [type, body] = f.sent.messages[0];
    EXPECT_EQ(type, SSH2_MSG_CHANNEL_REQUEST);
    // recipient 7, "window-change", false, cols 100, rows 30, 0, 0
    EXPECT_EQ(body, std::string("\0\0\0\x07\0\0\0\x0dwindow-change\0\0\0\0\x64\0\0\0\x1e", 30) +
                        std::string(8, '\0'));
}

TEST(SSH2Channel, DuplicateChannelIsRefused) {
    Fixture f;
    // Id 0 is already taken by the session channel the fixture opened, so a second channel with
    // that id throws.
    EXPECT_THROW(f.s.AddChannel(std::make_unique<TSSH2Channel>(f.s, 0)), ESSHError);
}

}  // namespace
