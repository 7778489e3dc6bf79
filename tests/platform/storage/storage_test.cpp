/*
 * Checks the structured-storage writer and reader against themselves and against an independent
 * olefile reader run through python3. A two-folder address book is written, dumped by the peer and
 * read back with names in any case; stored string lengths, whether written here or patched in by
 * the peer, are shown never to read or allocate past their stream. Further cases cover kinds of
 * files, uncommitted and refused commits, and name rules. Writing always goes CreateFile, then
 * CreateStorage or CreateStream under RootStorage, then Write calls, then Commit; reading goes
 * OpenFile, Open calls, then Read calls. The replaced global operator new and the test on stored
 * lengths share g_tracking and g_largest.
 */
#include "common/hex.h"
#include "platform/files.h"
#include "platform/storage/structstorage.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <optional>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The largest single allocation while `g_tracking` is set, to show that reading a stored
// length allocates only what the stream holds.
static std::atomic<bool> g_tracking{false};
// Zeroed by the test before each measured call and read once tracking is off again.
static std::atomic<std::size_t> g_largest{0};

// Replaces allocation for the whole test binary; a zero-byte request asks malloc for one byte,
// because malloc(0) may return null and that would be taken as failure and throw.
void* operator new(std::size_t n) {
    if (g_tracking && n > g_largest) g_largest = n;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Both delete forms, sized and unsized, must free, because every block comes from malloc in the
// operator new above.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace norva;

namespace {

// Tests that need the peer skip when this interpreter or its olefile module is absent.
const char* const kPython = "/usr/bin/python3";
const std::string kPeer = NORVA_TEST_DATA "/olefile_peer.py";

// True only when python3 imports olefile and exits normally with code 0 within 20 seconds.
bool PeerReady() {
    QProcess p;
    p.start(kPython, {"-c", "import olefile"});
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Runs the olefile peer; its standard output, or nullopt when it failed.
std::optional<std::string> Peer(const QStringList& args) {
    // A failed run marks the test failed but still returns, so callers fall back with value_or("")
    // and the comparison that follows shows the mismatch.
    QProcess p;
    p.start(kPython, QStringList{QString::fromStdString(kPeer)} + args);
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "olefile peer failed: " << p.readAllStandardError().toStdString();
        return std::nullopt;
    }
    return p.readAllStandardOutput().toStdString();
}


// Two's complement little-endian bytes: 490 gives EA 01 00 00 and -2 gives FE FF FF FF.
std::string Le32(int32_t v) {
    auto u = static_cast<uint32_t>(v);
    return {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16), static_cast<char>(u >> 24)};
}

// The result of ReadWholeFile is not checked, so a missing file reads as an empty string.
std::string Slurp(const std::string& path) {
    std::string s;
    ReadWholeFile(path, s);
    return s;
}

// A 480-byte block with every kind of byte in it (zeros, high bytes, 0x5C).
std::string Record(int salt) {
    // Byte i is (i * 37 + salt) % 256, so for salt 3 byte 1 is 40; byte 0 is then forced to 2. 480
    // bytes make exactly 120 four-byte integers.
    std::string r(480, '\0');
    for (int i = 0; i < 480; ++i) r[static_cast<std::size_t>(i)] = static_cast<char>((i * 37 + salt) % 256);
    r[0] = 2;
    return r;
}

// Each test gets its own temporary folder, which QTemporaryDir removes when the test ends.
class StorageFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string Path(const char* name) const { return dir.path().toStdString() + "/" + name; }
};

// Big5 captions, one with a 0x5C trail byte (功能).
const std::string kFolderA = "\xA5\x5C\xAF\xE0";
const std::string kFolderB = "\xA4\xE5\xA5\xF3";

// One storage of the book together with the contents of its DATA stream.
struct BookNode {
    std::string caption;
    // Written as an integer right after the caption.
    int children;
    std::string record;  // empty for the top-level folders
};

