// The panel on the scripted board: each kind's message gives one entry, one bell, one
// notice and the message image; the automatic answer's throttle; the log across
// reconnects and a tab closed while connected.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <QRegularExpression>
#include <QScrollBar>

#include "app/model/global.h"
#include "app/model/msglog.h"
#include "common/boardscreen.h"
#include "common/editsite.h"
#include "common/oddfiles.h"
#include "common/readfile.h"
#include "platform/files.h"
#include "platform/qcodepage.h"
#include "session.h"

using namespace norva;
using norva::test::B5;

TEST(PanelMessages, EachKindGivesOneEntry) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    struct Case {
        uint8_t kind;
        const char* command;
        std::string text;
    } cases[] = {
        {0, "ring 0 bob hello there", "hello there" + std::string(63, ' ')},
        {1, "ring 1 bob hello there", "hello there" + std::string(47, ' ')},
        {2, "ring 2 bob hello there", "hello there\rsecond row"},
        {1, "early 1 bob hello there", "hello there" + std::string(47, ' ')},  // the bell a chunk early
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        BoardTab tab("messages", c.kind);
        ASSERT_TRUE(tab.Open());
        tab.board.Command(c.command);
        ASSERT_TRUE(tab.Wait([&] { return !tab.panel.GetMsgList().empty(); }));
        tab.board.WaitFor([] { return false; }, 300);  // nothing more comes
        ASSERT_EQ(tab.panel.GetMsgList().size(), 1u);
        const TMsgLog& e = tab.panel.GetMsgList()[0];
        EXPECT_TRUE(e.Incoming);
        EXPECT_EQ(e.Sender.str(), "bob");
        EXPECT_EQ(e.Text, c.text);
        EXPECT_EQ(tab.panel.TabImage(), TTabImage::Message);
        EXPECT_EQ(tab.beeps, 1);
        ASSERT_EQ(tab.notices.size(), 1u);
        EXPECT_TRUE(tab.notices[0].startsWith(QString::fromUtf8("bob 發來消息:|hello there")));
        EXPECT_TRUE(tab.panel.IsMsgArrived());
        EXPECT_FALSE(tab.panel.IsMsgPending());
    }
}

TEST(PanelMessages, TwoMessagesWithinTenSecondsGetOneAnswer) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    BoardTab tab("messages", 1);
    tab.panel.SetAutoReply(true, "away");
    ASSERT_TRUE(tab.Open());
    tab.board.Command("ring 1 bob first");
    ASSERT_TRUE(tab.Wait([&] { return tab.board.Received() == "\x12" "away\r\r"; }));
    tab.board.Command("ring 1 bob second");
    ASSERT_TRUE(tab.Wait([&] { return tab.panel.GetMsgList().size() == 2; }));
    ASSERT_TRUE(tab.Wait([&] { return tab.board.Received().size() == 9; }));
    EXPECT_EQ(tab.board.Received(), "\x12" "away\r\r\r\r");  // the repeat: two CRs
    // Another sender is answered at once.
    tab.board.Command("ring 1 carol third");
    ASSERT_TRUE(tab.Wait([&] { return tab.board.Received().size() == 16; }));
    EXPECT_EQ(tab.board.Received().substr(9), "\x12" "away\r\r");
}

// On a GB2312 tab the stored (Big5) answer goes in GBK; one GBK cannot hold is not sent,
// and a box names the character.
TEST(PanelMessages, AGbTabAnswersInItsCodePage) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    struct Case {
        std::string answer;  // Big5, as the settings keep it
        std::string sent;
        const char* missing;
    } cases[] = {
        {"\xA7\xDA\xA4\xA3\xA6\x62", "\x12\xCE\xD2\xB2\xBB\xD4\xDA\r\r", ""},  // 我不在
        {"\xA7\xDA\xA1\x45", "", "「‧」"},                                       // 我‧
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        BoardTab tab("messages", 1);
        std::vector<QString> errors;
        TheDesktop().ShowError = [&](QWidget*, const QString&, const QString& text) { errors.push_back(text); };
        testsite::EditSite(tab.panel, [](TSiteRecord& r) { r.Charset = 134; });
        tab.panel.SetAutoReply(true, c.answer);
        ASSERT_TRUE(tab.Open());
        tab.board.Command("ring 1 bob first");
        ASSERT_TRUE(tab.Wait([&] { return tab.board.Received() == c.sent && errors.size() == (*c.missing ? 1u : 0u); }))
            << tab.board.Received();
        tab.board.WaitFor([] { return false; }, 300);  // nothing more comes
        EXPECT_EQ(tab.board.Received(), c.sent);
        if (*c.missing) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_TRUE(errors[0].contains(QString::fromUtf8("「自動回復訊息」含有 GBK 無法表示的字元") + c.missing))
                << errors[0].toStdString();
        }
    }
}

