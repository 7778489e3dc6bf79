// One capture, one article: two tabs capturing at once on a slow board each file their
// own article whole; a file opened, dropped or chosen from the batch while a batch pages
// an article is shown without touching what is captured and filed; 下一篇 and 上一篇
// during a capture send what the article's prompt asks and file the article taken so far,
// nothing of another.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QSpinBox>
#include <QTemporaryDir>

#include <functional>

#include "readerkit.h"
#include "platform/files.h"

using namespace norva;
using namespace readerkit;

namespace {

bool Ready() { return g_desktop->Ok() && boardtest::HaveBoard(); }

}  // namespace

TEST(ReaderCapture, TwoTabsCapturingAtOnceFileOneWholeArticleEach) {
    if (!Ready()) GTEST_SKIP() << "needs Xvfb, openbox, trayer, xdotool and python3";
    // Three pages an article, each sent in two halves 300 ms apart; the board answers the
    // key for page 2 only when told, so both captures are sure to run at once.
    paneltest::FakeBoard board("articles", "big5", {"--board", "kind=0,pages=3,articles=6,split=300,hold=2"});
    ASSERT_GT(board.Port(), 0);
    Program prog;
    TTnEmulVTPanel* a = prog.OpenTab(board, 1);
    ASSERT_TRUE(a);
    TTnEmulVTPanel* b = prog.OpenTab(board, 2);
    ASSERT_TRUE(b);
    ASSERT_EQ(prog.w->TermPage()->count(), 2);
    // On tab B the user moves to the second entry.
    ASSERT_TRUE(Type(*prog.w, "Down"));
    ASSERT_TRUE(board.WaitFor([&] { return board.Received(2).find("\x1b[B") != std::string::npos || board.Received(2).find("\x1bOB") != std::string::npos; }));
    // 全文下載 on tab A; while its first page comes, tab B in front and 全文下載 there.
    ASSERT_TRUE(ClickTab(*prog.w, 0));
    ASSERT_TRUE(prog.w->RunAction(Act::acFullRead2));
    ASSERT_TRUE(board.WaitEvent("HOLD", 1));
    ASSERT_TRUE(ClickTab(*prog.w, 1));
    ASSERT_TRUE(prog.w->RunAction(Act::acFullRead2));
    ASSERT_TRUE(board.WaitEvent("HOLD", 2));
    ASSERT_TRUE(a->CaptureBusy() && b->CaptureBusy());
    board.Command("go");
    ASSERT_TRUE(board.WaitFor([&] { return prog.Idle(a) && prog.Idle(b) && FileCount() == 2; }, 60000))
        << FileCount() << " files; A got " << testhex::Hex(board.Received(1)) << "; B got " << testhex::Hex(board.Received(2));
    EXPECT_EQ(FiledSorted(), "1:61 2:61");
    EXPECT_EQ(prog.reader->BatchCount(), 2);
    // The view shows the capture started last, whole.
    EXPECT_EQ(boardtest::NonBlank(prog.reader->Article), boardtest::Expected(2, 3, "clear"));
    EXPECT_TRUE(prog.errors.empty());
}

