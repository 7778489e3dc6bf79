// Instant messages: the log file's comma text, time texts in two locales, loading,
// appending, and files written and read by Python's csv module.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include "app/model/msglog.h"
#include "platform/qcodepage.h"
#include "app/model/timetext.h"
#include "common/boardscreen.h"
#include "common/readfile.h"

using namespace norva;
using norva::test::B5;

namespace {

const QLocale kUS(QStringLiteral("en_US"));
const QLocale kTW(QStringLiteral("zh_TW"));

std::string ReadAll(const std::string& path) { return testkit::ReadFile(path); }
void WriteAll(const std::string& path, const std::string& data) {
    std::ofstream f(path, std::ios::binary);
    f << data;
}

TMsgLog Entry(bool in, const QDateTime& t, const std::string& sender, const std::string& text) {
    TMsgLog e;
    e.Incoming = in;
    e.Time = t;
    e.Sender = sender;
    e.Text = text;
    return e;
}

// Items that need every quoting rule: blanks, quotes, commas, an empty item, Big5 with a
// 0x5C trail byte (功 = A5 5C) and a kind-2 text with CR between rows.
std::vector<std::string> HardItems() {
    return {"plain", "two words", "say \"hi\"", "a,b", "", B5("功能") + "\\", "row1\rrow2", " lead"};
}

QString Python() { return QStringLiteral("/usr/bin/python3"); }
QString Peer() { return QStringLiteral(NORVA_TEST_DATA "/csvpeer.py"); }

}  // namespace

TEST(CommaText, RoundTripAndReaderRules) {
    const std::vector<std::string> items = HardItems();
    const std::string line = CommaText(items);
    EXPECT_EQ(line, "plain,\"two words\",\"say \"\"hi\"\"\",\"a,b\",," + B5("功能") + "\\,\"row1\rrow2\",\" lead\"");
    EXPECT_EQ(SplitCommaText(line), items);
    struct Case {
        const char* line;
        std::vector<std::string> items;
    } cases[] = {
        {"  a , b ,c", {"a", "b", "c"}},           // blanks around the separator
        {"a b", {"a", "b"}},                       // an unquoted item ends at a blank
        {"a,", {"a", ""}},                         // a comma at the end: one more, empty
        {"\"x\"\"y\",z", {"x\"y", "z"}},           // doubled quote
        {"\"open", {"open"}},                      // a quote never closed: to the end
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitCommaText(c.line), c.items) << c.line;
}

TEST(TimeText, LocalesMidnightAndTwoDigitYears) {
    const QDateTime afternoon(QDate(2026, 3, 4), QTime(13, 5, 6));
    const QDateTime midnight(QDate(2026, 12, 31), QTime(0, 0));
    for (const QLocale& loc : {kUS, kTW, QLocale(QStringLiteral("de_DE")), QLocale::c(), QLocale(QStringLiteral("ja_JP"))}) {
        SCOPED_TRACE(loc.name().toStdString());
        const QString a = DateTimeText(afternoon, loc), m = DateTimeText(midnight, loc);
        EXPECT_FALSE(a.contains(QStringLiteral("UTC")));
        EXPECT_EQ(m, loc.toString(midnight.date(), ShortDateFormat(loc)));  // the date alone
        EXPECT_EQ(ReadDateTimeText(a, loc), afternoon);
        EXPECT_EQ(ReadDateTimeText(m, loc), midnight);
        EXPECT_FALSE(ReadDateTimeText(QStringLiteral("yesterday"), loc).isValid());
    }
    EXPECT_EQ(DateTimeText(afternoon, kUS), QStringLiteral("3/4/26 1:05:06 PM"));
    EXPECT_EQ(DateTimeText(afternoon, kTW), QString::fromUtf8("2026/3/4 下午1:05:06"));
    EXPECT_EQ(LongTimeText(QTime(9, 8, 7), kTW), QString::fromUtf8("上午9:08:07"));
    // "M/d/yy" reads in this century, not 1926.
    EXPECT_EQ(ReadDateTimeText(QStringLiteral("3/4/26"), kUS).date(), QDate(2026, 3, 4));
}

