// The viewer's start against damaged and hostile files: hand-over files whose counts
// claim more than they hold, program files that are not regular files at all, and window
// places past the screen.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <map>
#include <optional>

#include <sys/stat.h>

#include <random>
#include <unistd.h>

#include "common/configparser.h"
#include "common/oddfiles.h"
#include "fixture.h"

using namespace norva;
using namespace norva::test;

namespace {

std::string RandomBytes(std::size_t n) {
    std::mt19937 gen(32);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen());
    return s;
}

QStringList Entries(const QTemporaryDir& dir, const QString& pattern) {
    return QDir(dir.path()).entryList({pattern}, QDir::Files | QDir::System | QDir::Hidden);
}

}  // namespace

// Each file is imported once, bounded by the keys it holds, whatever its counts say; a
// damaged one is set aside as norva2zendrix.ini.bad with one message, and the next start
// is clean.
TEST_F(ViewerTest, HugeCountsAreBoundedByWhatTheFileHolds) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::size_t> posts;  // per folder imported
        bool damaged;
    } cases[] = {
        {"posts past the count and a gap",
         "[CURRENT]\r\nSECTIONNUM=2147483647\r\n[SECTION1]\r\nSECTIONNAME=one\r\n"
         "POSTNUM=2147483647\r\nPOSTNAME0=a.txt\r\nPOSTTITLE2=c\r\n",
         {2}, true},
        {"95 bytes: the largest count, one title near it",
         "[CURRENT]\r\nSECTIONNUM=1\r\n[SECTION1]\r\nPOSTNUM=2147483647\r\nPOSTTITLE2147483646=t\r\n", {1}, true},
        {"70 bytes: the largest section alone",
         "[CURRENT]\r\nSECTIONNUM=2147483647\r\n[SECTION2147483647]\r\nSECTIONNAME=x\r\n", {0}, true},
        {"ten million posts announced, one there",
         "[CURRENT]\r\nSECTIONNUM=1\r\n[SECTION1]\r\nPOSTNUM=10000000\r\nPOSTNAME0=a.txt\r\nPOSTTITLE0=a\r\n", {1}, true},
        {"a wrapped counter", "[CURRENT]\r\nSECTIONNUM=-2147483648\r\n[SECTION-2147483648]\r\nSECTIONNAME=lost\r\n", {}, true},
        {"a number with a leading zero", "[CURRENT]\r\nSECTIONNUM=1\r\n[SECTION01]\r\nSECTIONNAME=x\r\n", {}, true},
        {"posts past POSTNUM",
         "[CURRENT]\r\nSECTIONNUM=1\r\n[SECTION1]\r\nPOSTNUM=1\r\nPOSTNAME0=a.txt\r\nPOSTNAME1=b.txt\r\n", {1}, true},
        // No batch at all: nothing to import, and the file is kept for a look all the same.
        {"1 MiB of random bytes", RandomBytes(1 << 20), {}, true},
        {"another program's settings", "[Window]\r\nWidth=640\r\nHeight=480\r\n", {}, true},
        {"whole", "[CURRENT]\r\nSECTIONNUM=2\r\n[SECTION1]\r\nPOSTNUM=1\r\nPOSTNAME0=a.txt\r\nPOSTTITLE0=a\r\n[SECTION2]\r\n",
         {1, 0}, false},
    };
    const QString handover = QString::fromStdString(Path("norva2zendrix.ini"));
    for (const Case& c : cases) {
        QFile::remove(QString::fromStdString(Path("zendrix.vst")));
        QFile::remove(handover + ".bad");
        errors.clear();
        Write("norva2zendrix.ini", c.bytes);
        {
            auto form = Open();
            const DigestNode& root = form->Model()->Root();
            ASSERT_EQ(root.Children.size(), c.posts.size()) << c.name;
            for (std::size_t i = 0; i < c.posts.size(); ++i)
                EXPECT_EQ(root.Children[i]->Children.size(), c.posts[i]) << c.name << " folder " << i;
            if (c.damaged) {
                ASSERT_EQ(errors.size(), 1) << c.name;
                EXPECT_TRUE(errors[0].contains(handover + " ")) << c.name;
                EXPECT_TRUE(errors[0].contains(handover + ".bad")) << c.name;
                // A file of which nothing was taken says so.
                EXPECT_EQ(errors[0].contains(QStringLiteral("未匯入任何文章")), c.posts.empty()) << c.name;
                EXPECT_EQ(Read("norva2zendrix.ini.bad"), c.bytes) << c.name;
            } else {
                EXPECT_TRUE(errors.isEmpty()) << c.name << ": " << errors.join("\n").toStdString();
                EXPECT_FALSE(Exists("norva2zendrix.ini.bad")) << c.name;
            }
            EXPECT_TRUE(Entries(dir, "norva2zendrix.ini.import-*").isEmpty()) << c.name;
            form->close();
        }
        // The next start is clean: nothing imported again, nothing said.
        auto again = Open();
        EXPECT_EQ(again->Model()->Root().Children.size(), c.posts.size()) << c.name;
        EXPECT_EQ(errors.size(), c.damaged ? 1 : 0) << c.name << ": " << errors.join("\n").toStdString();
        EXPECT_EQ(Entries(dir, "norva2zendrix.ini.bad*").size(), c.damaged ? 1 : 0) << c.name;
    }
}

