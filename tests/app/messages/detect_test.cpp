// Instant messages: detection per board kind, the bell count, the automatic answer and
// the messages the user sends, on real screens fed with ANSI bytes.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/model/boardtext.h"
#include "app/model/messages.h"
#include "common/boardscreen.h"

using namespace norva;
using norva::test::B5;
using norva::test::BoardScreen;

namespace {

// Kind 0's message row: the last row in bright yellow on cyan, column 18 bright white on magenta.
void Kind0Overlay(BoardScreen& b, const std::string& text) {
    // Fill gives the whole last row one attribute and Attr then changes only column 18, so the
    // overlay is a uniformly coloured row with a single odd cell, which the kind 0 message cases
    // rely on.
    b.Fill(b.Last(), text, 0x6B);
    b.Attr(b.Last(), 18, 0x5F);
}
// Kind 1's: row 0 bright cyan on blue with column 28 bright white on blue.
void Kind1Overlay(BoardScreen& b, const std::string& text) {
    // As with kind 0, one cell differs from the rest of the row; the case with ')' at column 28
    // puts that character in this cell.
    b.Fill(0, text, 0x4E);
    b.Attr(0, 28, 0x4F);
}
// Kind 2's: row 0 with column 14 bright yellow on blue, and a box of rows whose
// diagonal cell is not plain.
void Kind2Overlay(BoardScreen& b, const std::string& head, const std::vector<std::string>& box) {
    b.Fill(0, head, 0x4E);
    b.Attr(0, 14, 0x4B);
    // Box rows start at row 1, one per string; the three-row case expects their texts, with outer
    // blanks trimmed, joined by CR.
    for (size_t i = 0; i < box.size(); ++i) b.Fill(static_cast<int>(i) + 1, box[i], 0x4F);
}

// Truncates or blank-pads s to exactly n bytes. Expected texts run to the row's end, so they are
// built with it: in "  alice hello there" the text starts at column 8, and 80 - 8 gives Pad("hello
// there", 72).
std::string Pad(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}

// One row of the per-kind table: the screen to draw, the bell count before detection, and what
// DetectIncomingMessage must return and leave in MsgArrived, MsgPending and BellCount.
struct DetectCase {
    const char* name;
    TBoardKind kind;
    std::function<void(BoardScreen&)> draw;
    int bellsBefore;  // BellCount when detection runs
    bool found;
    std::string sender, text;
    bool arrived, pendingAfter;
    int bellsAfter;
};

}  // namespace