// While 連續下載 3 pages an article on a slow board, the user shows another text in the
// reader. The view shows it; the batch files its three articles whole.
TEST(ReaderCapture, AnotherTextShownDuringABatchLeavesItsArticlesWhole) {
    if (!Ready()) GTEST_SKIP() << "needs Xvfb, openbox, trayer, xdotool and python3";
    QTemporaryDir dir;
    const QString other = dir.filePath("other.txt");
    ASSERT_TRUE(WriteFileAtomic(QFile::encodeName(other).toStdString(), boardtest::B5("另一個文件 第一行") + "\r\nsecond\r\n", 0644));
    const std::vector<std::string> otherLines = {boardtest::B5("另一個文件 第一行"), "second"};
    enum How { kOpen, kDrop, kBatchEntry };
    struct Case {
        const char* what;
        How how;
    } cases[] = {{"打開文件", kOpen}, {"a file dropped on the view", kDrop}, {"the batch list's first entry", kBatchEntry}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        paneltest::FakeBoard board("articles", "big5", {"--board", "kind=0,pages=3,articles=6,split=300"});
        ASSERT_GT(board.Port(), 0);
        Program prog;
        prog.desk.Dialog = [](QDialog* d) {
            if (auto* spin = d->findChild<QSpinBox*>("edMaxThread")) spin->setValue(3);
            return int(QDialog::Accepted);
        };
        TheDesktop().OpenFileName = [&](QWidget*, const QString&, const QString&, const QString&) { return other; };
        TTnEmulVTPanel* a = prog.OpenTab(board, 1);
        ASSERT_TRUE(a);
        // The user reads entry 1, which brings the reader up; then 連續下載 3 (entries 2 to 4).
        ASSERT_TRUE(prog.w->RunAction(Act::acFullRead2));
        ASSERT_TRUE(board.WaitFor([&] { return prog.Idle(a) && FileCount() == 1; }, 60000));
        // (The drop-down menu runs a loop of its own; its item is chosen as the menu would.)
        prog.reader->mnNext20->trigger();
        ASSERT_TRUE(testkit::WaitFor([&] { return prog.reader->BatchBusy(); }, 10000));
        // Article 3 pages: its first page taken (the board got its next-page key).
        ASSERT_TRUE(board.WaitFor([&] { return FileCount() == 2 && boardtest::Count(board.Received(), "\r") == 3 && a->GetCaptureState() == TCaptureState::Paging; }, 60000));
        switch (c.how) {
        case kOpen: ASSERT_TRUE(ClickTool(*prog.reader, prog.reader->acOpen)); break;
        case kDrop: {
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(other)});
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(prog.reader->ColorPanel2, &enter);
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(prog.reader->ColorPanel2, &drop);
            break;
        }
        case kBatchEntry:
            // The entry of article 2 (the batch list holds this batch's entries).
            ASSERT_EQ(prog.reader->BatchList->count(), 1);
            ASSERT_TRUE(Click(prog.reader->BatchList));
            ASSERT_TRUE(testkit::WaitFor([&] { return prog.reader->BatchList->view()->isVisible(); }, 10000));
            Xdotool({"key", "Return"});
            break;
        }
        const std::vector<std::string> shownNow = c.how == kBatchEntry ? boardtest::Expected(2, 3, "clear") : otherLines;
        ASSERT_TRUE(testkit::WaitFor([&] { return boardtest::NonBlank(prog.reader->Article) == shownNow; }, 10000));
        EXPECT_EQ(prog.reader->ShownCapture(), nullptr);
        ASSERT_TRUE(board.WaitFor([&] { return !prog.reader->BatchBusy() && prog.Idle(a); }, 90000));
        EXPECT_EQ(Filed(), "1:61 2:61 3:61 4:61");
        EXPECT_TRUE(prog.errors.empty());
    }
}