// The two-folder address book: the first top-level folder holds a folder with two sites,
// the second one site.
void WriteBook(TStructuredStorage& s, const std::string& path) {
    // CreateFile must come first: every element below hangs from RootStorage.
    ASSERT_TRUE(s.CreateFile(path, STGM_CREATE_EXCLUSIVE_WRITE));
    EXPECT_EQ(s.LastResult(), S_OK_);
    // MODELS holds the folder count followed by each top-level caption as a length-prefixed
    // string.
    IStream models;
    ASSERT_TRUE(s.CreateStream(s.RootStorage(), "MODELS", STGM_CREATE_EXCLUSIVE_WRITE, models));
    ASSERT_TRUE(s.WriteInteger(models, 2));
    ASSERT_TRUE(s.WriteString(models, kFolderA));
    ASSERT_TRUE(s.WriteString(models, kFolderB));
    // Makes storage `name` under parent with one DATA stream (caption, child count, raw record)
    // and returns it so children can go under it. It uses EXPECT rather than ASSERT, since gtest's
    // ASSERT macros can only be used where the function returns void.
    auto node = [&](const IStorage& parent, const std::string& name, const BookNode& n) {
        IStorage st;
        IStream data;
        EXPECT_TRUE(s.CreateStorage(parent, name, STGM_CREATE_EXCLUSIVE_WRITE, st));
        EXPECT_TRUE(s.CreateStream(st, "DATA", STGM_CREATE_EXCLUSIVE_WRITE, data));
        EXPECT_TRUE(s.WriteString(data, n.caption));
        EXPECT_TRUE(s.WriteInteger(data, n.children));
        if (!n.record.empty()) {
            // the record goes raw, four bytes at a time
            for (std::size_t i = 0; i < n.record.size(); i += 4) {
                int32_t v = 0;
                std::memcpy(&v, n.record.data() + i, 4);
                EXPECT_TRUE(s.WriteInteger(data, v));
            }
        }
        return st;
    };
    // MODEL0 > NODE0 ("folder") > NODE0 and NODE1 sites; MODEL1 > NODE0 ("site c"). Child storages
    // under one parent take the same names in each branch.
    IStorage m0 = node(s.RootStorage(), "MODEL0", {kFolderA, 1, ""});
    IStorage f = node(m0, "NODE0", {"folder", 2, Record(1)});
    node(f, "NODE0", {"site a", 0, Record(2)});
    node(f, "NODE1", {"site b", 0, Record(3)});
    IStorage m1 = node(s.RootStorage(), "MODEL1", {kFolderB, 1, ""});
    node(m1, "NODE0", {"site c", 0, Record(4)});
    std::string why;
    // Nothing reaches disk without Commit, as WithoutCommitTheOldFileStays shows.
    ASSERT_TRUE(s.Commit(&why)) << why;
}

// The raw DATA bytes expected on disk: for "site a" that is 06000000, the six characters,
// 00000000, then the record, 4 + 6 + 4 + 480 = 494 bytes.
std::string DataBytes(const BookNode& n) {
    return Le32(static_cast<int32_t>(n.caption.size())) + n.caption + Le32(n.children) + n.record;
}

