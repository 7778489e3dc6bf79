/*
 * Tests TKnownHosts against its own file and against OpenSSH's. Check gives Unknown, Known or
 * Changed by host, port and key type. Add writes or replaces one entry in a 0600 file and keeps
 * other lines byte for byte, and host names are escaped so they cannot add lines. Further cases
 * build a file in OpenSSH's forms (hashed, listed, wildcard, negated, revoked and
 * certificate-authority lines) and check each verdict against ssh-keygen -F, as well as the SHA256
 * fingerprint form.
 */
#include "net/sshsession/knownhosts.h"

#include "platform/files.h"

#include "common/childrun.h"

#include <QFile>
#include <QProcess>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

using namespace norva;

namespace {

class KnownHostsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string path() const { return dir.filePath("known_hosts").toStdString(); }
};

TEST_F(KnownHostsTest, FirstUseThenKnownThenChanged) {
    TKnownHosts kh(path());
    // The explicit length 13 keeps the leading zero bytes, where the C-string constructor would
    // stop at the first one.
    const std::string key1("\0\0\0\x07ssh-dss\x01\x02", 13), key2("\0\0\0\x07ssh-dss\x01\x03", 13);
    // Names are compared without case: the entry added as Host.Example matches host.example.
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
    // One newline means one line: the replacement rewrote the entry instead of adding one.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    struct stat st{};
    ASSERT_EQ(stat(path().c_str(), &st), 0);
    // Only the owner may read or write the file.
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
    // A key that is not valid base64 never matches. AAAA decodes to three zero bytes, so the
    // port-23 line matches a key of three NULs.
    EXPECT_EQ(kh.Check("other", 22, "ssh-dss", "x"), TKnownHosts::Match::Unknown);
    EXPECT_EQ(kh.Check("other", 23, "ssh-dss", std::string(3, '\0')), TKnownHosts::Match::Known);
    ASSERT_TRUE(kh.Add("new", 22, "ssh-dss", "key"));
    std::string text;
    ASSERT_TRUE(ReadWholeFile(path(), text));
    // Add appends: the old text stays as the new file's prefix.
    EXPECT_TRUE(text.starts_with(original)) << text;
}

TEST_F(KnownHostsTest, HostNamesCannotBreakTheFile) {
    // EntryName lowercases the name and percent-encodes space, newline, '#', ',', '*', '|' and
    // '!'. Port 22 gives the bare name and other ports [host]:port. LegacyName gives host:port and
    // brackets only a name with colons.
    EXPECT_EQ(TKnownHosts::EntryName("a b\nc:22 x", 22), "a%20b%0Ac:22%20x");
    EXPECT_EQ(TKnownHosts::EntryName("::1", 22), "::1");
    EXPECT_EQ(TKnownHosts::EntryName("::1", 2222), "[::1]:2222");
    EXPECT_EQ(TKnownHosts::EntryName("BBS.tw", 23), "[bbs.tw]:23");
    EXPECT_EQ(TKnownHosts::EntryName("#a,*b|c!", 22), "%23a%2C%2Ab%7Cc%21");
    EXPECT_EQ(TKnownHosts::LegacyName("BBS.tw", 23), "bbs.tw:23");
    EXPECT_EQ(TKnownHosts::LegacyName("::1", 22), "[::1]:22");
    TKnownHosts kh(path());
    // The newline is encoded, so no separate "host:22" line with key AAAA appears and host stays
    // Unknown.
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
    // Mode 0 makes the file unreadable. Add must then fail with a message instead of writing a new
    // file over the old lines.
    ASSERT_EQ(chmod(path().c_str(), 0), 0);
    TKnownHosts kh(path());
    std::string err;
    EXPECT_FALSE(kh.Add("b", 22, "ssh-dss", "k", &err));
    EXPECT_FALSE(err.empty());
    chmod(path().c_str(), 0600);
}

// ssh-keygen on the test's files: its output, and whether it ran.
bool SshKeygen(const QStringList& args, std::string* out = nullptr) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/ssh-keygen"), args);
    // A timeout of 20 s or a crash counts as not run; a nonzero exit code still counts as run.
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit) return false;
    if (out) *out = p.readAllStandardOutput().toStdString();
    return true;
}