// 下一篇 and 上一篇 pressed while the first page of a three-page article has been taken
// (the board sends the second in halves). On a prompt that asks to leave, the keys go and
// the article is filed with the page it has; on another the capture goes on whole.
TEST(ReaderCapture, NextAndPriorDuringACaptureDoWhatThePromptAsks) {
    if (!Ready()) GTEST_SKIP() << "needs Xvfb, openbox, trayer, xdotool and python3";
    struct Case {
        const char* what;
        bool next;
        const char* options;   // the board's page prompt
        std::string keys;      // what the press sends
        const char* filed;
    } cases[] = {
        // The board holds the key for page 2 until the press is made.
        {"下一篇 on 瀏覽", true, "", "", "1:61"},
        {"下一篇 on the GB2312 浏览", true, ",more=gb", "\x1bOD\x1bOD", "1:23"},
        {"上一篇 on 瀏覽", false, "", "\x1bOD\x1bOD", "1:23"},
        {"上一篇 on the GB2312 浏览", false, ",more=gb", "", "1:61"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        paneltest::FakeBoard board("articles", "big5",
                                   {"--board", QString("kind=0,pages=3,articles=6,split=300,hold=2") + c.options});
        ASSERT_GT(board.Port(), 0);
        Program prog;
        TTnEmulVTPanel* a = prog.OpenTab(board, 1);
        ASSERT_TRUE(a);
        ASSERT_TRUE(prog.w->RunAction(Act::acFullRead2));
        ASSERT_TRUE(board.WaitEvent("HOLD", 1, 30000));
        const size_t before = board.Received().size();
        QAction* press = c.next ? prog.reader->acNext : prog.reader->acPrior;
        bool pressed = false;
        QObject::connect(press, &QAction::triggered, prog.reader.get(), [&] { pressed = true; });
        ASSERT_TRUE(ClickTool(*prog.reader, press));
        ASSERT_TRUE(testkit::WaitFor([&] { return pressed; }, 10000));
        board.Command("go");
        ASSERT_TRUE(board.WaitFor([&] { return prog.Idle(a) && FileCount() == 1; }, 60000))
            << "the board got " << testhex::Hex(board.Received());
        const std::string after = board.Received().substr(before);
        // Without keys of its own the capture pages on (page 3) and leaves; with them it
        // asks for no page after them.
        const std::string expected = c.keys.empty() ? std::string("\x1bOC\x1bOD") : c.keys;
        EXPECT_EQ(after, expected) << testhex::Hex(after);
        EXPECT_EQ(Filed(), c.filed);
        EXPECT_TRUE(prog.errors.empty());
    }
}

// Tab A's capture of a three-page article is held at its second page while the user
// opens a new tab or closes one. A new tab is the reader's at once: 下一篇 opens tab B's
// next entry, and each tab files its own article whole. A tab closed during its capture
// takes its capture with it; the other tab's capture files its article whole, and nothing
// of the closed tab's joins it.
TEST(ReaderCapture, ATabOpenedOrClosedDuringACaptureLeavesEachArticleWhole) {
    if (!Ready()) GTEST_SKIP() << "needs Xvfb, openbox, trayer, xdotool and python3";
    enum How { kOpenTab, kCloseTab };
    struct Case {
        const char* what;
        How how;
        const char* filed;   // sorted
    } cases[] = {{"a new tab opened", kOpenTab, "1:61 2:61"}, {"the capturing tab closed", kCloseTab, "1:61"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        paneltest::FakeBoard board("articles", "big5", {"--board", "kind=0,pages=3,articles=6,split=300,hold=2"});
        ASSERT_GT(board.Port(), 0);
        Program prog;
        TheDesktop().MessageBox = [](QWidget*, const QString&, const QString&, int, int, int) {
            return int(QMessageBox::Yes);
        };
        TTnEmulVTPanel* b = nullptr;
        if (c.how == kCloseTab) {
            b = prog.OpenTab(board, 1);
            ASSERT_TRUE(b);
        }
        TTnEmulVTPanel* a = prog.OpenTab(board, c.how == kCloseTab ? 2 : 1);
        ASSERT_TRUE(a);
        ASSERT_TRUE(prog.w->RunAction(Act::acFullRead2));
        ASSERT_TRUE(board.WaitEvent("HOLD", c.how == kCloseTab ? 2 : 1, 30000));
        ASSERT_EQ(prog.reader->ShownCapture(), a);
        if (c.how == kOpenTab) {
            prog.w->CurrentSite = paneltest::BoardSite(board.Port());
            prog.w->ConnectSite();
            b = prog.OnList(board, 2);
            ASSERT_TRUE(b);
            ASSERT_EQ(prog.reader->Panel, b);
            // 下一篇 on tab B's list: entry 2, held at its second page too.
            ASSERT_TRUE(ClickTool(*prog.reader, prog.reader->acNext));
            ASSERT_TRUE(board.WaitEvent("HOLD", 2, 30000)) << "tab B got " << testhex::Hex(board.Received(2));
            EXPECT_EQ(board.Received(2).substr(0, 4), "\x1bOB\r");
        } else {
            QPointer<TTnEmulVTPanel> closing = a;
            ASSERT_TRUE(prog.w->RunAction(Act::acCloseCurTab));
            ASSERT_TRUE(testkit::WaitFor([&] { return !closing; }, 10000));
            a = nullptr;
            ASSERT_EQ(prog.w->TermPage()->count(), 1);
            ASSERT_EQ(prog.reader->Panel, b);
            ASSERT_TRUE(prog.w->RunAction(Act::acFullRead2));
            ASSERT_TRUE(board.WaitEvent("HOLD", 1, 30000));
        }
        board.Command("go");
        ASSERT_TRUE(board.WaitFor([&] { return (!a || prog.Idle(a)) && prog.Idle(b) && FileCount() == (c.how == kOpenTab ? 2u : 1u); }, 60000))
            << FileCount() << " files";
        EXPECT_EQ(FiledSorted(), c.filed);
        EXPECT_EQ(prog.reader->BatchCount(), c.how == kOpenTab ? 2 : 1);
        EXPECT_TRUE(prog.errors.empty());
    }
}
