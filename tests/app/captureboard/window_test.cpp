// The capture commands of the main window against the scripted board: the tool bar's
// command takes the article at the caret, the tab menu's the right-clicked entry, both on
// the current tab; the reader follows the current tab.
#include "boardsession.h"

#include "app/ui/tnform.h"

#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace boardtest;
using namespace norva;

TEST(CaptureWindow, CommandsCaptureOnTheCurrentTabAndTheReaderFollowsIt) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    RecordingDesktop desk;
    desk.RealSleep = true;
    std::vector<QString> errors;
    TheDesktop().ShowError = [&](QWidget*, const QString&, const QString& text) { errors.push_back(text); };
    for (const char* f : {"norva.ini", "norva.str"}) QFile::remove(QString::fromStdString(ProgramFolder() + f));
    FakeBoard board("articles", "big5", {"--board", "kind=0,pages=2,last=scroll"});
    ASSERT_GT(board.Port(), 0);
    TTelnetForm w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    TAnsiReadForm reader;

    w.CurrentSite = paneltest::BoardSite(board.Port());
    w.ConnectSite();
    QPointer<TTnEmulVTPanel> first = w.GetCurrentPanel();
    ASSERT_TRUE(first);
    auto onList = [&](TTnEmulVTPanel* p, int conn) {
        return board.WaitFor([&] { return board.Of("CONNECT", conn).size() == 1 && IsArticleList(p->Emulator->Screen, 0); });
    };
    ASSERT_TRUE(onList(first, 1));
    const TTermGeometry& g = first->Emulator->Geo;
    auto clickRow = [&](int row) {
        first->RightClickX = g.ColX[30] + g.MarginLeft + 1;
        first->RightClickY = g.RowYAt(row) + g.MarginTop + 1;
    };

    // The tool bar's command forgets a right-clicked row: the entry at the caret.
    clickRow(5);
    EXPECT_TRUE(w.RunAction(Act::acFullRead2));
    EXPECT_EQ(first->RightClickY, -1);
    EXPECT_EQ(NonBlank(reader.Article), Expected(1, 2, "scroll"));
    EXPECT_TRUE(reader.isVisible());
    EXPECT_EQ(reader.Panel, first);
    EXPECT_EQ(reader.BatchCount(), 0);  // a command's capture is filed only with automatic saving on
    if (const QString shots = qEnvironmentVariable("NORVA_SHOT_DIR"); !shots.isEmpty()) {
        w.grab().save(QDir(shots).filePath("window-after-capture.png"));
        reader.grab().save(QDir(shots).filePath("reader-after-capture.png"));
    }
    ASSERT_TRUE(onList(first, 1));

    // The tab menu's command opens the right-clicked entry (row 5: entry 3).
    clickRow(5);
    EXPECT_TRUE(w.RunAction(Act::acFullRead));
    EXPECT_EQ(NonBlank(reader.Article), Expected(3, 2, "scroll"));
    EXPECT_EQ(board.Received(1).substr(0, 1), "\r");
    EXPECT_NE(board.Received(1).find("\x1bOD\x1b[B\x1b[B\r"), std::string::npos);

    // A second tab becomes current; switching back gives the reader the first again.
    w.CurrentSite.Name = "Second board";
    w.ConnectSite();
    ASSERT_EQ(w.TermPage()->count(), 2);
    QPointer<TTnEmulVTPanel> second = w.GetCurrentPanel();
    ASSERT_TRUE(onList(second, 2));
    w.TermPage()->setCurrentIndex(0);
    EXPECT_EQ(reader.Panel, first);
    w.TermPage()->setCurrentIndex(1);
    EXPECT_EQ(reader.Panel, second);
    EXPECT_TRUE(errors.empty());
    for (TTnEmulVTPanel* p : {first.data(), second.data()})
        if (p) p->Abort();
}
