// Archive names, titles, proposed file names and the hand-over file.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <sys/stat.h>

#include "app/model/archivename.h"
#include "boardscreen.h"
#include "common/configparser.h"
#include "common/oddfiles.h"
#include "platform/files.h"
#include "shared/posttext.h"

using namespace norva;
using namespace norva::test;

// Stamps are seven base-32 digits (0-9 then A-V), least significant first, taken modulo 2^35. For
// example, 32 gives "0100000", and 2^35 wraps to zero. Tracing 731947 gives B=11, P=25, A=10,
// M=22, and 11+25*32+10*1024+22*32768 = 731947.
TEST(ArchiveNames, StampsNamesAndTitles) {
    struct Stamp {
        int64_t value;
        const char* text;
    } stamps[] = {{0, "0000000"}, {31, "V000000"}, {32, "0100000"}, {(int64_t(1) << 35) - 1, "VVVVVVV"},
                  {int64_t(1) << 35, "0000000"}, {731947, "BPAM000"}, {45296789, "L4B6B10"}};
    for (const Stamp& s : stamps) EXPECT_EQ(EncodeStamp(s.value), s.text) << s.value;
    // The name is the date stamp, a dash, then the time of day in milliseconds. 12:34:56.789 is
    // 45296789 ms, which encodes as L4B6B10. 2005-01-01 encodes 731947, and year 1, January 1
    // encodes 1.
    EXPECT_EQ(NewArchiveFileName(QDateTime(QDate(2005, 1, 1), QTime(12, 34, 56, 789))), "BPAM000-L4B6B10.txt");
    EXPECT_EQ(NewArchiveFileName(QDateTime(QDate(1, 1, 1), QTime(0, 0))), "1000000-0000000.txt");

    // The label is followed by a blank. The Maple case shows that the title starts after the label
    // and that leading blanks are dropped.
    const std::string line2 = "Title: " + FromHex("B4 FA B8 D5") + "  x";  // 7 bytes of label on Maple boards
    struct Title {
        std::vector<std::string> lines;
        TBoardKind kind;
        std::string title;
    } titles[] = {
        {{"one line only"}, TBoardKind::Firebird, ""},
        {{"head", line2}, TBoardKind::Maple, FromHex("B4 FA B8 D5") + "  x"},
        {{"head", "12345678abcdef  "}, TBoardKind::Firebird, "abcdef"},
        {{"head", "12345678" + std::string(70, 'a')}, TBoardKind::Smth, std::string(60, 'a')},
        {{"head", "123456" + std::string(59, 'a') + FromHex("B4 FA")}, TBoardKind::Maple, std::string(59, 'a') + FromHex("B4")},
        {{"head", "short"}, TBoardKind::Firebird, ""},
    };
    // From the cases: Maple reads from byte 6 and the other kinds from byte 8. Trailing blanks are
    // trimmed, the title is capped at 60 bytes (even if that splits a double-byte pair), and a
    // second line shorter than the offset, or a missing one, gives "".
    for (const Title& t : titles) EXPECT_EQ(GetArticleTitle(t.lines, t.kind), t.title) << t.lines.back();
    // WholePairs drops a lead byte left alone at the end but keeps a complete pair followed by
    // ASCII.
    EXPECT_EQ(WholePairs(std::string(59, 'a') + FromHex("B4")), std::string(59, 'a'));
    EXPECT_EQ(WholePairs(FromHex("B4 FA") + "a"), FromHex("B4 FA") + "a");

    struct Name {
        std::string title, name;
    } names[] = {
        {"a:b?c", "a_b_c"},
        {"x/y\\z|\"*<>", "x_y_z_____"},
        {FromHex("BE 5C C5 AA"), FromHex("BE 5C C5 AA")},               // 閱讀: the trail byte 0x5C stays
        {FromHex("A5 7C") + "|" + FromHex("B3 5C") + "\\", FromHex("A5 7C") + "_" + FromHex("B3 5C") + "_"},
        {"end" + FromHex("BE"), "end" + FromHex("BE")},
        {"", ""},
    };
    for (const Name& n : names) EXPECT_EQ(MakeValidFileName(n.title), n.name) << n.title;
}