TEST(Detect, PerKindTable) {
    using enum TBoardKind;
    // Both kind 0 chat cases expect the sender to keep the Big5 characters after the name, with
    // the blank between name and mark dropped in the carol case.
    const std::string chatRow = "  bob" + B5("想找你聊天嗎？");
    // Kind 1 texts always run to column 79, so their lengths show where they start. With ')' at 20
    // the text starts at 22 and is 58 long. With ')' at 28 it starts at 10 and is 70 long. With no
    // ')' it starts at 32 and is 48 long.
    const DetectCase cases[] = {
        {"kind 0 message", Maple, [](BoardScreen& b) { Kind0Overlay(b, "  alice hello there"); }, 0, true, "alice",
         Pad("hello there", 72), true, false, 0},
        {"kind 0 ten leading blanks: nothing, not even the give-up", Maple,
         [](BoardScreen& b) { Kind0Overlay(b, "          alice hi"); }, 3, false, "", "", false, true, 3},
        {"kind 0 chat request", Maple, [&](BoardScreen& b) { b.Put(0, 0, chatRow); }, 0, true, "bob" + B5("想找你"),
         "CHAT REQUEST", false, false, 0},
        {"kind 0 chat by the book mark", Maple, [](BoardScreen& b) { b.Put(0, 0, " carol " + B5("冊") + "  x"); }, 0,
         true, "carol" + B5("冊"), "CHAT REQUEST", false, false, 0},
        {"kind 0 nothing: stays pending", Maple, [](BoardScreen& b) { b.Put(5, 0, "menu"); }, 1, false, "", "", false,
         true, 1},
        {"kind 0 nothing, third bell: given up", Maple, [](BoardScreen& b) { b.Put(5, 0, "menu"); }, 3, false, "", "",
         false, false, 0},
        {"kind 1 ) at 28: text from 10", Firebird, [](BoardScreen& b) { Kind1Overlay(b, Pad("dave(Dave)", 28) + ")xyz"); },
         0, true, "dave", Pad("", 18) + ")xyz" + Pad("", 48), true, false, 0},
        {"kind 1 ) at 20: text from 22", Firebird,
         [](BoardScreen& b) { Kind1Overlay(b, Pad("dave (nick", 20) + ") hi there"); }, 0, true, "dave",
         Pad("hi there", 58), true, false, 0},
        {"kind 1 no ): text from 32", Firebird, [](BoardScreen& b) { Kind1Overlay(b, Pad("eve", 32) + "words"); }, 0, true,
         "eve", Pad("words", 48), true, false, 0},
        {"kind 1 cleared row 0", Firebird, [](BoardScreen& b) { b.Put(0, 0, "plain title"); }, 1, false, "", "", false,
         false, 0},
        {"kind 1 chat", Firebird,
         [&](BoardScreen& b) {
             // A whole row in one attribute that carries the chat word is a kind 1 chat request;
             // the expected sender is frank followed by the first two characters of the word, with
             // the blank dropped.
             b.Fill(0, "frank  " + B5("聊天嗎"), 0x17);
         },
         0, true, "frank" + B5("聊天"), "CHAT REQUEST", false, false, 0},
        {"kind 2 box of three rows", Smth,
         [](BoardScreen& b) { Kind2Overlay(b, "gina (G)", {"  line one ", "two", " three"}); }, 0, true, "gina",
         "line one\rtwo\rthree", true, false, 0},
        {"kind 2 cleared", Smth, [](BoardScreen& b) { b.Put(0, 0, "x"); }, 0, false, "", "", false, false, 0},
        {"kind 2 nothing: pending", Smth, [](BoardScreen& b) { b.Fill(0, "title", 0x17); }, 2, false, "", "", false,
         true, 2},
        {"kind 3: no rules", Other, [](BoardScreen& b) { Kind0Overlay(b, "  alice hi"); }, 1, false, "", "", false, true,
         1},
    };
    // Each case gets a fresh screen and a fresh watch with MsgPending set, so nothing carries over
    // between cases. For kind 0 and 2 screens that show nothing, the bell count decides the
    // outcome: counts 1 and 2 keep waiting, and count 3 gives up and clears the count to 0.
    for (const DetectCase& c : cases) {
        SCOPED_TRACE(c.name);
        BoardScreen b;
        c.draw(b);
        TMsgWatch w;
        w.MsgPending = true;
        w.BellCount = c.bellsBefore;
        // The watch is updated in place. The returned optional holds the sender and text when a
        // message or chat request was found.
        auto m = DetectIncomingMessage(TScreenText(b.screen), c.kind, w);
        ASSERT_EQ(m.has_value(), c.found);
        if (m) {
            EXPECT_EQ(m->Sender, c.sender);
            EXPECT_EQ(m->Text, c.text);
        }
        // Chat requests come back as messages but leave MsgArrived false; only the text messages
        // in the table set it.
        EXPECT_EQ(w.MsgArrived, c.arrived);
        EXPECT_EQ(w.MsgPending, c.pendingAfter);
        EXPECT_EQ(w.BellCount, c.bellsAfter);
    }
}