TEST_F(StorageFile, BookIsReadByAnIndependentReader) {
    if (!PeerReady()) GTEST_SKIP() << "python3-olefile is not installed";
    TStructuredStorage s;
    WriteBook(s, Path("norva.str"));
    // The written file must be readable and writable by its owner alone.
    struct stat st {};
    ASSERT_EQ(::stat(Path("norva.str").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // One line per stream in the peer's dump: path, kind, then the contents in hex.
    auto line = [](const std::string& path, const BookNode& n) { return path + " stream " + testhex::Hex(DataBytes(n)) + "\n"; };
    // MODELS, listed after the MODEL1 entries, holds 2 followed by each four-byte caption behind
    // its length 4.
    const std::string expect =
        "MODEL0 storage\n" + line("MODEL0/DATA", {kFolderA, 1, ""}) + "MODEL0/NODE0 storage\n" +
        line("MODEL0/NODE0/DATA", {"folder", 2, Record(1)}) + "MODEL0/NODE0/NODE0 storage\n" +
        line("MODEL0/NODE0/NODE0/DATA", {"site a", 0, Record(2)}) + "MODEL0/NODE0/NODE1 storage\n" +
        line("MODEL0/NODE0/NODE1/DATA", {"site b", 0, Record(3)}) + "MODEL1 storage\n" +
        line("MODEL1/DATA", {kFolderB, 1, ""}) + "MODEL1/NODE0 storage\n" +
        line("MODEL1/NODE0/DATA", {"site c", 0, Record(4)}) + "MODELS stream " +
        testhex::Hex(Le32(2) + Le32(4) + kFolderA + Le32(4) + kFolderB) + "\n";
    EXPECT_EQ(Peer({"dump", QString::fromStdString(Path("norva.str"))}).value_or(""), expect);
}

// The writer and reader are separate objects, so everything below comes from the committed file.
TEST_F(StorageFile, BookReadsBackWithNamesInAnyCase) {
    TStructuredStorage w;
    WriteBook(w, Path("norva.str"));
    TStructuredStorage s;
    ASSERT_TRUE(s.OpenFile(Path("norva.str"), STGM_READ_DENY_WRITE));
    EXPECT_EQ(s.LastResult(), S_OK_);
    // The root holds MODEL0, MODEL1 and the MODELS stream, yet the count is 2: only storages are
    // counted.
    EXPECT_EQ(s.ChildStorageCount(s.RootStorage()), 2);

    IStream models;
    ASSERT_TRUE(s.OpenStream(s.RootStorage(), "models", STGM_READ_EXCLUSIVE, models));
    int32_t n = 0;
    std::string a, b;
    EXPECT_TRUE(s.ReadInteger(models, n));
    EXPECT_TRUE(s.ReadString(models, a));
    EXPECT_TRUE(s.ReadString(models, b));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(a, kFolderA);
    EXPECT_EQ(b, kFolderB);

    IStorage m0, folder, site;
    ASSERT_TRUE(s.OpenStorage(s.RootStorage(), "Model0", STGM_READ_EXCLUSIVE, m0));
    ASSERT_TRUE(s.OpenStorage(m0, "node0", STGM_READ_EXCLUSIVE, folder));
    // The folder holds NODE0, NODE1 and its own DATA stream; the count of 2 again leaves the
    // stream out.
    EXPECT_EQ(s.ChildStorageCount(folder), 2);
    ASSERT_TRUE(s.OpenStorage(folder, "NODE1", STGM_READ_EXCLUSIVE, site));
    EXPECT_EQ(s.ChildStorageCount(site), 0);
    IStream data;
    ASSERT_TRUE(s.OpenStream(site, "Data", STGM_READ_EXCLUSIVE, data));
    std::string caption;
    int32_t count = -1;
    EXPECT_TRUE(s.ReadString(data, caption));
    EXPECT_TRUE(s.ReadInteger(data, count));
    EXPECT_EQ(caption, "site b");
    EXPECT_EQ(count, 0);
    std::string record;
    // 120 integers give back the 480-byte record.
    for (int i = 0; i < 120; ++i) {
        int32_t v = 0;
        ASSERT_TRUE(s.ReadInteger(data, v));
        record += Le32(v);
    }
    EXPECT_EQ(record, Record(3));
    int32_t past = 7;
    EXPECT_FALSE(s.ReadInteger(data, past));  // the stream is used up

    // a second open of the same stream starts at its beginning
    IStream again;
    ASSERT_TRUE(s.OpenStream(site, "DATA", STGM_READ_EXCLUSIVE, again));
    EXPECT_TRUE(s.ReadString(again, caption));
    EXPECT_EQ(caption, "site b");

    // what is not there, or not of the kind asked for, fails
    IStorage none;
    IStream noStream;
    EXPECT_FALSE(s.OpenStorage(m0, "NODE1", STGM_READ_EXCLUSIVE, none));
    EXPECT_LT(s.LastResult(), 0);
    EXPECT_FALSE(s.OpenStorage(site, "DATA", STGM_READ_EXCLUSIVE, none));
    EXPECT_FALSE(s.OpenStream(m0, "NODE0", STGM_READ_EXCLUSIVE, noStream));
    // A six-byte name with an embedded NUL does not match DATA, so the whole length of the name
    // takes part in the lookup.
    EXPECT_FALSE(s.OpenStream(site, std::string("DATA\0x", 6), STGM_READ_EXCLUSIVE, noStream));
    EXPECT_FALSE(s.OpenStream(site, "", STGM_READ_EXCLUSIVE, noStream));
    EXPECT_FALSE(none);
    EXPECT_FALSE(noStream);
    // a file opened for reading takes no writes
    IStream w2;
    // The file was opened with STGM_READ_DENY_WRITE, so creating, writing and committing all fail.
    EXPECT_FALSE(s.CreateStream(site, "X", STGM_CREATE_EXCLUSIVE_WRITE, w2));
    EXPECT_FALSE(s.WriteInteger(data, 1));
    EXPECT_FALSE(s.Commit());
}

// One stream per case, with its name taken from `name`.
struct LengthCase {
    const char* name;
    int32_t length;      // the stored length field, written by WriteInteger
    // The tail adds Le32(2) and "xy", the six bytes of `six`.
    bool tail;           // then WriteString("xy"): 6 more bytes
    bool ok;
    std::string text;    // what ReadString gives
};

// From the table: a zero or negative length fails with an empty result, while a length past the
// remaining six bytes fails and still gives those six bytes; only a length of exactly 6 succeeds.
TEST_F(StorageFile, StoredLengthsNeverReadPastTheStream) {
    const std::string six = Le32(2) + "xy";
    const LengthCase cases[] = {
        {"zero", 0, false, false, ""},
        {"zero_before_bytes", 0, true, false, ""},
        {"minus_one", -1, true, false, ""},
        {"most_negative", INT_MIN, true, false, ""},
        {"huge", 0x7FFFFFFF, true, false, six},
        {"ten_with_six_left", 10, true, false, six},
        {"one_past", 7, true, false, six},
        {"exact", 6, true, true, six},
    };
    // The committed file is reopened by a separate reader below.
    TStructuredStorage w;
    ASSERT_TRUE(w.CreateFile(Path("len.str"), STGM_CREATE_EXCLUSIVE_WRITE));
    for (const auto& c : cases) {
        IStream st;
        ASSERT_TRUE(w.CreateStream(w.RootStorage(), c.name, STGM_CREATE_EXCLUSIVE_WRITE, st));
        ASSERT_TRUE(w.WriteInteger(st, c.length));
        if (c.tail) {
            ASSERT_TRUE(w.WriteString(st, "xy"));
        }
    }
    IStream abc;
    ASSERT_TRUE(w.CreateStream(w.RootStorage(), "abc", STGM_CREATE_EXCLUSIVE_WRITE, abc));
    ASSERT_TRUE(w.WriteString(abc, "abc"));
    ASSERT_TRUE(w.Commit());

    // the tracker sees allocations at all
    g_largest = 0;
    g_tracking = true;
    auto probe = std::make_unique<std::string>(10000, 'p');
    g_tracking = false;
    ASSERT_GE(g_largest.load(), 10000u);

    TStructuredStorage s;
    ASSERT_TRUE(s.OpenFile(Path("len.str"), STGM_READ_DENY_WRITE));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IStream st;
        ASSERT_TRUE(s.OpenStream(s.RootStorage(), c.name, STGM_READ_EXCLUSIVE, st));
        // Starting from "stale" shows that ReadString replaces the text even when it fails.
        std::string text = "stale";
        g_largest = 0;
        g_tracking = true;
        bool ok = s.ReadString(st, text);
        g_tracking = false;
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(text, c.text);
        // Even for a stored length of 0x7FFFFFFF, the largest allocation stays under 4096 bytes,
        // bounded by what the stream holds rather than by the stored length.
        EXPECT_LT(g_largest.load(), 4096u);
    }
    ASSERT_TRUE(s.OpenStream(s.RootStorage(), "abc", STGM_READ_EXCLUSIVE, abc));
    std::string text;
    EXPECT_TRUE(s.ReadString(abc, text));
    EXPECT_EQ(text, "abc");
    // With the stream used up, ReadString fails and leaves text empty.
    EXPECT_FALSE(s.ReadString(abc, text));  // nothing after it
    EXPECT_EQ(text, "");
    // "abc" is exactly its length and bytes on the stream, as another reader sees it
    if (PeerReady()) {
        // The leading newline lets the searches below match an entry on the dump's first line too.
        std::string dump = "\n" + Peer({"dump", QString::fromStdString(Path("len.str"))}).value_or("");
        // Length 3 as 03000000, then "abc" as 616263.
        EXPECT_NE(dump.find("\nabc stream 03000000616263\n"), std::string::npos) << dump;
        EXPECT_NE(dump.find("\nzero stream 00000000\n"), std::string::npos) << dump;
    }
}

// The peer overwrites the first four bytes of site b's DATA, its caption length; the 490 bytes
// behind it are "site b" (6), the child count (4) and the record (480).
TEST_F(StorageFile, LengthRewrittenByAnotherWriterFailsToRead) {
    if (!PeerReady()) GTEST_SKIP() << "python3-olefile is not installed";
    TStructuredStorage w;
    WriteBook(w, Path("book.str"));
    const std::string rest = "site b" + Le32(0) + Record(3);  // the bytes after the length
    struct Row {
        const char* name;
        const char* lengthHex;  // little-endian, as olefile writes it over the old field
        bool ok;
        std::string text;
    };
    const Row rows[] = {
        {"huge", "FFFFFF7F", false, rest},
        {"one_past", "EB010000", false, rest},  // 491, one more than the 490 bytes there
        {"exact", "EA010000", true, rest},      // 490
        {"negative", "FEFFFFFF", false, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string copy = Path(r.name);
        // Each row patches a fresh copy of the same book.
        ASSERT_TRUE(WriteFileAtomic(copy, Slurp(Path("book.str"))));
        ASSERT_TRUE(Peer({"patch", QString::fromStdString(copy), "MODEL0/NODE0/NODE1/DATA", "0", r.lengthHex}));
        TStructuredStorage s;
        ASSERT_TRUE(s.OpenFile(copy, STGM_READ_DENY_WRITE));
        IStorage m0, folder, site;
        IStream data;
        ASSERT_TRUE(s.OpenStorage(s.RootStorage(), "MODEL0", STGM_READ_EXCLUSIVE, m0));
        ASSERT_TRUE(s.OpenStorage(m0, "NODE0", STGM_READ_EXCLUSIVE, folder));
        ASSERT_TRUE(s.OpenStorage(folder, "NODE1", STGM_READ_EXCLUSIVE, site));
        ASSERT_TRUE(s.OpenStream(site, "DATA", STGM_READ_EXCLUSIVE, data));
        std::string text;
        EXPECT_EQ(s.ReadString(data, text), r.ok);
        EXPECT_EQ(text, r.text);
        // the neighbour is untouched
        IStorage siteA;
        IStream dataA;
        ASSERT_TRUE(s.OpenStorage(folder, "NODE0", STGM_READ_EXCLUSIVE, siteA));
        ASSERT_TRUE(s.OpenStream(siteA, "DATA", STGM_READ_EXCLUSIVE, dataA));
        EXPECT_TRUE(s.ReadString(dataA, text));
        EXPECT_EQ(text, "site a");
    }
}

// What IsStorageFile returns, the LastResult it leaves, and whether OpenFile succeeds.
struct FileCase {
    const char* name;
    bool isOk;
    int32_t isCode;  // 1 = S_FALSE_, -1 = any failure
    bool openOk;
};

TEST_F(StorageFile, KindsOfFiles) {
    {
        TStructuredStorage w;
        ASSERT_TRUE(w.CreateFile(Path("compound"), STGM_CREATE_EXCLUSIVE_WRITE));
        ASSERT_TRUE(w.Commit());
    }
    ASSERT_TRUE(WriteFileAtomic(Path("text"), "[Application]\r\nSingleInstance=1\r\n"));
    ASSERT_TRUE(WriteFileAtomic(Path("empty"), ""));
    // the signature and nothing a reader can use after it
    ASSERT_TRUE(WriteFileAtomic(Path("damaged"), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\xFF')));
    // Three bytes, shorter than a signature: reported S_FALSE_ like text and empty files.
    ASSERT_TRUE(WriteFileAtomic(Path("short"), "\xD0\xCF\x11"));
    ::mkdir(Path("folder").c_str(), 0700);
    const FileCase cases[] = {
        {"compound", true, S_OK_, true},
        {"text", true, S_FALSE_, false},
        {"empty", true, S_FALSE_, false},
        {"short", true, S_FALSE_, false},
        {"damaged", true, S_OK_, false},
        {"missing", false, -1, false},
        {"folder", false, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStructuredStorage s;
        EXPECT_EQ(s.IsStorageFile(Path(c.name)), c.isOk);
        // A negative isCode accepts any failure code rather than one exact value.
        if (c.isCode < 0)
            EXPECT_LT(s.LastResult(), 0);
        else
            EXPECT_EQ(s.LastResult(), c.isCode);
        EXPECT_EQ(s.OpenFile(Path(c.name), STGM_READ_DENY_WRITE), c.openOk);
        if (c.openOk) {
            EXPECT_EQ(s.LastResult(), S_OK_);
            EXPECT_TRUE(s.RootStorage());
        } else {
            EXPECT_LT(s.LastResult(), 0);
            EXPECT_FALSE(s.RootStorage());
        }
    }
    // A missing file gives the specific STG_E_FILENOTFOUND_, not just some negative code.
    TStructuredStorage s;
    EXPECT_FALSE(s.OpenFile(Path("missing"), STGM_READ_DENY_WRITE));
    EXPECT_EQ(s.LastResult(), STG_E_FILENOTFOUND_);
}

// Destroying the object without Commit leaves an existing file byte for byte and never creates a
// new one.
TEST_F(StorageFile, WithoutCommitTheOldFileStays) {
    TStructuredStorage first;
    WriteBook(first, Path("norva.str"));
    const std::string before = Slurp(Path("norva.str"));
    {
        TStructuredStorage s;
        ASSERT_TRUE(s.CreateFile(Path("norva.str"), STGM_CREATE_EXCLUSIVE_WRITE));
        IStream st;
        ASSERT_TRUE(s.CreateStream(s.RootStorage(), "MODELS", STGM_CREATE_EXCLUSIVE_WRITE, st));
        ASSERT_TRUE(s.WriteInteger(st, 0));
    }
    EXPECT_EQ(Slurp(Path("norva.str")), before);
    // a new file that was never committed is not there at all
    {
        TStructuredStorage s;
        ASSERT_TRUE(s.CreateFile(Path("new.str"), STGM_CREATE_EXCLUSIVE_WRITE));
    }
    EXPECT_NE(::access(Path("new.str").c_str(), F_OK), 0);
}

// A commit the file system refuses (a file size limit, which holds for root too) fails,
// says why, and leaves the old file as it was.
TEST_F(StorageFile, FailedCommitKeepsTheOldFile) {
    TStructuredStorage first;
    WriteBook(first, Path("norva.str"));
    const std::string before = Slurp(Path("norva.str"));
    // Flushing first keeps output buffered in the parent from being written a second time by the
    // child.
    std::fflush(nullptr);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Ignored, so a write past the size limit returns an error instead of killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        // 8192 bytes is far below the 100000-byte stream written next, so the commit's write must
        // run into the limit.
        rlimit lim{8192, 8192};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        TStructuredStorage s;
        // Exit codes 2 to 4 name the step that failed; 0 means the commit failed with a reason and
        // a negative result, and _exit skips gtest's own teardown in the child.
        if (!s.CreateFile(Path("norva.str"), STGM_CREATE_EXCLUSIVE_WRITE)) ::_exit(2);
        IStream st;
        if (!s.CreateStream(s.RootStorage(), "MODELS", STGM_CREATE_EXCLUSIVE_WRITE, st)) ::_exit(3);
        if (!s.WriteString(st, std::string(100000, 'x'))) ::_exit(4);
        std::string why;
        bool ok = s.Commit(&why);
        ::_exit(!ok && !why.empty() && s.LastResult() < 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Slurp(Path("norva.str")), before);
}

// Rejected names: empty, 32 characters (31 is accepted below), '/', '\\', ':', a leading '!', Big5
// bytes and an embedded NUL; each leaves both handles empty.
TEST_F(StorageFile, NamesAndReplacing) {
    TStructuredStorage s;
    ASSERT_TRUE(s.CreateFile(Path("names.str"), STGM_CREATE_EXCLUSIVE_WRITE));
    const std::string bad[] = {"", std::string(32, 'N'), "a/b", "a\\b", "a:b", "!a", "\xA5\x5C", std::string("a\0b", 3)};
    for (const auto& name : bad) {
        IStream st;
        IStorage sg;
        EXPECT_FALSE(s.CreateStream(s.RootStorage(), name, STGM_CREATE_EXCLUSIVE_WRITE, st)) << name;
        EXPECT_EQ(s.LastResult(), STG_E_INVALIDNAME_);
        EXPECT_FALSE(s.CreateStorage(s.RootStorage(), name, STGM_CREATE_EXCLUSIVE_WRITE, sg)) << name;
        EXPECT_FALSE(st);
        EXPECT_FALSE(sg);
    }
    IStream st;
    IStorage sg;
    const std::string longest(31, 'L');
    ASSERT_TRUE(s.CreateStream(s.RootStorage(), longest, STGM_CREATE_EXCLUSIVE_WRITE, st));
    ASSERT_TRUE(s.WriteString(st, "old"));
    // creating an element of a name already there (in any case) replaces it in place
    ASSERT_TRUE(s.CreateStream(s.RootStorage(), "Data", STGM_CREATE_EXCLUSIVE_WRITE, st));
    ASSERT_TRUE(s.WriteString(st, "old"));
    ASSERT_TRUE(s.CreateStorage(s.RootStorage(), "DATA", STGM_CREATE_EXCLUSIVE_WRITE, sg));
    ASSERT_TRUE(s.CreateStream(s.RootStorage(), std::string(31, 'l'), STGM_CREATE_EXCLUSIVE_WRITE, st));
    ASSERT_TRUE(s.WriteString(st, "new"));
    EXPECT_EQ(s.ChildStorageCount(s.RootStorage()), 1);
    // before the commit, what was written reads back from the start
    IStream early;
    std::string seen;
    // A stream opened for reading before the commit sees "new" from its start.
    ASSERT_TRUE(s.OpenStream(s.RootStorage(), std::string(31, 'l'), STGM_READ_EXCLUSIVE, early));
    EXPECT_TRUE(s.ReadString(early, seen));
    EXPECT_EQ(seen, "new");
    EXPECT_FALSE(s.WriteInteger(early, 1));  // a reader takes no writes
    ASSERT_TRUE(s.Commit());

    TStructuredStorage r;
    ASSERT_TRUE(r.OpenFile(Path("names.str"), STGM_READ_DENY_WRITE));
    EXPECT_EQ(r.ChildStorageCount(r.RootStorage()), 1);
    IStream in;
    IStorage data;
    // "data" now names a storage, so opening it as a stream fails.
    EXPECT_FALSE(r.OpenStream(r.RootStorage(), "data", STGM_READ_EXCLUSIVE, in));
    EXPECT_TRUE(r.OpenStorage(r.RootStorage(), "data", STGM_READ_EXCLUSIVE, data));
    ASSERT_TRUE(r.OpenStream(r.RootStorage(), longest, STGM_READ_EXCLUSIVE, in));
    std::string text;
    EXPECT_TRUE(r.ReadString(in, text));
    EXPECT_EQ(text, "new");
    // Only "new" is there: the replacement dropped the earlier "old".
    EXPECT_FALSE(r.ReadString(in, text));  // one string, not two
}

}  // namespace
