// The storage module: a file the writer made before the format moved into its own module
// reads back the same and is written again byte for byte; without the module nothing
// opens or is written, and the file on disk stays as it was.
#include "platform/files.h"
#include "platform/storage/structstorage.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace norva;

namespace {

// sample.str, as the writer before the module wrote it for this table (elements in
// creation order; a storage's elements follow it with its path as their prefix).
struct Element {
    const char* path;  // "A/B": B inside storage A
    bool storage;
    std::string bytes;
};

std::string Pattern(std::size_t n, int salt) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 13 + static_cast<std::size_t>(salt)) % 256);
    return s;
}

const std::vector<Element>& Sample() {
    static const std::vector<Element> elements = {
        {"MODELS", false, Pattern(20, 1)},
        {"Big", false, Pattern(5000, 2)},  // past the small-stream limit: big blocks
        {"Folder", true, ""},
        {"Folder/Empty", false, ""},
        {"Folder/Inner", true, ""},
        {"Folder/data", false, Pattern(100, 3)},
        {"Folder/Inner/LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL", false, Pattern(4096, 4)},
        {"zeta", true, ""},
        {"alpha", false, "\xA5\x5C\xAF\xE0"},
    };
    return elements;
}

// The storage holding the element at path (its storages opened from the root).
IStorage StorageAt(TStructuredStorage& s, const std::string& path) {
    IStorage at = s.RootStorage();
    std::size_t from = 0;
    for (std::size_t slash; (slash = path.find('/', from)) != std::string::npos; from = slash + 1) {
        IStorage next;
        const std::string name = path.substr(from, slash - from);
        EXPECT_TRUE(s.OpenStorage(at, name, STGM_READ_EXCLUSIVE, next)) << path;
        at = next;
    }
    return at;
}

std::string Leaf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

void WriteSample(const std::string& file) {
    TStructuredStorage s;
    ASSERT_TRUE(s.CreateFile(file, STGM_CREATE_EXCLUSIVE_WRITE));
    for (const Element& e : Sample()) {
        IStorage parent = StorageAt(s, e.path);
        ASSERT_TRUE(parent) << e.path;
        if (e.storage) {
            IStorage made;
            ASSERT_TRUE(s.CreateStorage(parent, Leaf(e.path), STGM_CREATE_EXCLUSIVE_WRITE, made)) << e.path;
        } else {
            IStream made;
            ASSERT_TRUE(s.CreateStream(parent, Leaf(e.path), STGM_CREATE_EXCLUSIVE_WRITE, made)) << e.path;
            for (std::size_t i = 0; i + 4 <= e.bytes.size(); i += 4) {
                int32_t v = 0;
                std::memcpy(&v, e.bytes.data() + i, 4);
                ASSERT_TRUE(s.WriteInteger(made, v));
            }
        }
    }
    std::string why;
    ASSERT_TRUE(s.Commit(&why)) << why;
}

std::string ReadAll(TStructuredStorage& s, const IStream& stream) {
    std::string out;
    for (int32_t v = 0; s.ReadInteger(stream, v);) out.append(reinterpret_cast<const char*>(&v), 4);
    return out;
}

const std::string kFixture = NORVA_TEST_DATA "/sample.str";

TEST(StorageModule, FileWrittenBeforeTheModuleReadsBackAndIsWrittenTheSame) {
    TStructuredStorage s;
    ASSERT_TRUE(s.OpenFile(kFixture, STGM_READ_DENY_WRITE)) << s.LastResult();
    EXPECT_EQ(s.ChildStorageCount(s.RootStorage()), 2);
    for (const Element& e : Sample()) {
        SCOPED_TRACE(e.path);
        IStorage parent = StorageAt(s, e.path);
        ASSERT_TRUE(parent);
        if (e.storage) {
            IStorage st;
            EXPECT_TRUE(s.OpenStorage(parent, Leaf(e.path), STGM_READ_EXCLUSIVE, st));
        } else {
            IStream st;
            ASSERT_TRUE(s.OpenStream(parent, Leaf(e.path), STGM_READ_EXCLUSIVE, st));
            EXPECT_EQ(ReadAll(s, st), e.bytes);
        }
    }
    QTemporaryDir dir;
    const std::string again = dir.path().toStdString() + "/again.str";
    WriteSample(again);
    std::string before, now;
    ASSERT_TRUE(ReadWholeFile(kFixture, before));
    ASSERT_TRUE(ReadWholeFile(again, now));
    EXPECT_EQ(now.size(), before.size());
    EXPECT_TRUE(now == before) << "the layout of the same tree changed";
}

// A copy of this program in a folder without the module runs the case below.
TEST(StorageModule, WithoutTheModuleNothingOpensOrIsWritten) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string book = folder + "/norva.str";
    ASSERT_TRUE(WriteFileAtomic(book, [] {
        std::string s;
        ReadWholeFile(kFixture, s);
        return s;
    }()));
    const std::string program = folder + "/storage_test_copy";
    std::error_code ec;
    std::filesystem::copy_file("/proc/self/exe", program, ec);
    ASSERT_FALSE(ec) << ec.message();
    std::filesystem::permissions(program, std::filesystem::perms::owner_all, ec);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("NORVA_STORAGE_BOOK", QString::fromStdString(book));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QString::fromStdString(program), {"--gtest_also_run_disabled_tests",
                                              "--gtest_filter=DISABLED_StorageWithoutModule.*"});
    ASSERT_TRUE(p.waitForFinished(120000));
    const std::string output = p.readAll().toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(p.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_NE(output.find("norva: no compound files:"), std::string::npos) << output;
    std::string now, before;
    ASSERT_TRUE(ReadWholeFile(book, now));
    ASSERT_TRUE(ReadWholeFile(kFixture, before));
    EXPECT_TRUE(now == before);
    EXPECT_FALSE(std::filesystem::exists(folder + "/new.str"));
}

TEST(DISABLED_StorageWithoutModule, Run) {
    const char* book = std::getenv("NORVA_STORAGE_BOOK");
    ASSERT_TRUE(book);
    TStructuredStorage s;
    // telling a compound file from another needs no module
    EXPECT_TRUE(s.IsStorageFile(book));
    EXPECT_EQ(s.LastResult(), S_OK_);
    EXPECT_FALSE(s.OpenFile(book, STGM_READ_DENY_WRITE));
    EXPECT_EQ(s.LastResult(), STG_E_READFAULT_);
    EXPECT_FALSE(s.RootStorage());
    // a save fails before it has built anything
    EXPECT_FALSE(s.CreateFile(book, STGM_CREATE_EXCLUSIVE_WRITE));
    EXPECT_EQ(s.LastResult(), STG_E_WRITEFAULT_);
    EXPECT_FALSE(s.RootStorage());
    std::string why;
    EXPECT_FALSE(s.Commit(&why));
    EXPECT_LT(s.LastResult(), 0);
    const std::string fresh = std::filesystem::path(book).parent_path().string() + "/new.str";
    EXPECT_FALSE(s.CreateFile(fresh, STGM_CREATE_EXCLUSIVE_WRITE));
    EXPECT_FALSE(s.Commit());
}

}  // namespace