// The first call takes the plain name. Each later call for the same instant moves the time part on
// by one millisecond (L, M, N in the least significant digit), so three calls give three distinct
// names. Each reserved name exists as a file before the call returns.
TEST(ArchiveNames, ReservedNamesNeverCollide) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    const QDateTime t(QDate(2005, 1, 1), QTime(12, 34, 56, 789));
    std::vector<std::string> got;
    for (int i = 0; i < 3; ++i) got.push_back(ReserveArchiveFile(folder, t));
    EXPECT_EQ(got, (std::vector<std::string>{"BPAM000-L4B6B10.txt", "BPAM000-M4B6B10.txt", "BPAM000-N4B6B10.txt"}));
    for (const std::string& n : got) EXPECT_TRUE(QFile::exists(QString::fromStdString(folder + n)));
    std::string error;
    // A folder that does not exist gives an empty name and an error text, not an exception.
    EXPECT_EQ(ReserveArchiveFile(folder + "missing/", t, &error), "");
    EXPECT_FALSE(error.empty());
}

namespace {

using testini::ReadWithConfigParser;

// Polls until done() holds; false when it still does not after a generous minute.
bool Eventually(const std::function<bool()>& done) {
    // The clock is polled every 2 ms. The 60-second limit turns a hung condition into a test
    // failure rather than a stuck run.
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 60000) return false;
        QThread::msleep(2);
    }
    return true;
}

}  // namespace

// Two calls append SECTION1 and SECTION2 and move CURRENT SECTIONNUM up. Python's configparser
// reads the result, which checks that the file is plain INI and that the titles stay in their
// encoding.
TEST(Handover, SectionsPileUpUntilTheViewerTakesThem) {
    if (!QFile::exists("/usr/bin/python3")) GTEST_SKIP() << "no python3";
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    const std::string title = FromHex("B4 FA B8 D5") + " " + FromHex("BE 5C C5 AA");  // 測試 閱讀
    ASSERT_TRUE(WriteDigestSection(folder, "2005/1/1 12:34:56", "", {{"A.txt", title}, {"B.txt", "two"}}));
    // An empty post list still writes a section with POSTNUM=0.
    ASSERT_TRUE(WriteDigestSection(folder, "2005/1/2 08:00:00", "Continuous: 0 Posts", {}));
    EXPECT_EQ(ReadWithConfigParser(folder + "norva2zendrix.ini").toStdString(),
              // The empty label leaves a blank at the end: the value is kept in quotes.
              "SECTION1 SECTIONNAME=\"2005/1/1 12:34:56: \"\n"
              "SECTION1 POSTNUM=2\n"
              "SECTION1 POSTNAME0=A.txt\n"
              "SECTION1 POSTTITLE0=測試 閱讀\n"
              "SECTION1 POSTNAME1=B.txt\n"
              "SECTION1 POSTTITLE1=two\n"
              "CURRENT SECTIONNUM=2\n"
              "SECTION2 SECTIONNAME=2005/1/2 08:00:00: Continuous: 0 Posts\n"
              "SECTION2 POSTNUM=0\n");
    std::string error;
    // When the folder is missing, the call fails and fills the error text.
    EXPECT_FALSE(WriteDigestSection(folder + "missing/", "d", "x", {}, &error));
    EXPECT_FALSE(error.empty());
}