TEST(PanelMessages, TheLogSurvivesReconnectOnlyWithPrivateProfile) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    const bool saved = PrivateProfile;
    PrivateProfile = true;
    const std::string path = GetDataFolder() + MessageLogFileName("Test board");
    QFile::remove(QString::fromStdString(path));
    {
        BoardTab tab("messages", 0);
        ASSERT_TRUE(tab.Open());
        tab.board.Command("ring 0 bob one");
        ASSERT_TRUE(tab.Wait([&] { return tab.panel.GetMsgList().size() == 1; }));
        tab.board.Command("close");  // the link closes: the entry is written
        ASSERT_TRUE(tab.Wait([&] { return tab.panel.TabImage() == TTabImage::Closed; }));
        EXPECT_EQ(LoadMsgLog(path).size(), 1u);
        ASSERT_TRUE(tab.Open());  // reconnect: the list is the file's
        ASSERT_TRUE(tab.Wait([&] { return tab.board.Of("CONNECT", 2).size() == 1; }));
        ASSERT_EQ(tab.panel.GetMsgList().size(), 1u);
        EXPECT_TRUE(tab.panel.GetMsgList()[0].Saved);
        tab.board.Command("ring 0 bob two");
        ASSERT_TRUE(tab.Wait([&] { return tab.panel.GetMsgList().size() == 2; }));
    }  // the tab closes while connected
    EXPECT_EQ(LoadMsgLog(path).size(), 2u);

    PrivateProfile = false;  // the data folder is the program folder now
    {
        BoardTab tab("messages", 0);
        ASSERT_TRUE(tab.Open());
        EXPECT_TRUE(tab.panel.GetMsgList().empty());
        tab.board.Command("ring 0 bob three");
        ASSERT_TRUE(tab.Wait([&] { return tab.panel.GetMsgList().size() == 1; }));
        tab.board.Command("close");
        ASSERT_TRUE(tab.Wait([&] { return tab.panel.TabImage() == TTabImage::Closed; }));
        ASSERT_TRUE(tab.Open());
        ASSERT_TRUE(tab.Wait([&] { return tab.board.Of("CONNECT", 2).size() == 1; }));
        EXPECT_TRUE(tab.panel.GetMsgList().empty());  // the session's entry is gone
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(GetDataFolder() + MessageLogFileName("Test board"))));
    EXPECT_EQ(LoadMsgLog(path).size(), 2u);
    PrivateProfile = saved;
}

// A tab keeps its latest messages only (20,000 once took it 16 MB further, and rising);
// the log file gets every one, and a reconnect reads back the latest.
TEST(PanelMessages, TheListKeepsTheLatestAndTheLogEveryOne) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    const bool saved = PrivateProfile;
    PrivateProfile = true;
    const std::string path = GetDataFolder() + MessageLogFileName("Test board");
    QFile::remove(QString::fromStdString(path));
    const std::size_t total = kMsgListKeep * 3 + 7;
    {
        BoardTab tab("messages", 0);
        ASSERT_TRUE(tab.Open());
        for (std::size_t i = 0; i < total; ++i) {
            tab.panel.AddMessage(true, "bob", "m" + std::to_string(i));
            ASSERT_LE(tab.panel.GetMsgList().size(), kMsgListKeep + kMsgListKeep / 4);
        }
        EXPECT_GE(tab.panel.GetMsgList().size(), kMsgListKeep);
        EXPECT_EQ(tab.panel.GetMsgList().back().Text, "m" + std::to_string(total - 1));
        tab.board.Command("close");  // the rest is written
        ASSERT_TRUE(tab.Wait([&] { return tab.panel.TabImage() == TTabImage::Closed; }));
        const std::vector<TMsgLog> all = LoadMsgLog(path);
        ASSERT_EQ(all.size(), total);
        for (std::size_t i = 0; i < total; ++i) ASSERT_EQ(all[i].Text, "m" + std::to_string(i));
        ASSERT_TRUE(tab.Open());
        ASSERT_TRUE(tab.Wait([&] { return tab.board.Of("CONNECT", 2).size() == 1; }));
        ASSERT_EQ(tab.panel.GetMsgList().size(), kMsgListKeep);
        EXPECT_EQ(tab.panel.GetMsgList().front().Text, "m" + std::to_string(total - kMsgListKeep));
        tab.panel.AddMessage(true, "bob", "after");
    }
    EXPECT_EQ(LoadMsgLog(path).size(), total + 1);  // nothing written twice
    PrivateProfile = saved;
}

