// The reader belongs to the tab in front: a tab opened while the reader is up for another
// takes the reader's 下一篇 at once, however it was opened. A tab of a GB2312 site shows
// its article, its batch entries and its subject dialog in GB2312, and its files keep the
// host's bytes.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include "readerkit.h"
#include "app/ui/frmthread.h"
#include "platform/qcodepage.h"

using namespace norva;
using namespace readerkit;

namespace {

bool Ready() { return g_desktop->Ok() && boardtest::HaveBoard(); }

}  // namespace

TEST(ReaderTabs, ANewTabIsTheReadersTabAtOnce) {
    if (!Ready()) GTEST_SKIP() << "needs Xvfb, openbox, trayer, xdotool and python3";
    struct Case {
        const char* what;
        std::function<void(TTelnetForm&, int port)> open;
    } cases[] = {
        // The address book and the quick-connect dialog end in the connect command.
        {"the connect command", [](TTelnetForm& w, int port) {
             w.CurrentSite = paneltest::BoardSite(port);
             w.ConnectSite();
         }},
        {"a second start's target", [](TTelnetForm& w, int port) {
             w.OpenTargetText(QString("telnet://127.0.0.1:%1").arg(port));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        paneltest::FakeBoard board("articles", "big5", {"--board", "kind=0,pages=1,articles=6"});
        ASSERT_GT(board.Port(), 0);
        Program prog(false);
        TTnEmulVTPanel* a = prog.OpenTab(board, 1);
        ASSERT_TRUE(a);
        // The reader comes up for tab A.
        ASSERT_TRUE(prog.w->RunAction(Act::acFullRead2));
        ASSERT_TRUE(board.WaitFor([&] { return prog.Idle(a) && boardtest::Count(board.Received(1), "\x1bOD") == 1; }, 30000));
        ASSERT_EQ(prog.reader->Panel, a);
        c.open(*prog.w, board.Port());
        ASSERT_EQ(prog.w->TermPage()->count(), 2);
        TTnEmulVTPanel* b = prog.OnList(board, 2);
        ASSERT_TRUE(b);
        EXPECT_EQ(prog.reader->Panel, b);
        const std::string aHad = board.Received(1);
        ASSERT_TRUE(ClickTool(*prog.reader, prog.reader->acNext));
        ASSERT_TRUE(board.WaitFor([&] { return boardtest::Count(board.Received(2), "\x1bOD") == 1 && prog.Idle(b); }, 30000))
            << "tab B got " << testhex::Hex(board.Received(2));
        EXPECT_EQ(board.Received(2).substr(0, 4), "\x1bOB\r");
        EXPECT_EQ(board.Received(1), aHad) << "nothing went to tab A behind it";
        EXPECT_EQ(boardtest::NonBlank(prog.reader->Article), boardtest::Expected(2, 1, "clear"));
    }
}

TEST(ReaderTabs, AGbTabReadsAsGbInTheReader) {
    if (!Ready()) GTEST_SKIP() << "needs Xvfb, openbox, trayer, xdotool and python3";
    paneltest::FakeBoard board("articles", "big5", {"--board", "kind=0,pages=1,articles=6,text=gb"});
    ASSERT_GT(board.Port(), 0);
    Program prog;
    TTnEmulVTPanel* a = prog.OpenTab(board, 1, 134);
    ASSERT_TRUE(a);
    ASSERT_TRUE(prog.w->RunAction(Act::acFullRead2));
    ASSERT_TRUE(board.WaitFor([&] { return prog.Idle(a) && FileCount() == 1; }, 30000));
    // The view shows the host's GB2312 bytes in the tab's code page (GBK, which holds GB2312).
    EXPECT_EQ(prog.reader->TextView1->TextCodePage(), CodePage::GBK);
    ASSERT_GE(prog.reader->Article.Count(), 2);
    EXPECT_EQ(GB2312ToUnicode(prog.reader->Article.Line(0)).trimmed(), QString::fromUtf8("第1篇 第1行 text"));
    // The batch entry's title (the second line from its 7th byte) reads the same.
    ASSERT_EQ(prog.reader->BatchList->count(), 1);
    EXPECT_EQ(prog.reader->BatchList->itemText(0), QString::fromUtf8("第2行 text"));
    // The file keeps the host's bytes.
    EXPECT_EQ(Filed("gb2312"), "1:23");
    prog.reader->resize(820, 300);
    ASSERT_TRUE(testkit::WaitFor([&] { return prog.reader->isVisible() && prog.reader->windowHandle()->isExposed(); }, 10000));
    Xdotool({"windowactivate", "--sync", Num(int(prog.reader->winId()))});
    QTest::qWait(0);
    EXPECT_TRUE(prog.reader->grab().save(desktopkit::Shot("reader-gb-tab.png")));

    // 同主題下載: the subject of the list row (entry 1) reads as GB2312; the user types
    // one of his own, simplified characters Big5 has not, and the board gets its GB2312.
    QString shown;
    prog.desk.Dialog = [&](QDialog* d) {
        auto* dlg = qobject_cast<TThreadOptForm*>(d);
        if (!dlg) return int(QDialog::Rejected);
        shown = dlg->edKeyStr->text();
        dlg->edKeyStr->setText(QString::fromUtf8("简体标题3"));
        dlg->edMaxThread->setValue(1);
        return int(QDialog::Accepted);
    };
    prog.reader->mnThread->trigger();  // the batch button's menu item
    ASSERT_TRUE(testkit::WaitFor([&] { return !shown.isEmpty(); }, 10000));
    EXPECT_EQ(shown, QString::fromUtf8("标题1 same"));  // bytes 28 to 77 of the row
    const std::string search = "/\x01" + UnicodeToGB2312(QString::fromUtf8("简体标题3")) + "\x0b";
    ASSERT_TRUE(board.WaitFor([&] { return !prog.reader->BatchBusy() && board.Received().find(search) != std::string::npos; }, 60000))
        << testhex::Hex(board.Received());
    EXPECT_TRUE(prog.errors.empty()) << prog.errors.front().toStdString();
}