// A fresh ed25519 key of ssh-keygen's: type and base64 blob, as a .pub line holds them.
std::pair<std::string, std::string> NewKey(const QTemporaryDir& dir, const QString& name) {
    const QString file = dir.filePath(name);
    // An empty pair when ssh-keygen fails, which the caller checks.
    if (!SshKeygen({"-q", "-t", "ed25519", "-N", "", "-C", "", "-f", file})) return {};
    std::ifstream in((file + ".pub").toStdString());
    std::string type, b64;
    in >> type >> b64;
    return {type, b64};
}

// Raw key bytes from base64, as Check and Add take them.
std::string Blob(const std::string& b64) { return QByteArray::fromBase64(QByteArray::fromStdString(b64)).toStdString(); }

// What OpenSSH makes of the file for a host and a key: ssh-keygen -F prints the lines that
// name the host (markers and hashed names as they stand).
TKnownHosts::Match OpenSSHVerdict(const std::string& file, const std::string& lookup, const std::string& type,
                                  const std::string& b64) {
    // An @revoked line with this key gives Changed at once. @cert-authority lines and other key
    // types are skipped. Among plain lines, a matching key makes Known, and only lines with other
    // keys make Changed.
    std::string out;
    if (!SshKeygen({"-F", QString::fromStdString(lookup), "-f", QString::fromStdString(file)}, &out)) return {};
    bool known = false, other = false;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream f(line);
        std::string first, hosts, t, k;
        if (!(f >> first) || first.starts_with('#')) continue;
        // A marker takes the first field, which moves the host list to the second.
        const std::string marker = first.starts_with('@') ? first : "";
        if (!marker.empty()) f >> hosts;
        if (!(f >> t >> k) || t != type || marker == "@cert-authority") continue;
        if (marker == "@revoked" && k == b64) return TKnownHosts::Match::Changed;
        if (marker.empty()) (k == b64 ? known : other) = true;
    }
    return known ? TKnownHosts::Match::Known : other ? TKnownHosts::Match::Changed : TKnownHosts::Match::Unknown;
}

