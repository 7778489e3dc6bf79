// The session and channel bases: credential callbacks, raw send, write queue.
#include <gtest/gtest.h>

#include "net/ssh/sshchannel.h"
#include "net/ssh/sshsession.h"

using namespace norva;

namespace {

TEST(SSHSessionBase, CredentialsAndRawSend) {
    TSSHSession s;
    std::string value = "kept";
    EXPECT_EQ(s.AskUserName(value), TSSHAnswer::Yes);  // no callback: value unchanged, not cancelled
    EXPECT_EQ(value, "kept");
    // Callbacks receive the session and the value by reference, and may overwrite the value.
    s.OnPassword = [](TSSHSession&, std::string& v) { v = "secret"; return TSSHAnswer::Yes; };
    s.OnUserName = [](TSSHSession&, std::string&) { return TSSHAnswer::No; };
    EXPECT_EQ(s.AskPassword(value), TSSHAnswer::Yes);
    EXPECT_EQ(value, "secret");
    EXPECT_EQ(s.AskUserName(value), TSSHAnswer::No);
    // Pending is passed back as is, without being turned into Yes or No.
    s.OnUserName = [](TSSHSession&, std::string&) { return TSSHAnswer::Pending; };
    EXPECT_EQ(s.AskUserName(value), TSSHAnswer::Pending);

    EXPECT_EQ(s.SendRaw("x", 1), -1);  // nothing to send through yet
    std::string sent;
    s.RawSender = [&](const void* d, int n) { sent.append(static_cast<const char*>(d), size_t(n)); return n; };
    EXPECT_EQ(s.SendRaw("abc", 3), 3);
    EXPECT_EQ(sent, "abc");
    EXPECT_FALSE(s.Closing);
    // Closing is the flag that the read loops check before reading more.
    s.PeerDisconnected(2);
    EXPECT_TRUE(s.Closing);
}

TEST(SSHChannelBase, WriteQueuesAndFlushes) {
    // Counts Flush calls so the test can see when a write triggers one.
    struct Counting : TSSHChannel {
        using TSSHChannel::TSSHChannel;
        int flushes = 0;
        void Flush() override { ++flushes; }
    };
    TSSHSession s;
    Counting ch(s);
    EXPECT_EQ(&ch.Session(), &s);
    ch.FireData(reinterpret_cast<const uint8_t*>("x"), 1);  // the default handler does nothing
    ch.Write("hello ", 6);
    ch.Append("world", 5);
    EXPECT_EQ(ch.OutBuffer.View(), "hello world");
    // The two calls together flush once, and both pieces land in OutBuffer in order.
    EXPECT_EQ(ch.flushes, 1);
    std::string got;
    // Once OnData is set, FireData hands the bytes to it unchanged.
    ch.OnData = [&](const uint8_t* b, int n) { got.append(reinterpret_cast<const char*>(b), size_t(n)); };
    ch.FireData(reinterpret_cast<const uint8_t*>("data"), 4);
    EXPECT_EQ(got, "data");
}

}  // namespace
