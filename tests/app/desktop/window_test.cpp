// The main window under a window manager, driven by xdotool: a right press on a board row
// opens the tab menu at the pointer and its capture takes that row; bars dragged to a new
// order come back in it after a restart (the file read back by Python); Qt's own boxes and
// dialogs speak Traditional Chinese.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>

#include <cstdio>

#include "app/captureboard/boardsession.h"
#include "app/model/settings.h"
#include "app/ui/tnform.h"
#include "common/shell.h"
#include "desktopkit.h"
#include "platform/language.h"

using namespace norva;
using desktopkit::Shot;
using desktopkit::Xdotool;

extern desktopkit::Desktop* g_desktop;

namespace {

void WriteIni(const QByteArray& text) {
    const QString home = QString::fromStdString(ProgramFolder());
    QFile::remove(home + "norva.str");
    QFile ini(home + "norva.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(text);
}

bool Shown(QWidget* w) {
    return testkit::WaitFor([w] { return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); },
                            20000);
}

QString Num(int v) { return QString::number(v); }

void MoveTo(const QPoint& p) { Xdotool({"mousemove", "--sync", Num(p.x()), Num(p.y())}); }

// Drags with the left button along screen points in steps, as a hand does.
void Drag(const std::vector<QPoint>& path) {
    MoveTo(path.front());
    Xdotool({"mousedown", "1"});
    for (size_t leg = 1; leg < path.size(); ++leg)
        for (int i = 1; i <= 10; ++i) {
            MoveTo(path[leg - 1] + (path[leg] - path[leg - 1]) * i / 10);
            QTest::qWait(30);  // the pointer's pace, not a wait for a result
        }
    QTest::qWait(300);  // the hand rests on the spot before letting go
    Xdotool({"mouseup", "1"});
}

// A point on a bar's handle, where the user takes it to move it.
QPoint Handle(QToolBar* bar) { return bar->mapToGlobal(QPoint(4, bar->height() / 2)); }

std::string CheckIni(const std::vector<std::string>& wants) {
    std::string cmd = "/usr/bin/python3 " NORVA_SOURCE_DIR "/tests/app/settings/check_ini.py '" + ProgramFolder() +
                      "norva.ini'";
    for (const std::string& w : wants) cmd += " '" + w + "'";
    return testshell::Output(cmd);
}

}  // namespace