// A counter that cannot count one more batch (or a file that cannot be read) never
// wraps or mixes two batches: the old file is kept byte for byte as ".bad" and the batch
// begins a fresh one as SECTION1.
TEST(Handover, ACounterThatCannotGrowStartsAFreshFile) {
    // Each case plants an old hand-over file and writes one batch. Only "a counter that can grow"
    // appends SECTION2. Every other case must move the old file aside byte for byte and start a
    // fresh SECTION1.
    if (!QFile::exists("/usr/bin/python3")) GTEST_SKIP() << "no python3";
    struct Case {
        const char* name;
        std::string bytes;           // the old file; empty: made by odd
        const testkit::OddFile* odd;
        bool fresh;
    };
    std::vector<Case> cases = {
        {"the largest counter", "[CURRENT]\r\nSECTIONNUM=2147483647\r\n[SECTION2147483647]\r\nSECTIONNAME=old\r\n", nullptr, true},
        {"a negative counter", "[CURRENT]\r\nSECTIONNUM=-3\r\n", nullptr, true},
        {"a counter behind its sections",
         "[CURRENT]\r\nSECTIONNUM=1\r\n[SECTION1]\r\nSECTIONNAME=a\r\n[SECTION2]\r\nSECTIONNAME=b\r\nPOSTNAME5=x.txt\r\n", nullptr, true},
        {"a counter that can grow", "[CURRENT]\r\nSECTIONNUM=1\r\n[SECTION1]\r\nSECTIONNAME=a\r\nPOSTNUM=0\r\n", nullptr, false},
    };
    // The odd-file kinds from testkit are added as fresh-file cases, each built by its own make().
    for (const testkit::OddFile& k : testkit::kOddFiles) cases.push_back({k.name, "", &k, true});
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString() + "/", path = folder + "norva2zendrix.ini";
        if (c.odd)
            ASSERT_TRUE(c.odd->make(path)) << c.name;
        else
            ASSERT_TRUE(WriteFileAtomic(path, c.bytes)) << c.name;
        std::string error, aside;
        // The aside out-parameter names where the old file went, and it is empty when the file was
        // extended in place.
        ASSERT_TRUE(WriteDigestSection(folder, "2005/1/1 12:34:56", "new", {{"A.txt", "t"}}, &error, &aside))
            << c.name << ": " << error;
        const std::string got = ReadWithConfigParser(path).toStdString();
        if (!c.fresh) {
            EXPECT_EQ(aside, "") << c.name;
            // The new batch takes the next number after SECTIONNUM=1, and the counter moves to 2.
            EXPECT_NE(got.find("SECTION2 SECTIONNAME=2005/1/1 12:34:56: new\n"), std::string::npos) << c.name << ": " << got;
            EXPECT_NE(got.find("CURRENT SECTIONNUM=2\n"), std::string::npos)
                << c.name << ": " << got;
            continue;
        }
        EXPECT_EQ(aside, path + ".bad") << c.name;
        // The fresh file contains only this batch, numbered from 1.
        EXPECT_EQ(got, "SECTION1 SECTIONNAME=2005/1/1 12:34:56: new\nSECTION1 POSTNUM=1\nSECTION1 POSTNAME0=A.txt\n"
                       "SECTION1 POSTTITLE0=t\nCURRENT SECTIONNUM=1\n")
            << c.name;
        struct stat st {};
        // lstat inspects the moved entry itself rather than anything it may point to, so an odd
        // file can be checked for its own type.
        ASSERT_EQ(::lstat(aside.c_str(), &st), 0) << c.name;
        if (c.odd) {
            EXPECT_TRUE(c.odd->is(st)) << c.name;
        } else {
            std::string kept;
            ASSERT_TRUE(ReadWholeFile(aside, kept)) << c.name;
            EXPECT_EQ(kept, c.bytes) << c.name;
        }
    }
}