// A file as a user keeps it, partly hashed by ssh-keygen -H: each host, port and key is
// judged as OpenSSH judges it (ssh-keygen -F), and the lines earlier versions wrote count
// too.
TEST_F(KnownHostsTest, ReadsOpenSSHsOwnForms) {
    if (!QFile::exists("/usr/bin/ssh-keygen")) GTEST_SKIP() << "ssh-keygen is not installed";
    const auto [type, a] = NewKey(dir, "a");
    const auto b = NewKey(dir, "b").second, c = NewKey(dir, "c").second;
    ASSERT_FALSE(a.empty() || b.empty() || c.empty());
    const std::string hashedPath = dir.filePath("hashed").toStdString();
    // These two lines are then rewritten by ssh-keygen -H into |1| hashed names, and the result is
    // appended to the user's file below.
    ASSERT_TRUE(WriteFileAtomic(hashedPath, "hashed.example " + type + " " + b + "\n[hashed.example]:2022 " + type +
                                                " " + c + "\n"));
    ASSERT_TRUE(SshKeygen({"-H", "-f", QString::fromStdString(hashedPath)}));
    std::string hashed;
    ASSERT_TRUE(ReadWholeFile(hashedPath, hashed));
    ASSERT_TRUE(hashed.starts_with("|1|")) << hashed;
    const std::string t = " " + type + " ";
    ASSERT_TRUE(WriteFileAtomic(path(), "# the user's own notes\n"
                                        "\n"
                                        "plain.example" + t + a + "\n"
                                        "[plain.example]:2222" + t + b + "\n"
                                        "alias1,Alias2.Example,10.0.0.5" + t + c + "   a trailing comment\n"
                                        "*.wild.example,!bad.wild.example" + t + a + "\n"
                                        "legacy.example:2200" + t + b + "\n"
                                        "@revoked revoked.example" + t + c + "\n"
                                        "revoked.example" + t + c + "\n"
                                        "@cert-authority *.ca.example" + t + a + "\n" + hashed));
    using M = TKnownHosts::Match;
    // openssh is false only for the legacy host:port line, which ssh-keygen -F does not find under
    // [host]:port, so OpenSSH's expected verdict there is Unknown.
    struct { const char* name; std::string host; int port; std::string key; M want; bool openssh = true; } cases[] = {
        {"plain name, port 22", "plain.example", 22, a, M::Known},
        {"plain name, another key", "plain.example", 22, b, M::Changed},
        {"names match in any case", "PLAIN.Example", 22, a, M::Known},
        {"[host]:port", "plain.example", 2222, b, M::Known},
        {"[host]:port, another key", "plain.example", 2222, a, M::Changed},
        {"a port no line names", "plain.example", 2200, a, M::Unknown},
        {"a list, second name", "alias2.example", 22, c, M::Known},
        {"a list, an address", "10.0.0.5", 22, c, M::Known},
        {"a list, another key", "alias1", 22, a, M::Changed},
        {"a wildcard", "x.wild.example", 22, a, M::Known},
        {"a negated name", "bad.wild.example", 22, a, M::Unknown},
        {"a wildcard needs its dot", "wild.example", 22, a, M::Unknown},
        {"a revoked key", "revoked.example", 22, c, M::Changed},
        {"a certificate authority is no host key", "a.ca.example", 22, a, M::Unknown},
        {"hashed, port 22", "hashed.example", 22, b, M::Known},
        {"hashed [host]:port", "hashed.example", 2022, c, M::Known},
        {"hashed, another key", "hashed.example", 2022, b, M::Changed},
        {"hashed, a port no line names", "hashed.example", 23, b, M::Unknown},
        {"the form earlier versions wrote", "legacy.example", 2200, b, M::Known, false},
    };
    TKnownHosts kh(path());
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(kh.Check(k.host, k.port, type, Blob(k.key)), k.want);
        // OpenSSH looks up a bare name on port 22 and [host]:port on any other port.
        const std::string lookup = k.port == 22 ? k.host : "[" + k.host + "]:" + std::to_string(k.port);
        EXPECT_EQ(OpenSSHVerdict(path(), lookup, type, k.key), k.openssh ? k.want : M::Unknown);
    }

    // What this program writes, OpenSSH reads; the line of the earlier form is replaced,
    // the user's lines stay.
    std::string before;
    ASSERT_TRUE(ReadWholeFile(path(), before));
    ASSERT_TRUE(kh.Add("New.Example", 22, type, Blob(a)));
    ASSERT_TRUE(kh.Add("new.example", 2222, type, Blob(b)));
    // Adding legacy.example on 2200 again writes the [host]:port form in place of the old
    // host:port line. OpenSSH can then find it, and Check still knows it.
    ASSERT_TRUE(kh.Add("legacy.example", 2200, type, Blob(c)));
    EXPECT_EQ(OpenSSHVerdict(path(), "new.example", type, a), M::Known);
    EXPECT_EQ(OpenSSHVerdict(path(), "[new.example]:2222", type, b), M::Known);
    EXPECT_EQ(OpenSSHVerdict(path(), "[legacy.example]:2200", type, c), M::Known);
    EXPECT_EQ(kh.Check("legacy.example", 2200, type, Blob(c)), M::Known);
    std::string after;
    ASSERT_TRUE(ReadWholeFile(path(), after));
    EXPECT_EQ(after.find("legacy.example:2200"), std::string::npos) << after;
    EXPECT_NE(after.find("\nnew.example" + t + a + "\n"), std::string::npos) << after;
    EXPECT_NE(after.find("\n[new.example]:2222" + t + b + "\n"), std::string::npos) << after;
    // Everything up to the legacy line is unchanged.
    EXPECT_TRUE(after.starts_with(before.substr(0, before.find("legacy.example")))) << after;
}

// Fingerprint prints the SHA-256 of the given key bytes as base64 without '=' padding, after
// "SHA256:".
TEST(KnownHostsFingerprint, MatchesOpenSSHForm) {
    // sha256("") = e3b0c442...; OpenSSH prints it as unpadded base64.
    EXPECT_EQ(TKnownHosts::Fingerprint(""), "SHA256:47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU");
}

}  // namespace