TEST(Detect, BellsAcrossChunks) {
    // Events: 'b' a bell inside a chunk, 'c' the end of a chunk (counts it, then detection
    // runs on a screen that shows no message).
    struct Case {
        const char* events;
        bool pending;
        int bells;
    } cases[] = {
        {"bc", true, 0},          // the first bell: pending, nothing counted
        {"bbc", true, 0},         // two bells in one chunk: no data came between them
        {"bccbc", true, 1},       // a later chunk's bell counts
        {"bcbcbc", true, 2},      // still pending after two unexplained bells
        {"bcbcbcbc", false, 0},   // the third gives up
        {"cbc", true, 1},         // data before the first bell counts it too
    };
    // One blank screen is shared, since no event draws on it and detection here can only keep or
    // drop the pending state.
    BoardScreen b;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events);
        TMsgWatch w;
        // Tracing "bccbc": the first bell only sets MsgPending, the two chunk ends raise
        // ChunksSinceBell, and the second bell, with data seen since the last one, makes BellCount
        // 1. In "bbc" the second bell finds no chunk since the first and counts nothing.
        for (const char* e = c.events; *e; ++e) {
            if (*e == 'b') {
                CountBell(w);
            } else {
                ++w.ChunksSinceBell;
                // Detection runs only while a message is pending, so in "cbc" the leading chunk
                // changes only ChunksSinceBell; that is enough for the later bell to count.
                if (w.MsgPending) DetectIncomingMessage(TScreenText(b.screen), TBoardKind::Maple, w);
            }
        }
        EXPECT_EQ(w.MsgPending, c.pending);
        EXPECT_EQ(w.BellCount, c.bells);
    }
}

TEST(Detect, TheScreensBellHookSeesEveryBel) {
    // The bell arrives inside the bytes that also draw the message: detection at the
    // chunk's end finds it.
    BoardScreen b;
    TMsgWatch w;
    // The hook is attached before feeding, so the BEL at the end of the same bytes that paint row
    // 23 is counted while the screen parses them.
    b.screen.OnBell = [&](TScreen&) { CountBell(w); };
    // The row is drawn by feeding escape bytes through the screen rather than by setting cells;
    // column 18's attribute is set afterwards to complete the kind 0 pattern before detection.
    b.Feed(norva::test::PutBytes(23, 0, Pad("  alice hello", 80), 0x6B) + "\a");
    b.Attr(23, 18, 0x5F);
    ASSERT_TRUE(w.MsgPending);
    auto m = DetectIncomingMessage(TScreenText(b.screen), TBoardKind::Maple, w);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Sender, "alice");
    EXPECT_FALSE(w.MsgPending);
}

TEST(AutoReply, ThrottleOnTheClock) {
    BoardScreen b;
    Kind1Overlay(b, "hank (Hank) ) hello");
    BoardScreen other;
    Kind1Overlay(other, "ivan (Ivan) ) hi");
    std::string text = "away";
    // One memo is kept across all steps, so each step is judged against the sender and time it
    // last recorded; every step gets a fresh watch.
    TReplyMemo memo;
    struct Step {
        const BoardScreen* screen;
        int64_t ms;
        std::vector<TSendStep> sends;
    };
    // A full kind 1 answer with ReplyKey 0 is Ctrl-R, the text, then two CRs; a repeat to the same
    // sender sends only the two CRs.
    const std::string answer = "\x12" "away\r\r";
    // The 10 s window counts from the last full answer, not from repeats. The repeats at 6000 and
    // 11900 ms leave the mark at 1000, so at 12000 ms 11 s have passed and the full answer goes
    // again, this time after a 10 ms wait.
    const Step steps[] = {
        {&b, 1000, {{0, answer}}},                 // a new sender: at once
        {&b, 6000, {{0, "\r\r"}}},                 // again within 10 s: two CRs
        {&b, 11900, {{0, "\r\r"}}},                // 10.9 s: still a repeat
        {&b, 12000, {{10, answer}}},               // 11.0 s: answered again after 10 ms
        {&other, 12500, {{0, answer}}},            // another sender at once
        {&b, 13000, {{0, answer}}},                // and the first one is new again
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.ms);
        TMsgWatch w;
        w.MsgPending = true;
        EXPECT_EQ(AutoReply(TScreenText(s.screen->screen), TBoardKind::Firebird, 0, text, w, memo, s.ms), s.sends);
        EXPECT_FALSE(w.MsgPending);
    }
}