TEST(LogFile, AppendLoadAndLineEnds) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("Board.txt").toStdString();
    const QDateTime t(QDate(2026, 5, 6), QTime(7, 8, 9));
    std::vector<TMsgLog> list = {Entry(true, t, "amy", "hello, \"you\""), Entry(false, t.addSecs(60), "bob", "a\rb")};
    int32_t saved = 0;
    ASSERT_TRUE(AppendMsgLog(path, list, saved, kUS));
    EXPECT_EQ(saved, 2);
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // private messages
    EXPECT_EQ(ReadAll(path), "I,\"5/6/26 7:08:09 AM\",amy,\"hello, \"\"you\"\"\"\r\n"
                             "O,\"5/6/26 7:09:09 AM\",bob,\"a\rb\"\r\n");
    // Nothing new: nothing written; a new entry is appended after the old lines.
    ASSERT_TRUE(AppendMsgLog(path, list, saved, kUS));
    list.push_back(Entry(true, t, std::string(25, 'c'), "x"));
    ASSERT_TRUE(AppendMsgLog(path, list, saved, kUS));
    EXPECT_EQ(saved, 3);

    // Lines the reader skips, an LF-only line, and a last line with no line end.
    WriteAll(path, ReadAll(path) + "I,\"not a date\",dan,x\r\nI,only,three\r\nO,5/6/26,eve,lf\nI,5/7/26,fay,end");
    const std::vector<TMsgLog> back = LoadMsgLog(path, kUS);
    ASSERT_EQ(back.size(), 5u);
    EXPECT_TRUE(back[0].Incoming);
    EXPECT_EQ(back[0].Text, "hello, \"you\"");
    EXPECT_EQ(back[1].Text, "a\rb");  // a lone CR is text
    EXPECT_FALSE(back[1].Incoming);
    EXPECT_EQ(back[2].Sender.str(), std::string(20, 'c'));
    EXPECT_EQ(back[3].Sender.str(), "eve");
    EXPECT_EQ(back[3].Time, QDateTime(QDate(2026, 5, 6), QTime(0, 0)));
    EXPECT_EQ(back[4].Text, "end");
    for (const TMsgLog& e : back) EXPECT_TRUE(e.Saved);
    EXPECT_EQ(back[0].Time, t);
    EXPECT_TRUE(LoadMsgLog(dir.filePath("missing.txt").toStdString(), kUS).empty());
}

TEST(LogFile, FailuresLoseNothing) {
    QTemporaryDir dir;
    const std::vector<TMsgLog> list = {Entry(true, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), "amy", "hi")};
    // A folder that is not there: nothing written, the entry stays unsaved.
    int32_t saved = 0;
    std::string error;
    EXPECT_FALSE(AppendMsgLog(dir.filePath("gone/Board.txt").toStdString(), list, saved, kUS, &error));
    EXPECT_EQ(saved, 0);
    EXPECT_FALSE(error.empty());

    // A write that falls short (the file-size limit) is cut back to the old content.
    const std::string path = dir.filePath("Board.txt").toStdString();
    const std::string old = "O,1/1/26,x,y\r\n";
    WriteAll(path, old);
    std::vector<TMsgLog> big = {Entry(true, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), "amy", std::string(4000, 'z'))};
    struct rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    saved = 0;
    const bool ok = AppendMsgLog(path, big, saved, kUS);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(ReadAll(path), old);
    // Once it can be written, the same entries go out whole.
    ASSERT_TRUE(AppendMsgLog(path, big, saved, kUS));
    EXPECT_EQ(LoadMsgLog(path, kUS).size(), 2u);
}

TEST(LogFile, PythonCsvReadsOursAndWeReadItsQuotedLines) {
    if (!QFile::exists(Python())) GTEST_SKIP() << "no /usr/bin/python3";
    QTemporaryDir dir;
    const std::string ours = dir.filePath("ours.txt").toStdString();
    const QDateTime t(QDate(2026, 8, 9), QTime(0, 0));
    std::vector<TMsgLog> list;
    const std::vector<std::string> items = HardItems();
    for (const std::string& s : items) list.push_back(Entry(true, t, "sam", s));
    int32_t saved = 0;
    ASSERT_TRUE(AppendMsgLog(ours, list, saved, kTW));

    QProcess read;
    read.start(Python(), {Peer(), QStringLiteral("read"), QString::fromStdString(ours)});
    ASSERT_TRUE(read.waitForFinished(20000));
    ASSERT_EQ(read.exitCode(), 0) << read.readAllStandardError().toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(read.readAllStandardOutput()).array();
    ASSERT_EQ(rows.size(), static_cast<int>(items.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonArray row = rows[i].toArray();
        ASSERT_EQ(row.size(), 4);
        EXPECT_EQ(row[0].toString(), QStringLiteral("49"));  // "I"
        EXPECT_EQ(QByteArray::fromHex(row[1].toString().toLatin1()).toStdString(),
                  UnicodeToBig5(DateTimeText(t, kTW)));
        EXPECT_EQ(QByteArray::fromHex(row[3].toString().toLatin1()).toStdString(), items[i]);
    }

    // Python writes every item quoted; our reader takes them back.
    QJsonArray out;
    for (const std::string& s : items) {
        QJsonArray row;
        for (const std::string& item : {std::string("O"), UnicodeToBig5(DateTimeText(t.addSecs(3723), kTW)),
                                        std::string("pat"), s})
            row.append(QString::fromLatin1(QByteArray::fromStdString(item).toHex()));
        out.append(row);
    }
    const std::string theirs = dir.filePath("theirs.txt").toStdString();
    QProcess write;
    write.start(Python(), {Peer(), QStringLiteral("write"), QString::fromStdString(theirs)});
    write.write(QJsonDocument(out).toJson());
    write.closeWriteChannel();
    ASSERT_TRUE(write.waitForFinished(20000));
    ASSERT_EQ(write.exitCode(), 0) << write.readAllStandardError().toStdString();
    const std::vector<TMsgLog> back = LoadMsgLog(theirs, kTW);
    ASSERT_EQ(back.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_FALSE(back[i].Incoming);
        EXPECT_EQ(back[i].Time, t.addSecs(3723));
        EXPECT_EQ(back[i].Text, items[i]);
    }
}