TEST(DesktopWindow, RightPressOnABoardRowOpensTheTabMenuThereAndItsCaptureTakesThatRow) {
    if (!g_desktop->Ok()) GTEST_SKIP() << "needs Xvfb, openbox, trayer and xdotool";
    if (!boardtest::HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    paneltest::RecordingDesktop desk;
    WriteIni("[Mouse]\r\nOn=1\r\n");
    paneltest::FakeBoard board("articles", "big5", {"--board", "kind=0,pages=2,last=scroll"});
    ASSERT_GT(board.Port(), 0);
    TTelnetForm w{TheDesktop()};
    w.show();
    ASSERT_TRUE(Shown(&w));
    TAnsiReadForm reader;
    w.CurrentSite = paneltest::BoardSite(board.Port());
    w.ConnectSite();
    QPointer<TTnEmulVTPanel> panel = w.GetCurrentPanel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(board.WaitFor([&] { return IsArticleList(panel->GetEmulator()->Screen, TBoardKind::Maple) && panel->IsMouseOpOn(); }));

    // Row 5 of the list is its third entry.
    const TTermGeometry& g = panel->GetEmulator()->Geo();
    const QPoint local(g.ColX[30] + g.MarginLeft + 1, g.RowYAt(5) + g.MarginTop + 1);
    const QPoint at = panel->GetEmulator()->mapToGlobal(local);
    MoveTo(at);
    Xdotool({"mousedown", "3"});
    QMenu* menu = w.PopupMenu1();
    ASSERT_TRUE(testkit::WaitFor([&] { return menu->isVisible(); }, 10000)) << "the tab menu opens";
    EXPECT_LE((menu->geometry().topLeft() - at).manhattanLength(), 4) << "at the pointer";
    EXPECT_EQ(panel->GetRightClickY(), local.y());
    QTest::qWait(200);  // painted, for the picture
    EXPECT_TRUE(desktopkit::Desktop::Picture(Shot("tabmenu-on-board.png")));
    Xdotool({"mouseup", "3"});
    if (menu->isVisible()) {
        QAction* fullRead = w.ActionOf(Act::acFullRead);
        ASSERT_EQ(menu->actions().value(0), fullRead);
        MoveTo(menu->mapToGlobal(menu->actionGeometry(fullRead).center()));
        Xdotool({"click", "1"});
    }
    EXPECT_TRUE(board.WaitFor([&] { return boardtest::NonBlank(reader.Article) == boardtest::Expected(3, 2, "scroll"); },
                              30000))
        << "全文下載 from the menu captured the pressed row's article";
    EXPECT_FALSE(menu->isVisible());
    panel->Abort();
}

TEST(DesktopWindow, BarsComeBackInTheOrderTheUserDraggedThemTo) {
    if (!g_desktop->Ok()) GTEST_SKIP() << "needs Xvfb, openbox, trayer and xdotool";
    WriteIni("[View]\r\nScriptWin=1\r\n");
    struct Move {
        const char* what;
        bool keysFirst;  // the key bar is dragged ahead of the tool bar, else the tool bar below it
    };
    for (const Move& m : {Move{"the key bar ahead of the tool bar in its row", true},
                          Move{"the tool bar into a row below the key bar", false}}) {
        SCOPED_TRACE(m.what);
        auto form = std::make_unique<TTelnetForm>(TheDesktop());
        form->show();
        ASSERT_TRUE(Shown(form.get()));
        QToolBar* tools = form->ToolBar2();
        QToolBar* keys = form->UserDefineKeyBar();
        ASSERT_TRUE(testkit::WaitFor([&] { return tools->isVisible() && keys->isVisible(); }, 10000));
        if (m.keysFirst) {
            ASSERT_EQ(keys->y(), tools->y()) << "one row, as the program starts";
            // Out of the row (so Qt takes the bar out of its line), then in again at its start.
            const QPoint from = Handle(keys), start = Handle(tools) - QPoint(2, 0);
            Drag({from, from + QPoint(0, 80), start + QPoint(0, 80), start});
        } else {
            const QPoint from = Handle(tools), below = Handle(keys) + QPoint(0, keys->height() / 2 + 6);
            Drag({from, from + QPoint(0, 80), below + QPoint(0, 80), below});
        }
        // The bar glides into its place.
        auto reordered = [&](QToolBar* tb, QToolBar* kb) {
            return !tb->isFloating() && !kb->isFloating() &&
                   (m.keysFirst ? kb->x() < tb->x() && kb->y() == tb->y() : tb->y() > kb->y());
        };
        ASSERT_TRUE(testkit::WaitFor([&] { return reordered(tools, keys); }, 10000)) << "the drag moved the bar";
        const DockPlace t = form->BarDockPlace(SavedBar::ToolBar), k = form->BarDockPlace(SavedBar::UserDefineKeyBar);
        EXPECT_EQ(t.Dock, 1);
        EXPECT_EQ(k.Dock, 1);
        EXPECT_EQ(t.Row, m.keysFirst ? 1 : 2);
        EXPECT_EQ(k.Row, 1);
        ASSERT_TRUE(form->close());
        EXPECT_EQ(CheckIni({"Dock/Toolbar=1", "Dock/UserDefineKeyBar=1", "Dock/ToolbarDockPos=" + std::to_string(t.Pos),
                            "Dock/ToolbarDockRow=" + std::to_string(t.Row),
                            "Dock/UserDefineKeyBarDockPos=" + std::to_string(k.Pos),
                            "Dock/UserDefineKeyBarDockRow=" + std::to_string(k.Row)}),
                  "ok");
        form.reset();

        // The next start lays the bars out as they were left.
        auto again = std::make_unique<TTelnetForm>(TheDesktop());
        again->show();
        ASSERT_TRUE(Shown(again.get()));
        QToolBar* tools2 = again->ToolBar2();
        QToolBar* keys2 = again->UserDefineKeyBar();
        ASSERT_TRUE(testkit::WaitFor([&] { return tools2->isVisible() && keys2->isVisible(); }, 10000));
        EXPECT_TRUE(testkit::WaitFor([&] { return reordered(tools2, keys2); }, 10000));
        const DockPlace t2 = again->BarDockPlace(SavedBar::ToolBar), k2 = again->BarDockPlace(SavedBar::UserDefineKeyBar);
        EXPECT_EQ(t2.Row, t.Row);
        EXPECT_EQ(k2.Row, k.Row);
        EXPECT_EQ(t2.Pos < k2.Pos, t.Pos < k.Pos);
        ASSERT_TRUE(again->close());
        WriteIni("[View]\r\nScriptWin=1\r\n");
    }
}

TEST(DesktopWindow, QtsOwnBoxesAndDialogsSpeakTraditionalChinese) {
    if (!g_desktop->Ok()) GTEST_SKIP() << "needs Xvfb, openbox, trayer and xdotool";
    // As both programs do at start.
    ASSERT_TRUE(LoadDesktopLanguage(*qApp)) << "Debian's qt6-translations-l10n";
    QMessageBox box(QMessageBox::Warning, QStringLiteral("NORVA"), QStringLiteral("NORVA連線中，是否關閉?"),
                    QMessageBox::Yes | QMessageBox::Cancel);
    box.show();
    ASSERT_TRUE(Shown(&box));
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
    QTest::qWait(200);  // painted, for the picture
    EXPECT_TRUE(desktopkit::Desktop::Picture(Shot("qt-box-chinese.png")));
    box.hide();

    QFileDialog files(nullptr, QString(), QDir::tempPath());
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.show();
    ASSERT_TRUE(Shown(&files));
    QStringList texts;
    for (QLabel* l : files.findChildren<QLabel*>()) texts << l->text();
    for (QPushButton* b : files.findChildren<QPushButton*>()) texts << b->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("檔名(&N)："))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("尋找於："))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("開啟(&O)"))) << texts.join('|').toStdString();
    QTest::qWait(200);
    EXPECT_TRUE(desktopkit::Desktop::Picture(Shot("qt-filedialog-chinese.png")));
}