TEST(AutoReply, PerKindTable) {
    using enum TBoardKind;
    const std::string dflt(board::kDefaultReply);
    // In the expected sends, the byte put before an answer follows ReplyKey: 0 gives Ctrl-R, 1
    // gives Ctrl-Z, 2 gives none, and 7 acts as 1. Kind 0 chats answer with "n", the text and
    // separate CRs; kind 1 and 2 chats only decline.
    struct Case {
        const char* name;
        TBoardKind kind;
        int replyKey;
        std::function<void(BoardScreen&)> draw;
        int bellsBefore;
        std::vector<TSendStep> sends;
        bool pendingAfter;
        int bellsAfter;
        // In the expected senders, kind 0 drops inner blanks ("jo e" gives "joe"), kind 1 keeps
        // the tab written into the name, and kind 2 stops at the first blank ("nan(N) x" gives
        // "nan(N)"). Chats store no sender.
        std::string sender;  // remembered sender after the answer
    } cases[] = {
        {"kind 0 message, Ctrl-R", Maple, 0, [](BoardScreen& b) { Kind0Overlay(b, " jo e      text"); }, 0,
         {{0, "\x12" + dflt + "\r\r"}}, false, 0, "joe"},
        {"kind 0 chat", Maple, 1, [](BoardScreen& b) { b.Put(0, 0, "kim " + B5("聊天嗎？")); }, 0,
         {{20, "n\r" + dflt + "\r"}, {0, "\r"}}, false, 0, ""},
        {"kind 0 nothing", Maple, 0, [](BoardScreen&) {}, 1, {}, true, 1, ""},
        {"kind 1 sender not trimmed, ReplyKey 1", Firebird, 1,
         [](BoardScreen& b) {
             Kind1Overlay(b, "lee (x)   ) hey");
             // Column 3 is the blank after "lee"; a tab there is kept in the remembered sender.
             b.screen.LineAt(0).Text[3] = '\t';
         },
         0, {{0, "\x1A" + dflt + "\r\r"}}, false, 0, "lee\t"},
        {"kind 1 cleared", Firebird, 0, [](BoardScreen& b) { b.Put(0, 0, "x"); }, 1, {}, false, 0, ""},
        {"kind 1 chat declined", Firebird, 0, [](BoardScreen& b) { b.Fill(0, "mo " + B5("聊天嗎"), 0x17); }, 0,
         {{0, "n\r"}}, false, 0, ""},
        {"kind 1 unexplained bell: Ctrl-C, pending", Firebird, 0, [](BoardScreen& b) { b.Fill(0, "title", 0x17); }, 1,
         {{0, "\x03"}}, true, 2, ""},
        {"kind 1 third Ctrl-C gives up", Firebird, 0, [](BoardScreen& b) { b.Fill(0, "title", 0x17); }, 2, {{0, "\x03"}},
         false, 0, ""},
        {"kind 2 message, ReplyKey 2, sender up to the blank", Smth, 2,
         [](BoardScreen& b) { Kind2Overlay(b, "nan(N) x", {"hi"}); }, 0, {{0, dflt + "\r\r"}}, false, 0, "nan(N)"},
        {"kind 2 chat", Smth, 0, [](BoardScreen& b) { b.Fill(0, B5("你想跟") + "oz " + B5("聊天嗎"), 0x17); }, 0,
         {{0, "n\r"}}, false, 0, ""},
        {"kind 2 chat must begin the row", Smth, 0,
         [](BoardScreen& b) { b.Fill(0, " " + B5("你想跟") + B5("聊天嗎"), 0x17); }, 0, {{0, "\x03"}}, true, 1, ""},
        {"ReplyKey 7 acts as 1", Smth, 7, [](BoardScreen& b) { Kind2Overlay(b, "pat x", {"hi"}); }, 0,
         {{0, "\x1A" + dflt + "\r\r"}}, false, 0, "pat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardScreen b;
        c.draw(b);
        // An empty reply text is replaced with the default and written back through the reference,
        // which the check after the call confirms for every case.
        std::string text;  // empty: the default answer, kept
        TMsgWatch w;
        w.MsgPending = true;
        w.BellCount = c.bellsBefore;
        TReplyMemo memo;
        // Every case uses the clock value 5000 with a fresh memo, so no answer here is cut to a
        // repeat by the throttle.
        EXPECT_EQ(AutoReply(TScreenText(b.screen), c.kind, c.replyKey, text, w, memo, 5000), c.sends);
        EXPECT_EQ(text, dflt);
        EXPECT_EQ(w.MsgPending, c.pendingAfter);
        EXPECT_EQ(w.BellCount, c.bellsAfter);
        EXPECT_EQ(memo.LastSender, c.sender);
    }
}

TEST(Outgoing, PerKindTable) {
    using enum TBoardKind;
    struct Case {
        const char* name;
        TBoardKind kind;
        int rows, caret;
        std::function<void(BoardScreen&)> draw;
        std::optional<std::pair<std::string, std::string>> want;
    };
    auto kind0Prompt = [](BoardScreen& b, const std::string& row) {
        // The kind 0 prompt sits on the second-to-last row, which is row 22 on 24 rows and so
        // matches the caret the passing kind 0 cases give; column 18 gets its own attribute.
        const int L = b.screen.RowCount() - 2;
        b.Put(L, 0, row);
        b.Attr(L, 18, 0x1007);
    };
    const std::string confirm(board::kConfirmSend);
    const Case cases[] = {
        {"kind 0", Maple, 24, 22, [&](BoardScreen& b) { kind0Prompt(b, "[q u i n]  hello  there   "); },
         std::make_pair("quin", "hello  there")},
        {"kind 0 no brackets", Maple, 24, 22, [&](BoardScreen& b) { kind0Prompt(b, "ab    cd          words"); },
         std::make_pair("d", "words")},
        {"kind 0 caret not on row 22", Maple, 24, 21, [&](BoardScreen& b) { kind0Prompt(b, "[rob] hi"); }, std::nullopt},
        {"kind 0 on 30 rows: the caret row stays 22", Maple, 30, 28, [&](BoardScreen& b) { kind0Prompt(b, "[rob] hi"); },
         std::nullopt},
        {"kind 0 empty text", Maple, 24, 22, [&](BoardScreen& b) { kind0Prompt(b, "[rob]      "); }, std::nullopt},
        {"kind 1 caret 2", Firebird, 24, 2,
         [](BoardScreen& b) {
             // With the caret on row 2, the expected sender is the word before the label on row 1
             // and the text is what follows the arrow on row 2.
             b.Put(1, 0, " sam_1 " + B5("送音信給") + ":");
             b.Put(2, 0, "=====> hello sam");
         },
         std::make_pair("sam_1", "hello sam")},
        {"kind 1 caret 1", Firebird, 24, 1,
         [](BoardScreen& b) {
             // With the caret on row 1, the text is the rest of row 1 after "tom: " with trailing
             // blanks cut. "see you" ends at column 13, so 56 blanks fill columns 14 to 69 before
             // the label written at 70.
             b.Put(1, 0, "  tom: see you");
             b.Put(1, 70, B5("回訊息給"));
         },
         std::make_pair("tom", "see you" + std::string(56, ' ') + B5("回訊息給"))},
        {"kind 1 caret 0", Firebird, 24, 0, [](BoardScreen& b) { b.Put(1, 0, "xxxxxxx " + B5("送音信給")); },
         std::make_pair("", B5("送音信給"))},
        {"kind 1 caret 3", Firebird, 24, 3, [](BoardScreen& b) { b.Put(1, 0, B5("送音信給") + " tom: x"); }, std::nullopt},
        {"kind 2 new message", Smth, 24, 5,
         [&](BoardScreen& b) {
             // Rows 2 to 4, each trimmed of outer blanks, are joined by CR ("  first " gives
             // "first"), while row 5, the caret's row holding the confirm answered y, is left out.
             b.Put(1, 0, B5("送音信給:") + "uma");
             b.Put(2, 0, "  first ");
             b.Put(3, 0, "second");
             b.Put(4, 0, confirm + " n");   // answered no: not this row
             b.Put(5, 0, confirm + " y");
         },
         std::make_pair("uma", "first\rsecond\r" + confirm + " n")},
        {"kind 2 new message, caret on the last row", Smth, 24, 23,
         [&](BoardScreen& b) {
             // The confirm is on row 3 but the caret is on row 23, and nothing is captured.
             b.Put(1, 0, B5("送音信給:") + "uma");
             b.Put(2, 0, "x");
             b.Put(3, 0, confirm + " y");
         },
         std::nullopt},
        {"kind 2 answer", Smth, 24, 6,
         [](BoardScreen& b) {
             // Row 1, in its own attribute, is the message being answered and is not in the
             // expected text; the rows below the reply marker give "thanks\rmore\r\r".
             b.Put(0, 0, "vic  says");
             b.Fill(1, "message text", 0x4F);
             b.Put(2, 0, B5(" 第 ") + "1 " + B5("回復"));
             b.Fill(3, "thanks", 0x0F);
             b.Put(4, 0, "more");
             b.Fill(5, "", 0x0F);
         },
         std::make_pair("vic", "thanks\rmore\r\r")},
        {"kind 2 answer, a row half in bright white", Smth, 24, 4,
         [](BoardScreen& b) {
             // Only "abc" at the start of row 2 is in bright white and the rest keeps the plain
             // attribute; a row coloured this way makes the capture return nothing.
             b.Put(0, 0, "vic");
             b.Put(1, 0, B5(" 第 ") + B5("回復"));
             b.Put(2, 0, "abc", 0x0F);
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The screen takes the row count, so in the 30-row case the kind 0 prompt moves to row 28
        // while only caret row 22 is accepted.
        BoardScreen b(c.rows);
        c.draw(b);
        auto m = CaptureOutgoingMessage(TScreenText(b.screen), c.kind, c.caret);
        ASSERT_EQ(m.has_value(), c.want.has_value());
        if (m) {
            EXPECT_EQ(m->Sender, c.want->first);
            EXPECT_EQ(m->Text, c.want->second);
        }
    }
}

TEST(Entries, CutSenderAndNotice) {
    // A 25-byte sender is cut to 20 bytes while the 300-byte text is kept whole. Only the notice
    // shortens text: it keeps the first 240 bytes and adds six dots, and it leaves a text of
    // exactly 240 bytes unchanged.
    const TMsgLog e = MakeMsgEntry(true, std::string(25, 's'), std::string(300, 't'), QDateTime::currentDateTime());
    EXPECT_EQ(e.Sender.str(), std::string(20, 's'));
    EXPECT_EQ(e.Text.size(), 300u);
    EXPECT_FALSE(e.Saved);
    EXPECT_EQ(MessageNoticeText(e.Text), std::string(240, 't') + "......");
    EXPECT_EQ(MessageNoticeText(std::string(240, 't')), std::string(240, 't'));
    EXPECT_EQ(MessageNoticeTitle("amy"), "amy" + B5(" 發來消息:"));
}

TEST(Patterns, EqualTheConvertersBytes) {
    struct P {
        std::string_view bytes;
        const char* utf8;
    } pats[] = {
        {board::kChatQuestion, "聊天嗎？"},       {board::kBookTwoBlanks, "冊  "},
        {board::kChat, "聊天嗎"},                 {board::kYouWantTo, "你想跟"},
        {board::kSentYou, " 發來消息:"},          {board::kDefaultReply, "[自動回復]現在不在，稍后回復您"},
        {board::kSendMessageTo, "送音信給"},      {board::kReplyMessageTo, "回訊息給"},
        {board::kSendMessageToColon, "送音信給:"}, {board::kConfirmSend, "確定要送出嗎(Y)是的 (N)不要 (E)再編輯? [Y]:"},
        {board::kReplyWord, "回復"},              {board::kNumberPrefix, " 第 "},
    };
    // Each Big5 constant the detectors search for must equal what B5 makes of the listed UTF-8, so
    // those patterns stay in step with the converter.
    for (const P& p : pats) EXPECT_EQ(p.bytes, B5(p.utf8)) << p.utf8;
}