// A tree, settings or hand-over file that is a FIFO (which would block a read for ever),
// a link to an endless device, or larger than any such file: the window still comes up,
// the thing is set aside untouched as ".bad" with one message naming it, and the next
// start is clean.
TEST_F(ViewerTest, ProgramFilesThatAreNotRegularFilesAreSetAside) {
    // The file made so, and the name the original goes to.
    const std::pair<const char*, const char*> files[] = {
        {"zendrix.vst", "zendrix.vst.bad"}, {"zendrix.ini", "zendrix.ini.bad"},
        {"norva2zendrix.ini", "norva2zendrix.ini.bad"}};
    for (const testkit::OddFile& k : testkit::kOddFiles) {
        for (const auto& [file, bad] : files) {
            const std::string what = std::string(file) + " as " + k.name;
            for (const char* f : {"zendrix.vst", "zendrix.ini", "zendrix.vst.bad", "zendrix.ini.bad", "norva2zendrix.ini.bad"})
                ::unlink(Path(f).c_str());
            errors.clear();
            ASSERT_TRUE(k.make(Path(file))) << what;
            {
                auto form = Open();
                EXPECT_TRUE(form->isVisible()) << what;
                ASSERT_EQ(errors.size(), 1) << what;
                EXPECT_TRUE(errors[0].contains(QString::fromStdString(Path(file)) + " ")) << what << ": " << errors[0].toStdString();
                EXPECT_TRUE(errors[0].contains(QString::fromStdString(Path(bad)))) << what;
                struct stat st {};
                ASSERT_EQ(::lstat(Path(bad).c_str(), &st), 0) << what;
                EXPECT_TRUE(k.is(st)) << what;
                EXPECT_TRUE(Entries(dir, "norva2zendrix.ini.import-*").isEmpty()) << what;
                form->close();
            }
            auto again = Open();
            EXPECT_EQ(errors.size(), 1) << what << ": " << errors.join("\n").toStdString();
            EXPECT_TRUE(QFileInfo(QString::fromStdString(Path("zendrix.vst"))).isFile()) << what;
        }
    }
}

// Window places and sizes in zendrix.ini past any screen (the largest and smallest
// numbers, 100000): the window comes up on the screen, no larger than it, and the close
// writes that back; a place on the screen is kept as it was.
TEST_F(ViewerTest, StoredWindowPlacesPastTheScreenAreBroughtOntoIt) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char *top, *left, *width, *height;
        std::optional<QRect> kept;  // a place that stays as it is
    } cases[] = {
        {"2147483647", "2147483647", "2147483647", "2147483647", {}},
        {"-2147483648", "-2147483648", "-2147483648", "-2147483648", {}},
        {"100000", "-100000", "100000", "100000", {}},
        {"10", "20", "300", "200", QRect(20, 10, 300, 200)},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.top) + " " + c.left + " " + c.width + " " + c.height;
        Write("zendrix.ini", std::string("[Window]\r\nTop=") + c.top + "\r\nLeft=" + c.left + "\r\nWidth=" + c.width +
                                 "\r\nHeight=" + c.height + "\r\n");
        {
            auto form = Open();
            // The frame's top-left corner and the client size, as the file keeps them (the
            // frame around is the window manager's).
            const QRect shown(form->pos(), form->size());
            EXPECT_TRUE(screen.contains(shown)) << name << ": " << shown.x() << "," << shown.y() << " " << shown.width()
                                                << "x" << shown.height();
            EXPECT_GE(form->width(), 100) << name;
            if (c.kept) {
                EXPECT_EQ(QRect(form->pos(), form->size()), *c.kept) << name;
            }
            form->close();
        }
        std::map<QString, int> saved;
        for (const QString& line : testini::ReadWithConfigParser(Path("zendrix.ini")).split('\n'))
            if (line.startsWith("Window ")) saved[line.mid(7).section('=', 0, 0)] = line.section('=', 1).toInt();
        ASSERT_EQ(saved.size(), 4u) << name;
        EXPECT_TRUE(screen.contains(QRect(saved["Left"], saved["Top"], saved["Width"], saved["Height"]))) << name;
        EXPECT_TRUE(errors.isEmpty()) << name << ": " << errors.join("\n").toStdString();
    }
}
