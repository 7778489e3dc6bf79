/*
 * These tests check reading the server's identification line and choosing a protocol from it.
 * TSSHVersionReader takes raw chunks and returns NeedMore until a line starting with SSH- ends. It
 * then returns Done, keeping the line without its line end and holding the bytes after it for
 * TakeRest. It returns NotSSH for an overlong identification, endless data without a line end, or
 * too many earlier lines. ParseServerVersion maps a line and the preferred protocol to SSH1, SSH2
 * or None.
 */
#include "net/sshsession/sshversion.h"

#include <gtest/gtest.h>

#include <vector>

using namespace norva;

namespace {

struct ReadCase {
    const char* name;
    std::vector<std::string> reads;
    TSSHVersionReader::Result expect;
    // line is the identification without CR or LF, and trailing spaces are kept. rest is what
    // TakeRest returns, which holds the bytes after the line end.
    std::string line;
    std::string rest;
};

TEST(VersionReader, CollectsLineAcrossReads) {
    using R = TSSHVersionReader::Result;
    const ReadCase cases[] = {
        {"crlf", {"SSH-2.0-OpenSSH_9.2p1 Debian\r\n"}, R::Done, "SSH-2.0-OpenSSH_9.2p1 Debian", ""},
        {"lf_only", {"SSH-1.5-1.2.27\n"}, R::Done, "SSH-1.5-1.2.27", ""},
        {"packet_bytes_follow", {std::string("SSH-2.0-x\r\n\0\0\x01\x0c\x0a\x14", 17)}, R::Done, "SSH-2.0-x",
         std::string("\0\0\x01\x0c\x0a\x14", 6)},
        {"split_everywhere", {"S", "SH", "-2.0-ab", "c\r", "\nrest"}, R::Done, "SSH-2.0-abc", "rest"},
        {"lines_before_it", {"Welcome\r\nto the board\nSSH-2.0-x\r\nZ"}, R::Done, "SSH-2.0-x", "Z"},
        {"trailing_space_kept", {"SSH-2.0-x \r\n"}, R::Done, "SSH-2.0-x ", ""},
        {"not_yet", {"SSH-2.0-no end yet"}, R::NeedMore, "", ""},
        {"overlong_id_line", {"SSH-2.0-" + std::string(300, 'a') + "\r\n"}, R::NotSSH, "", ""},
        {"overlong_id_without_end", {"SSH-2.0-" + std::string(300, 'a')}, R::NotSSH, "", ""},
        {"endless_junk", {std::string(9000, 'x')}, R::NotSSH, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSSHVersionReader r;
        R got = R::NeedMore;
        // Only the result of the last Feed is checked, so a line split over several reads must
        // still end in Done.
        for (const auto& s : c.reads) got = r.Feed(s);
        EXPECT_EQ(got, c.expect);
        // An identification of 308 characters is refused whether or not its line end has arrived.
        if (c.expect == R::Done) {
            EXPECT_EQ(r.Line(), c.line);
            EXPECT_EQ(r.TakeRest(), c.rest);
        }
    }
}

TEST(VersionReader, GivesUpAfterTooManyLines) {
    TSSHVersionReader r;
    std::string junk;
    // 51 lines come before any identification. After that the reader stays at NotSSH even when a
    // valid line follows.
    for (int i = 0; i < 51; ++i) junk += "line\r\n";
    EXPECT_EQ(r.Feed(junk), TSSHVersionReader::Result::NotSSH);
    // and stays so
    EXPECT_EQ(r.Feed("SSH-2.0-x\r\n"), TSSHVersionReader::Result::NotSSH);
}

TEST(VersionReader, BytesAfterDoneStayForThePacketLayer) {
    TSSHVersionReader r;
    ASSERT_EQ(r.Feed("SSH-2.0-x\nab"), TSSHVersionReader::Result::Done);
    // Once Done, further feeds keep returning Done and leave Line unchanged.
    EXPECT_EQ(r.Feed("cd"), TSSHVersionReader::Result::Done);
    EXPECT_EQ(r.Line(), "SSH-2.0-x");
}

struct VersionCase {
    const char* line;
    TSSHProtocol preferOne, preferTwo;  // results when SSH-1 and when SSH-2 is preferred
};

// A 1.99 server takes either protocol, so the preference decides. A 2.0 server always gets SSH2
// and a 1.5 server always SSH1, whatever its software text. A line with no software part, or any
// other text, gives None.
TEST(ServerVersion, ChoosesProtocol) {
    constexpr auto k1 = TSSHProtocol::SSH1, k2 = TSSHProtocol::SSH2, kNone = TSSHProtocol::None;
    const VersionCase cases[] = {
        {"SSH-2.0-OpenSSH_9.2p1 Debian-2+deb12u10", k2, k2},
        {"SSH-2.0-OpenSSH_3.9p1", k2, k2},
        {"SSH-2.0-paramiko_2.12.0", k2, k2},
        {"SSH-2.0-x SSH_2", k2, k2},  // a 2.0-only server never gets SSH-1
        {"SSH-1.99-OpenSSH_3.9p1", k1, k2},
        {"SSH-1.99-OpenSSH_2.9", k1, k2},
        {"SSH-1.5-1.2.27", k1, k1},
        {"SSH-1.5-OpenSSH_2.x", k1, k1},
        {"SSH-1.5-x SSH_", k1, k1},
        {"SSH-3.0-future", kNone, kNone},
        {"SSH-2.0", kNone, kNone},
        {"HTTP/1.1 200 OK", kNone, kNone},
        {"", kNone, kNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ParseServerVersion(c.line, TSSHProtocol::SSH1), c.preferOne);
        EXPECT_EQ(ParseServerVersion(c.line, TSSHProtocol::SSH2), c.preferTwo);
    }
}

}  // namespace
