// Tree files at their bounds: a million posts saved and shown again; a tree whose file
// the next start could not read is not written; files that would take many times their
// size in memory are set aside, shown on the resident memory of the real zendrix program.
#include <QAction>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "common/qtwait.h"
#include "digest/tree/captions.h"
#include "digest/tree/treefile.h"
#include "digest/viewer/fixture.h"

using namespace norva;
using namespace norva::test;

namespace {

std::string Le32(std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string Chunk(std::int32_t type, std::string_view body) { return Le32(type) + Le32(body.size()) + std::string(body); }
const std::string kIdent = FromHex("45 20 56 00 54 00 02 00 20 00 46 20");

// A version 2 file of `count` copies of one node block.
std::string Repeated(const std::string& block, std::size_t count) {
    std::string out = kIdent + Le32(static_cast<std::uint32_t>(count));
    out.reserve(out.size() + block.size() * count);
    for (std::size_t i = 0; i < count; ++i) out += block;
    return out;
}

// folders x posts, each post with a Big5 title of some 40 bytes, as a user's batches are.
std::vector<std::unique_ptr<DigestNode>> Batches(int folders, int posts) {
    const std::string title = FromHex("A4 E5 B3 B9") + " [" + FromHex("B4 FA B8 D5") + "] article title number ";
    std::vector<std::unique_ptr<DigestNode>> out;
    for (int f = 0; f < folders; ++f) {
        auto folder = std::make_unique<DigestNode>();
        folder->Data = MakeDigestRecord(kDigestFolder, "2026/12/17 09:00:00: batch " + std::to_string(f));
        folder->Children.reserve(static_cast<std::size_t>(posts));
        for (int p = 0; p < posts; ++p)
            folder->AddChild()->Data = MakeDigestRecord(kDigestPost, title + std::to_string(p),
                                                        "BP" + std::to_string(f) + "-" + std::to_string(p) + ".txt");
        out.push_back(std::move(folder));
    }
    return out;
}

QString Summary(const std::string& path) {
    QProcess p;
    p.start("/usr/bin/python3", {NORVA_SOURCE_DIR "/tests/digest/treefile/vsttool.py", "summary", QString::fromStdString(path)});
    EXPECT_TRUE(p.waitForFinished(300000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

ino_t Inode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The peak resident memory of a process so far, in bytes (0 when it cannot be read).
std::size_t PeakResident(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    return 0;
}

}  // namespace

// The window saves a million posts in a thousand folders ("Save Tree"); an independent
// parser reads the file whole; the next start shows every post, sets nothing aside, says
// nothing, and writes the same file again.
TEST_F(ViewerTest, AMillionPostsSaveAndLoadAgain) {
    const std::string file = Path("zendrix.vst");
    {
        auto form = Open();
        for (auto& folder : Batches(1000, 1000)) form->Model()->AppendSubtree(&form->Model()->Root(), std::move(folder));
        form->findChild<QAction*>("SaveBtn")->trigger();
        EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    }
    const auto size = QFileInfo(QString::fromStdString(file)).size();
    std::printf("a million posts in a thousand folders: %lld bytes\n", static_cast<long long>(size));
    const QStringList summary = Summary(file).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(summary.size(), 4) << summary.join("\n").toStdString();
    EXPECT_EQ(summary[0], "depth 0 kind 1: 1000");
    EXPECT_EQ(summary[1], "depth 1 kind 2: 1000000");

    auto again = Open();
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_FALSE(Exists("zendrix.vst.bad"));
    const DigestNode& root = again->Model()->Root();
    ASSERT_EQ(root.Children.size(), 1000u);
    EXPECT_EQ(root.CountBelow(), 1001000u);
    EXPECT_EQ(root.Children[999]->Children[999]->Data.FileName, "BP999-999.txt");
    EXPECT_EQ(QFileInfo(QString::fromStdString(file)).size(), size) << "the start wrote the same tree";
}

// A tree whose file would pass the read bound is refused by "Save Tree" with a message,
// before anything is written: the file on disk stays as it was and the next start reads it.
TEST_F(ViewerTest, ATreeTheNextStartCouldNotReadIsNotWritten) {
    auto form = Open();
    ASSERT_TRUE(errors.isEmpty());
    const std::string before = Read("zendrix.vst");  // the start's save: an empty tree
    // Posts with 80-byte titles and file names take 377 bytes each: 1,430,000 pass 512 MiB.
    for (int f = 0; f < 143; ++f) {
        auto folder = std::make_unique<DigestNode>();
        folder->Data = MakeDigestRecord(kDigestFolder, std::string(80, 'f'));
        folder->Children.reserve(10000);
        for (int p = 0; p < 10000; ++p)
            folder->AddChild()->Data = MakeDigestRecord(kDigestPost, std::string(80, 't'), std::string(80, 'n'));
        form->Model()->AppendSubtree(&form->Model()->Root(), std::move(folder));
    }
    form->findChild<QAction*>("SaveBtn")->trigger();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("文章樹未寫入"))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QString::fromStdString(Path("zendrix.vst")))) << errors[0].toStdString();
    EXPECT_EQ(Read("zendrix.vst"), before);
    EXPECT_TRUE(form->Model()->Modified()) << "the tree in memory is kept for the user to shorten";
    form.reset();
    errors.clear();
    auto again = Open();
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_FALSE(Exists("zendrix.vst.bad"));
}

// The real program's peak resident memory, over that of a start on an empty folder, after
// tree files that announce more nodes than they can hold (set aside with a message), one
// at that bound (read whole) and one past the read bound: a few times the file's size.
TEST_F(ViewerTest, TreeFilesCostTheProgramAFewTimesTheirSize) {
    const QString exe = NORVA_BIN_DIR "/zendrix";
    if (!QFileInfo(exe).isExecutable()) GTEST_SKIP() << "the zendrix program is not built";
    const std::string file = Path("zendrix.vst");
    // Starts zendrix on the folder, waits until its start has saved the tree (a new
    // zendrix.vst), and gives its peak resident memory by then.
    auto peakOfStart = [&]() -> std::size_t {
        const ino_t before = Inode(file);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("NORVA_HOME", dir.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // What freed memory the sanitizer holds back is not the program's.
        env.insert("ASAN_OPTIONS", "detect_leaks=0:quarantine_size_mb=1");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(exe);
        const bool saved = testkit::WaitFor([&] {
            const ino_t now = Inode(file);
            return (now != 0 && now != before) || p.state() == QProcess::NotRunning;
        }, 300000);
        const std::size_t peak = p.state() == QProcess::Running ? PeakResident(p.processId()) : 0;
        EXPECT_TRUE(saved && peak > 0) << "the start did not save the tree";
        p.kill();
        p.waitForFinished(30000);
        return peak;
    };
    const std::size_t empty = peakOfStart();
    ASSERT_GT(empty, 0u);
    std::printf("start on an empty folder: peak %.1f MB\n", empty / 1e6);

    const std::string emptyNode = Chunk(1, "");
    const std::string node128 = Chunk(1, Chunk(9, std::string(112, 'x')));
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> make;
        bool setAside;
        std::size_t fileBytes;  // what counts as the file's size in memory
        double times;           // the bound on the peak over the empty start, in file sizes
    } cases[] = {
        {"2,000,000 empty 8-byte nodes (16 MB)", [&](const std::string& p) { return WriteFileAtomic(p, Repeated(emptyNode, 2000000)); },
         true, 16000016, 2.0},
        {"131,072 nodes of 128 bytes (16 MB): as many as it may hold",
         [&](const std::string& p) { return WriteFileAtomic(p, Repeated(node128, 131072)); }, false, 16777232, 6.0},
        {"past the read bound (sparse)",
         [](const std::string& p) {
             const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
             const bool ok = fd >= 0 && ::ftruncate(fd, off_t(kMaxTreeFileSize) + 1) == 0;
             if (fd >= 0) ::close(fd);
             return ok;
         },
         true, 16u << 20, 1.0},  // never read: within 16 MB of the empty start
    };
    for (const Case& c : cases) {
        ::unlink(file.c_str());
        ::unlink(Path("zendrix.vst.bad").c_str());
        ASSERT_TRUE(c.make(file)) << c.name;
        const std::size_t peak = peakOfStart();
        const double over = peak > empty ? double(peak - empty) : 0.0;
        std::printf("%s: peak %.1f MB, %.1f MB over the empty start, %.2f times the file\n", c.name, peak / 1e6,
                    over / 1e6, over / double(c.fileBytes));
        EXPECT_LE(over, c.times * double(c.fileBytes)) << c.name;
        EXPECT_EQ(Exists("zendrix.vst.bad"), c.setAside) << c.name;
    }
}
