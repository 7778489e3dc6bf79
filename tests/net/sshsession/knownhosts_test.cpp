#include "net/sshsession/knownhosts.h"

#include "platform/files.h"

#include "common/childrun.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace norva;

namespace {

class KnownHostsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string path() const { return dir.filePath("known_hosts").toStdString(); }
};

TEST_F(KnownHostsTest, FirstUseThenKnownThenChanged) {
    TKnownHosts kh(path());
    const std::string key1("\0\0\0\x07ssh-dss\x01\x02", 13), key2("\0\0\0\x07ssh-dss\x01\x03", 13);
    EXPECT_EQ(kh.Check("Host.Example", 22, "ssh-dss", key1), TKnownHosts::Match::Unknown);
    ASSERT_TRUE(kh.Add("Host.Example", 22, "ssh-dss", key1));
    EXPECT_EQ(kh.Check("host.example", 22, "ssh-dss", key1), TKnownHosts::Match::Known);
    EXPECT_EQ(kh.Check("host.example", 22, "ssh-dss", key2), TKnownHosts::Match::Changed);
    // Other port, other key type: separate entries.
    EXPECT_EQ(kh.Check("host.example", 2222, "ssh-dss", key2), TKnownHosts::Match::Unknown);
    EXPECT_EQ(kh.Check("host.example", 22, "rsa1", key2), TKnownHosts::Match::Unknown);
    // Accepting a replacement rewrites the entry, never duplicates it.
    ASSERT_TRUE(kh.Add("host.example", 22, "ssh-dss", key2));
    EXPECT_EQ(kh.Check("host.example", 22, "ssh-dss", key2), TKnownHosts::Match::Known);
    std::string text;
    ASSERT_TRUE(ReadWholeFile(path(), text));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    struct stat st{};
    ASSERT_EQ(stat(path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(KnownHostsTest, ForeignAndBrokenLinesAreKept) {
    const std::string original =
        "# comment line\n"
        "garbage\n"
        "other:22 ssh-dss !!notbase64!!\n"
        "other:23 ssh-dss AAAA\n";
    ASSERT_TRUE(WriteFileAtomic(path(), original));
    TKnownHosts kh(path());
    EXPECT_EQ(kh.Check("other", 22, "ssh-dss", "x"), TKnownHosts::Match::Unknown);
    EXPECT_EQ(kh.Check("other", 23, "ssh-dss", std::string(3, '\0')), TKnownHosts::Match::Known);
    ASSERT_TRUE(kh.Add("new", 22, "ssh-dss", "key"));
    std::string text;
    ASSERT_TRUE(ReadWholeFile(path(), text));
    EXPECT_TRUE(text.starts_with(original)) << text;
}

TEST_F(KnownHostsTest, HostNamesCannotBreakTheFile) {
    EXPECT_EQ(TKnownHosts::EntryName("a b\nc:22 x", 22), "[a%20b%0Ac:22%20x]:22");
    EXPECT_EQ(TKnownHosts::EntryName("::1", 22), "[::1]:22");
    EXPECT_EQ(TKnownHosts::EntryName("BBS.tw", 23), "bbs.tw:23");
    TKnownHosts kh(path());
    ASSERT_TRUE(kh.Add("evil\nhost:22 ssh-dss AAAA", 22, "ssh-dss", "k"));
    EXPECT_EQ(kh.Check("host", 22, "ssh-dss", std::string(3, '\0')), TKnownHosts::Match::Unknown);
}

TEST_F(KnownHostsTest, UnreadableFileIsNotReplaced) {
    if (geteuid() == 0) {
        // Root reads any file: the case runs as an unprivileged user instead.
        const testkit::ChildRun run = testkit::RunCurrentTestAsNobody();
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.toStdString();
        return;
    }
    ASSERT_TRUE(WriteFileAtomic(path(), "a:22 ssh-dss AAAA\n"));
    ASSERT_EQ(chmod(path().c_str(), 0), 0);
    TKnownHosts kh(path());
    std::string err;
    EXPECT_FALSE(kh.Add("b", 22, "ssh-dss", "k", &err));
    EXPECT_FALSE(err.empty());
    chmod(path().c_str(), 0600);
}

TEST(KnownHostsFingerprint, MatchesOpenSSHForm) {
    // sha256("") = e3b0c442...; OpenSSH prints it as unpadded base64.
    EXPECT_EQ(TKnownHosts::Fingerprint(""), "SHA256:47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU");
}

}  // namespace
