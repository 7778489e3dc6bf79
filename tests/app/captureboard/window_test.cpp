// The capture commands of the main window against the scripted board: the tool bar's
// command takes the article at the caret, the tab menu's the right-clicked entry, both on
// the current tab; the reader follows the current tab; a batch command while a batch runs
// is refused whole.
#include "boardsession.h"
#include "common/configparser.h"

#include "app/ui/tnform.h"

#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace boardtest;
using namespace norva;

TEST(CaptureWindow, CommandsCaptureOnTheCurrentTabAndTheReaderFollowsIt) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    RecordingDesktop desk;
    std::vector<QString> errors;
    TheDesktop().ShowError = [&](QWidget*, const QString&, const QString& text) { errors.push_back(text); };
    for (const char* f : {"norva.ini", "norva.str"}) QFile::remove(QString::fromStdString(ProgramFolder() + f));
    FakeBoard board("articles", "big5", {"--board", "kind=0,pages=2,last=scroll"});
    ASSERT_GT(board.Port(), 0);
    TTelnetForm w{TheDesktop()};
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    TAnsiReadForm reader;

    w.CurrentSite = paneltest::BoardSite(board.Port());
    w.ConnectSite();
    QPointer<TTnEmulVTPanel> first = w.GetCurrentPanel();
    ASSERT_TRUE(first);
    auto onList = [&](TTnEmulVTPanel* p, int conn) {
        return board.WaitFor([&] { return board.Of("CONNECT", conn).size() == 1 && IsArticleList(p->GetEmulator()->Screen, TBoardKind::Maple); });
    };
    ASSERT_TRUE(onList(first, 1));
    // The right button on a row of the list, mouse navigation on: the tab menu opens there.
    if (!w.ActionOf(Act::acMouseOP)->isChecked()) {
        ASSERT_TRUE(w.RunAction(Act::acMouseOP));
    }
    ASSERT_TRUE(first->IsMouseOpOn());
    auto* menu = w.findChild<QMenu*>("PopupMenu1");
    ASSERT_TRUE(menu);
    TTnEmulVT* term = first->GetEmulator();
    const TTermGeometry& g = term->Geo();
    auto clickRow = [&](int row) {
        const QPoint at(g.ColX[30] + g.MarginLeft + 1, g.RowYAt(row) + g.MarginTop + 1);
        QTest::mousePress(term, Qt::RightButton, Qt::NoModifier, at);
        QTest::mouseRelease(term, Qt::RightButton, Qt::NoModifier, at);
        return menu->isVisible() && first->GetRightClickY() == at.y();
    };

    // The tool bar's command, run while the menu is up, forgets the right-clicked row:
    // the entry at the caret.
    ASSERT_TRUE(clickRow(5));
    EXPECT_TRUE(w.RunAction(Act::acFullRead2));
    EXPECT_EQ(first->GetRightClickY(), -1);
    menu->hide();
    ASSERT_TRUE(Session::Settled(first));
    EXPECT_EQ(first->GetRightClickY(), -1);
    EXPECT_EQ(NonBlank(reader.Article), Expected(1, 2, "scroll"));
    EXPECT_TRUE(reader.isVisible());
    EXPECT_EQ(reader.Panel, first);
    EXPECT_EQ(reader.BatchCount(), 0);  // a command's capture is filed only with automatic saving on
    if (const QString shots = qEnvironmentVariable("NORVA_SHOT_DIR"); !shots.isEmpty()) {
        w.grab().save(QDir(shots).filePath("window-after-capture.png"));
        reader.grab().save(QDir(shots).filePath("reader-after-capture.png"));
    }
    ASSERT_TRUE(onList(first, 1));

    // The tab menu's command, chosen in the menu, opens the right-clicked entry (row 5:
    // entry 3).
    ASSERT_TRUE(clickRow(5));
    menu->setActiveAction(w.ActionOf(Act::acFullRead));
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_FALSE(menu->isVisible());
    ASSERT_TRUE(Session::Settled(first));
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

namespace {

using testini::ReadWithConfigParser;

}  // namespace