// While the log cannot be written, the list loses nothing: the oldest go from memory only
// once the file has them. A failed write is said again only a quarter later, not at every
// message; once the log can be written, the close writes every message.
TEST(PanelMessages, AnUnwritableLogKeepsEveryMessageInTheList) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    const bool saved = PrivateProfile;
    PrivateProfile = true;
    const std::string path = GetDataFolder() + MessageLogFileName("Test board");
    ::unlink(path.c_str());
    ASSERT_TRUE(testkit::kOddFiles[0].make(path));  // a FIFO: refused at once
    const std::size_t total = kMsgListKeep * 2;
    std::vector<QString> boxes;
    const auto shownBefore = TheDesktop().ShowError;
    {
        BoardTab tab("messages", 0);
        TheDesktop().ShowError = [&](QWidget*, const QString&, const QString& text) { boxes.push_back(text); };
        ASSERT_TRUE(tab.Open());
        for (std::size_t i = 0; i < total; ++i) tab.panel.AddMessage(true, "bob", "m" + std::to_string(i));
        ASSERT_EQ(tab.panel.GetMsgList().size(), total);
        EXPECT_EQ(tab.panel.GetMsgList().front().Text, "m0");
        ASSERT_TRUE(tab.Wait([&] { return !boxes.empty(); }));
        EXPECT_LE(boxes.size(), total / (kMsgListKeep / 4));
        // A reconnect while the log still refuses keeps them too.
        tab.board.Command("close");
        ASSERT_TRUE(tab.Wait([&] { return tab.panel.TabImage() == TTabImage::Closed; }));
        ASSERT_TRUE(tab.Open());
        ASSERT_TRUE(tab.Wait([&] { return tab.board.Of("CONNECT", 2).size() == 1; }));
        ASSERT_EQ(tab.panel.GetMsgList().size(), total);
        ::unlink(path.c_str());  // the log can be written again
        tab.board.Command("close");
        ASSERT_TRUE(tab.Wait([&] { return tab.panel.TabImage() == TTabImage::Closed; }));
    }
    const std::vector<TMsgLog> all = LoadMsgLog(path);
    ASSERT_EQ(all.size(), total);
    for (std::size_t i = 0; i < total; ++i) ASSERT_EQ(all[i].Text, "m" + std::to_string(i));
    ::unlink(path.c_str());
    TheDesktop().ShowError = shownBefore;
    PrivateProfile = saved;
}

// Where the log file should be, something else stands: a FIFO (an open for writing would
// wait for ever for a reader), links to a device and to another file, a second name of
// another file. The close of the link goes on at once, nothing is written through the
// thing, and one box names the log file.
TEST(PanelMessages, TheLogIsWrittenOnlyToARegularFileOfItsOwn) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    const bool saved = PrivateProfile;
    PrivateProfile = true;
    const std::string path = GetDataFolder() + MessageLogFileName("Test board");
    const std::string victim = GetDataFolder() + "victim.txt";
    struct Case {
        const char* name;
        std::function<bool()> make;
    } cases[] = {
        {testkit::kOddFiles[0].name, [&] { return testkit::kOddFiles[0].make(path); }},
        {testkit::kOddFiles[1].name, [&] { return testkit::kOddFiles[1].make(path); }},
        {"a link to another file", [&] { return ::symlink(victim.c_str(), path.c_str()) == 0; }},
        {"a hard link to another file", [&] { return ::link(victim.c_str(), path.c_str()) == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(path.c_str());
        ASSERT_TRUE(WriteFileAtomic(victim, "untouched\r\n"));
        ASSERT_TRUE(c.make());
        struct stat before{};
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);
        std::vector<QString> boxes;
        {
            BoardTab tab("messages", 0);
            TheDesktop().ShowError = [&](QWidget*, const QString&, const QString& text) { boxes.push_back(text); };
            ASSERT_TRUE(tab.Open());
            tab.board.Command("ring 0 bob one");
            ASSERT_TRUE(tab.Wait([&] { return tab.panel.GetMsgList().size() == 1; }));
            tab.board.Command("close");
            ASSERT_TRUE(tab.Wait([&] { return tab.panel.TabImage() == TTabImage::Closed; }));
            ASSERT_TRUE(tab.Wait([&] { return !boxes.empty(); }));
            EXPECT_FALSE(tab.panel.GetMsgList()[0].Saved);
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].contains(QString::fromStdString(path))) << boxes[0].toStdString();
        // The box is Traditional Chinese throughout, its reason too: no Latin word but the
        // path and the name FIFO.
        QString words = boxes[0];
        words.remove(QString::fromStdString(path));
        words.remove(QStringLiteral("FIFO"));
        EXPECT_FALSE(words.contains(QRegularExpression("[A-Za-z]"))) << boxes[0].toStdString();
        struct stat after{};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(testkit::ReadFile(victim), "untouched\r\n");
    }
    ::unlink(path.c_str());
    ::unlink(victim.c_str());
    PrivateProfile = saved;
}

