// TTnCnx against inetutils telnetd on loopback: terminal type, window size, a resize, 0xFF both ways.
#include "net/telnet/tncnx.h"
#include "netpeers.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace norva;
using peers::WaitFor;

namespace {

TEST(TelnetdPeer, ShellSeesOurTerminalAndBytesRoundTrip) {
    if (!peers::HaveProgram("/usr/sbin/telnetd") || !peers::HaveProgram("/usr/bin/python3"))
        GTEST_SKIP() << "inetutils-telnetd or /usr/bin/python3 not installed";
    QProcess daemon;
    std::string error;
    const uint16_t port = testkit::StartReportingPort(
        daemon, "/usr/bin/python3", {NORVA_SOURCE_DIR "/tests/peers/telnet_host.py", "--show-term"}, &error);
    ASSERT_NE(port, 0) << error;

    TTnCnx cnx;
    std::string screen;
    cnx.OnDataAvailable = [&](TTnCnx*, char* b, int n) { screen.append(b, n); };
    auto seen = [&](const std::string& s) { return WaitFor([&] { return screen.find(s) != std::string::npos; }); };
    cnx.SetTermType("VT100");
    cnx.SetAddress("127.0.0.1", std::to_string(port));
    cnx.Connect();
    ASSERT_TRUE(WaitFor([&] { return cnx.IsConnected(); }));

    ASSERT_TRUE(seen("TERM=")) << screen;
    ASSERT_TRUE(seen("24 80")) << screen;
    std::string lower = screen;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    EXPECT_NE(lower.find("term=vt100"), std::string::npos) << screen;

    cnx.SetWindowSize(100, 30);
    cnx.SendStr("stty size\r");
    EXPECT_TRUE(seen("30 100")) << screen;

    // Host to us: the shell prints 0xFF bytes, they arrive once each.
    cnx.SendStr("printf 'A\\377\\377\\376Z\\n'\r");
    EXPECT_TRUE(seen("A\xff\xff\xfeZ")) << screen;

    // Us to host: 0xFF typed into a program arrives as one byte.
    cnx.SendStr("od -An -tx1\r");
    EXPECT_TRUE(seen("od -An -tx1"));
    const std::string bytes = "\xff\xa4\x40\xff\r\x04";
    cnx.Send(bytes.data(), int(bytes.size()));
    EXPECT_TRUE(seen("ff a4 40 ff 0a")) << screen;
    cnx.Close();
    daemon.kill();
    daemon.waitForFinished(3000);
}

}  // namespace