TEST(CaptureWindow, ABatchCommandWhileABatchRunsIsRefusedWhole) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    // 連續下載 of three runs; once its first article is filed the user presses a second
    // command. The batch goes on and is handed over as one section of three posts.
    enum Second { kContinuous, kSameSubject, kZendrix };
    for (Second second : {kContinuous, kSameSubject, kZendrix}) {
        RecordingDesktop desk;
        std::vector<QString> errors;
        TheDesktop().ShowError = [&](QWidget*, const QString&, const QString& text) { errors.push_back(text); };
        for (const char* f : {"norva.ini", "norva.str", "norva2zendrix.ini"})
            QFile::remove(QString::fromStdString(ProgramFolder() + f));
        QDir(QString::fromStdString(ProgramFolder() + "archive")).removeRecursively();
        FakeBoard board("articles", "big5", {"--board", "kind=0,pages=1,articles=6"});
        ASSERT_GT(board.Port(), 0);
        TTelnetForm w{TheDesktop()};
        w.show();
        TAnsiReadForm reader;
        w.CurrentSite = paneltest::BoardSite(board.Port());
        w.ConnectSite();
        QPointer<TTnEmulVTPanel> panel = w.GetCurrentPanel();
        ASSERT_TRUE(panel);
        auto listBack = [&] { return !panel->CaptureBusy() && IsArticleList(panel->GetEmulator()->Screen, TBoardKind::Maple); };
        ASSERT_TRUE(board.WaitFor(listBack)) << second;
        // The user reads the first article, which brings the reader up for this tab.
        EXPECT_TRUE(w.RunAction(Act::acFullRead2));
        ASSERT_TRUE(board.WaitFor([&] { return Count(board.Received(), "\x1bOD") == 1 && listBack(); })) << second;
        ASSERT_EQ(reader.Panel, panel) << second;
        int dialogs = 0;
        desk.Dialog = [&](QDialog* d) {
            ++dialogs;
            if (auto* spin = d->findChild<QSpinBox*>("edMaxThread")) spin->setValue(3);
            return int(QDialog::Accepted);
        };
        bool pressed = false;
        QTimer press;
        press.setInterval(20);
        QObject::connect(&press, &QTimer::timeout, &reader, [&] {
            if (reader.BatchCount() < 1) return;
            press.stop();
            pressed = true;
            if (second == kContinuous) reader.mnNext20->trigger();
            else if (second == kSameSubject) reader.mnThread->trigger();
            else reader.SaveZendrix->click();
        });
        press.start();
        reader.mnNext20->trigger();
        ASSERT_TRUE(testkit::WaitFor([&] { return pressed && !panel->CaptureBusy() && !reader.BatchBusy(); }, 30000))
            << second;
        EXPECT_EQ(dialogs, 1) << second;           // the second command asked nothing
        EXPECT_TRUE(desk.started.empty()) << second;  // nor started the viewer
        ASSERT_EQ(reader.BatchCount(), 3) << second;   // the batch stays listed, whole
        QString expect = "CURRENT SECTIONNUM=1\nSECTION1 SECTIONNAME=*: Continuous: 3 Posts\nSECTION1 POSTNUM=3\n";
        for (int i = 0; i < 3; ++i) {
            const TBatchEntry& e = reader.Batch()[size_t(i)];
            expect += QString("SECTION1 POSTNAME%1=%2\nSECTION1 POSTTITLE%1=%3\n")
                          .arg(i).arg(QString::fromStdString(e.FileName), Big5ToUnicode(e.Title));
        }
        QString got = ReadWithConfigParser(ProgramFolder() + "norva2zendrix.ini");
        got.replace(QRegularExpression("SECTIONNAME=[^\n]*(: Continuous)"), "SECTIONNAME=*\\1");
        // The order configparser lists: CURRENT where the file has it.
        QStringList lines = got.split('\n', Qt::SkipEmptyParts), want = expect.split('\n', Qt::SkipEmptyParts);
        lines.sort();
        want.sort();
        EXPECT_EQ(lines, want) << second << "\n" << got.toStdString();
        EXPECT_EQ(Count(board.Received(), "\x1bOB"), 3u) << second;
        EXPECT_EQ(reader.Batch()[0].Title, ArticleLine(2, 2).substr(6)) << second;
        EXPECT_TRUE(errors.empty()) << second;
        panel->Abort();
    }
}