// Enter on kind 0's prompt, with the view at the live screen or scrolled back (its
// scroll bar dragged up): the row is read from the live screen either way.
TEST(PanelMessages, EnterOnTheBoardsPromptRecordsTheOutgoingMessage) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    for (const int back : {0, 10}) {
        SCOPED_TRACE(back);
        BoardTab tab("messages", 0);
        norva::TSiteRecord site = tab.panel.GetSite();
        site.NoScrollBar = 0;
        site.BackRows = 200;
        tab.panel.SetSite(site);
        tab.panel.ApplySiteRecord(site);
        ASSERT_TRUE(tab.Open());
        // Rows enough for a scroll-back, then kind 0's prompt on row 22 with the caret there.
        std::string prompt;
        for (int i = 0; i < 40; ++i) prompt += "old row " + std::to_string(i) + "\r\n";
        prompt += norva::test::PutBytes(22, 0, "[dan] see you soon");
        prompt += "\x1b[23;19H\x1b[7m \x1b[m\x1b[23;20H";
        tab.board.Command("send " + QByteArray::fromStdString(prompt).toHex().toStdString());
        ASSERT_TRUE(tab.Wait([&] { return tab.panel.GetEmulator()->Screen.LineAt(22).Attr[18] == 0x1007; }));
        TTnEmulVT* term = tab.panel.GetEmulator();
        if (back) {
            auto* bar = tab.panel.findChild<QScrollBar*>();
            ASSERT_TRUE(bar);
            ASSERT_GT(bar->maximum() - bar->minimum(), back);
            const int top = term->TopLine();
            bar->setValue(bar->value() - back);
            ASSERT_EQ(term->TopLine(), top - back);
        }
        term->setFocus();
        QTest::keyClick(term, Qt::Key_Return);
        ASSERT_TRUE(tab.Wait([&] { return !tab.panel.GetMsgList().empty(); }, 3000));
        EXPECT_FALSE(tab.panel.GetMsgList()[0].Incoming);
        EXPECT_EQ(tab.panel.GetMsgList()[0].Sender.str(), "dan");
        EXPECT_EQ(tab.panel.GetMsgList()[0].Text, "see you soon");
        EXPECT_TRUE(tab.notices.empty());
    }
}

// A message longer than 240 bytes shows in the notice as its first 240 bytes cut where a
// character ends, and "......"; the list keeps it whole. Kind 2's rows, trimmed and joined
// with CR, put a Big5 pair over bytes 239 and 240 when the first row has one ASCII byte.
TEST(PanelMessages, ALongNoticeIsCutWhereACharacterEnds) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    BoardTab tab("messages", 2);
    ASSERT_TRUE(tab.Open());
    const std::string pairs = UnicodeToBig5(QString(40, QChar(0x4E2D)));  // 中 40 times: 80 bytes
    const std::string rows[3] = {"x" + pairs.substr(2), pairs, pairs};  // 79 + CR + 80 + CR + 80
    std::string overlay = norva::test::PutBytes(0, 0, "bob (BOB)" + std::string(71, ' '), 0x4E);
    overlay += norva::test::PutBytes(0, 14, "B", 0x4B);
    for (int r = 0; r < 3; ++r) overlay += norva::test::PutBytes(r + 1, 0, rows[r], 0x4F);
    overlay += "\x07";
    tab.board.Command("send " + QByteArray::fromStdString(overlay).toHex().toStdString());
    ASSERT_TRUE(tab.Wait([&] { return !tab.panel.GetMsgList().empty(); }));
    const std::string whole = rows[0] + "\r" + rows[1] + "\r" + rows[2];
    ASSERT_EQ(tab.panel.GetMsgList()[0].Text, whole);
    ASSERT_GT(whole.size(), 240u);
    ASSERT_TRUE(norva::IsLeadByte(static_cast<unsigned char>(whole[239])));  // the pair over the cut
    ASSERT_EQ(tab.notices.size(), 1u);
    const QString text = tab.notices[0].section('|', 1);
    EXPECT_EQ(text, Big5ToUnicode(whole.substr(0, 239)) + "......");
    EXPECT_FALSE(text.contains(QChar(0xFFFD)));
}