// A Python process takes the file under the same lock, concurrently with 200 writes. The test then
// checks that each batch label appears exactly once across all taken files, and that each taken
// file numbers its sections from 1 with SECTIONNUM equal to their count.
TEST(Handover, ConcurrentTakerSeesEveryBatchExactlyOnce) {
    if (!QFile::exists("/usr/bin/python3")) GTEST_SKIP() << "no python3";
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    // A second process that takes the file as the viewer does: under the lock it renames
    // the file to a private name, then reads and removes it; it ends on "stop" once
    // nothing is left.
    QProcess taker;
    // The script takes the lock on the ".lock" file, renames the hand-over file to a private name,
    // and releases the lock before reading. It appends each taken file to "taken" followed by a
    // "--" line, and exits once nothing is left and "stop" exists.
    taker.start("/usr/bin/python3", {"-c",
                                     "import fcntl,os,sys,time\n"
                                     "d=sys.argv[1]; out=open(d+'taken','wb'); n=0\n"
                                     "while True:\n"
                                     "  fd=os.open(d+'norva2zendrix.ini.lock',os.O_RDWR|os.O_CREAT,0o644)\n"
                                     "  fcntl.flock(fd,fcntl.LOCK_EX)\n"
                                     "  t=None\n"
                                     "  if os.path.exists(d+'norva2zendrix.ini'):\n"
                                     "    t=d+'norva2zendrix.ini.import-%d'%n; n+=1\n"
                                     "    os.rename(d+'norva2zendrix.ini',t)\n"
                                     "  fcntl.flock(fd,fcntl.LOCK_UN); os.close(fd)\n"
                                     "  if t:\n"
                                     "    out.write(open(t,'rb').read()+b'--\\n'); out.flush(); os.unlink(t)\n"
                                     "  elif os.path.exists(d+'stop'): break\n"
                                     "  time.sleep(0.0005)\n",
                                     QString::fromStdString(folder)});
    ASSERT_TRUE(taker.waitForStarted(5000));
    // With 200 batches and 4 rounds, the writer pauses after batches 49, 99 and 149, but not after
    // the last one.
    constexpr int kBatches = 200, kRounds = 4;
    const QString handover = QString::fromStdString(folder + "norva2zendrix.ini");
    for (int i = 0; i < kBatches; ++i) {
        std::string error;
        ASSERT_TRUE(WriteDigestSection(folder, "2005/1/1 12:34:56", "L" + std::to_string(i) + ".",
                                       {{"A" + std::to_string(i) + ".txt", "t"}}, &error))
            << i << error;
        // Between rounds the writer waits until the taker has taken the file, so that it
        // takes several files however the two processes are scheduled.
        if ((i + 1) % (kBatches / kRounds) == 0 && i + 1 < kBatches) {
            // Waiting for the file to vanish forces at least one take per round, which is what
            // makes the later check of files >= kRounds hold.
            ASSERT_TRUE(Eventually([&] { return !QFile::exists(handover); })) << i;
        }
    }
    // Written only after every batch, so the taker cannot stop while a batch is still pending.
    ASSERT_TRUE(WriteFileAtomic(folder + "stop", "", 0644));
    ASSERT_TRUE(taker.waitForFinished(30000));
    std::string taken;
    ASSERT_TRUE(ReadWholeFile(folder + "taken", taken));
    // Each batch once, in a file whose sections count from 1 with SECTIONNUM their number.
    std::vector<int> seen(kBatches, 0);
    int files = 0;
    size_t at = 0;
    // The taken file is split at each "--\n" marker, and every piece is one file as the taker
    // found it.
    for (size_t end; (end = taken.find("--\n", at)) != std::string::npos; at = end + 3, ++files) {
        const std::string file = taken.substr(at, end - at);
        int sections = 0;
        // Each section name ends in ": L<label>.", so counting these markers counts the sections.
        // atoi reads the label digits that follow.
        for (size_t p = file.find(": L"); p != std::string::npos; p = file.find(": L", p + 1)) {
            ++sections;
            const int label = std::atoi(file.c_str() + p + 3);
            ASSERT_TRUE(label >= 0 && label < kBatches) << file;
            ++seen[size_t(label)];
            // The n-th label found must sit in [SECTIONn], which shows that sections are numbered
            // from 1 in the order they were written.
            EXPECT_NE(file.find("[SECTION" + std::to_string(sections) + "]\r\nSECTIONNAME=2005/1/1 12:34:56: L" +
                                std::to_string(label) + ".\r\n"),
                      std::string::npos)
                << file;
        }
        EXPECT_NE(file.find("SECTIONNUM=" + std::to_string(sections) + "\r\n"), std::string::npos) << file;
    }
    for (int i = 0; i < kBatches; ++i) EXPECT_EQ(seen[size_t(i)], 1) << "L" << i;
    EXPECT_GE(files, kRounds);  // the taker really ran alongside
    // After "stop", no hand-over file may be left untaken.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(folder + "norva2zendrix.ini")));
}
