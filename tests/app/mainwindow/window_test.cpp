// The main window offscreen against a loopback board: the first tab, reuse of a closed
// tab only, tab keys, closing tabs and the window, the per-connection settings dialog,
// the window fitted to the terminal.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "app/model/book.h"
#include "app/model/fit.h"
#include "app/model/global.h"
#include "app/session/tnemulvtpanel.h"
#include "app/ui/addbbs.h"
#include "app/ui/addr.h"
#include "app/ui/desktop.h"
#include "app/ui/tnform.h"
#include "common/oddfiles.h"
#include "common/qtwait.h"
#include "platform/files.h"
#include "term/tnemulvt.h"

using namespace norva;

namespace {

// A board on loopback: greets every caller and keeps the line open.
struct LoopbackBoard {
    QTcpServer server;
    std::vector<QPointer<QTcpSocket>> callers;
    LoopbackBoard() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                s->write("\x1b[2J\x1b[1;1HWelcome to the loopback board\r\n");
                callers.push_back(s);
            }
        });
    }
    quint16 Port() const { return server.serverPort(); }
    int Callers() const { return static_cast<int>(callers.size()); }
};

std::string Home() { return ProgramFolder(); }

void WriteFile(const std::string& path, const std::string& bytes) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// A book with one folder of sites on the loopback board (telnet, not BBS unless asked;
// edit changes each record last).
void WriteBook(const std::vector<std::string>& names, quint16 port, bool bbs = false,
               void (*edit)(TSiteRecord&) = nullptr) {
    TAddressBook book;
    TBookNode* folder = book.FirstNode();
    for (const std::string& n : names) {
        TSiteRecord rec;
        InitSiteRecord(rec);
        rec.NodeKind = 2;
        rec.Name = n;
        rec.Host = "127.0.0.1";
        rec.Port = std::to_string(port);
        rec.IsBBS = bbs ? 1 : 0;
        rec.AutoLogin = 0;
        rec.UseSSH = 0;
        rec.UseProxy = 0;
        if (edit) edit(rec);
        book.AddTreeNode(n, folder, rec);
    }
    ASSERT_TRUE(book.SaveBook());
}

struct Prompts {
    std::vector<QString> texts;
    std::vector<int> answers;  // given in turn; Cancel once they run out
};

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = TheDesktop();
        for (const char* f : {"norva.ini", "norva.str", "norva.str.bad"}) QFile::remove(QString::fromStdString(Home() + f));
        TheDesktop().MessageBox = [this](QWidget*, const QString&, const QString& text, int, int, int) {
            prompts_.texts.push_back(text);
            if (prompts_.answers.empty()) return int(QMessageBox::Cancel);
            int a = prompts_.answers.front();
            prompts_.answers.erase(prompts_.answers.begin());
            return a;
        };
        TheDesktop().ShowError = [this](QWidget*, const QString&, const QString& text) { errors_.push_back(text); };
    }
    void TearDown() override {
        form_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TheDesktop() = saved_;
    }

    // The window as the program shows it, with HOST1 naming the site of the first tab.
    TTelnetForm& Show(const std::string& host1) {
        WriteFile(Home() + "norva.ini", "[LastHost]\r\nHOST1=" + host1 + "\r\n");
        form_ = std::make_unique<TTelnetForm>(TheDesktop());
        form_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        return *form_;
    }
    TTnEmulVTPanel* Panel(int i) const { return TTelnetForm::PanelOf(form_->TermPage()->widget(i)); }
    int Tabs() const { return form_->TermPage()->count(); }
    // Opens the site of that name as the address book's OK does.
    void Open(const std::string& name) {
        ASSERT_TRUE(FindSiteByName(name, form_->CurrentSite)) << name;
        form_->ConnectSite();
    }
    bool WaitConnected(int tab) {
        return testkit::WaitFor([&] { return Panel(tab) && Panel(tab)->GetSessionState() == 4; }, 5000);
    }

    LoopbackBoard board_;
    std::unique_ptr<TTelnetForm> form_;
    Prompts prompts_;
    std::vector<QString> errors_;
    Desktop saved_;
};

TEST_F(MainWindow, FirstTabIsTheLastHostNotConnectedAndIsReused) {
    WriteBook({"board one", "board two"}, board_.Port());
    TTelnetForm& w = Show("board two");
    ASSERT_EQ(Tabs(), 1);
    EXPECT_EQ(w.TermPage()->tabText(0), QStringLiteral("board two"));
    EXPECT_EQ(Panel(0)->GetSessionState(), 7);
    EXPECT_EQ(Panel(0)->GetSite().Port.str(), std::to_string(board_.Port()));
    EXPECT_EQ(board_.Callers(), 0);
    EXPECT_TRUE(testkit::WaitFor([&] { return Panel(0)->TabImage() == TTabImage::Closed; }, 10000));
    EXPECT_EQ(Panel(0)->TabImage(), TTabImage::Closed);
    EXPECT_TRUE(w.acConnect()->isEnabled());
    EXPECT_FALSE(w.acDisConnect()->isEnabled());

    // The closed first tab is reused; a connected one is not.
    w.ConnectSite();
    ASSERT_TRUE(WaitConnected(0));
    EXPECT_EQ(Tabs(), 1);
    EXPECT_EQ(board_.Callers(), 1);
    Open("board one");
    ASSERT_TRUE(WaitConnected(1));
    EXPECT_EQ(Tabs(), 2);
    EXPECT_EQ(w.TermPage()->tabText(1), QStringLiteral("board one"));
    EXPECT_EQ(w.TermPage()->currentIndex(), 1);
    ASSERT_TRUE(testkit::WaitFor([&] { return w.StatusPanel(1)->text() == "Connected"; }, 2000));
    EXPECT_EQ(Panel(1)->TabImage(), TTabImage::Other);
    EXPECT_FALSE(w.acConnect()->isEnabled());
    EXPECT_TRUE(w.acDisConnect()->isEnabled());
}

// The address book's "連線" opens the chosen site, in the current tab while it is closed.
TEST_F(MainWindow, AddressBookOpensTheChosenSite) {
    WriteBook({"first", "chosen"}, board_.Port());
    TTelnetForm& w = Show("first");
    auto choose = [&](const char* name) {
        QTimer::singleShot(0, [name] {
            auto* book = qobject_cast<TAddrForm*>(QApplication::activeModalWidget());
            if (!book) return;
            book->SelectSiteByName(name);
            book->acConnectExecute();
        });
        w.acAddrBook()->trigger();
    };
    choose("chosen");
    ASSERT_TRUE(WaitConnected(0));
    EXPECT_EQ(Tabs(), 1);
    EXPECT_EQ(w.TermPage()->tabText(0), QStringLiteral("chosen"));
    EXPECT_EQ(w.CurrentSite.Name.str(), "chosen");
    choose("first");
    ASSERT_TRUE(WaitConnected(1));
    EXPECT_EQ(w.TermPage()->tabText(1), QStringLiteral("first"));
}

// The first tab holds the focus, so Enter typed into the window connects it.
TEST_F(MainWindow, EnterConnectsTheFirstTab) {
    WriteBook({"enter"}, board_.Port());
    TTelnetForm& w = Show("enter");
    EXPECT_EQ(w.focusWidget(), Panel(0)->GetEmulator());
    QTest::keyClick(w.focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(WaitConnected(0));
    EXPECT_EQ(Tabs(), 1);
    EXPECT_EQ(board_.Callers(), 1);
}

TEST_F(MainWindow, ATabInHostLookupIsNotReused) {
    WriteBook({"looked up"}, board_.Port());
    TTelnetForm& w = Show("looked up");
    w.CurrentSite.Host = "localhost";
    w.ConnectSite();  // the lookup runs until the event loop is reached
    ASSERT_EQ(Panel(0)->GetSessionState(), 3);
    w.ConnectSite();
    EXPECT_EQ(Tabs(), 2);
    EXPECT_TRUE(WaitConnected(0));
    EXPECT_TRUE(WaitConnected(1));
    EXPECT_EQ(board_.Callers(), 2);
}

TEST_F(MainWindow, AltDigitSelectsAnExistingTab) {
    WriteBook({"a", "b"}, board_.Port());
    TTelnetForm& w = Show("a");
    Open("a");
    ASSERT_TRUE(WaitConnected(0));
    Open("b");
    ASSERT_EQ(Tabs(), 2);
    ASSERT_EQ(w.TermPage()->currentIndex(), 1);
    QTest::keyClick(Panel(1)->GetEmulator(), Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(w.TermPage()->currentIndex(), 0);
    EXPECT_EQ(w.CurrentSite.Name.str(), "a");
    EXPECT_EQ(w.windowTitle(), QStringLiteral("a"));
    QTest::keyClick(Panel(0)->GetEmulator(), Qt::Key_3, Qt::AltModifier);
    EXPECT_EQ(w.TermPage()->currentIndex(), 0);
    QTest::keyClick(Panel(0)->GetEmulator(), Qt::Key_2, Qt::AltModifier);
    EXPECT_EQ(w.TermPage()->currentIndex(), 1);
    // Alt with another shift key is the terminal's alone.
    QTest::keyClick(Panel(1)->GetEmulator(), Qt::Key_1, Qt::AltModifier | Qt::ControlModifier);
    EXPECT_EQ(w.TermPage()->currentIndex(), 1);
}

TEST_F(MainWindow, TheLastConnectedTabIsAskedAboutClearedAndKept) {
    WriteBook({"only"}, board_.Port());
    TTelnetForm& w = Show("only");
    w.ConnectSite();
    ASSERT_TRUE(WaitConnected(0));
    EXPECT_TRUE(testkit::WaitFor([&] { return !w.acCloseCurTab()->isEnabled(); }, 10000));

    prompts_.answers = {QMessageBox::Cancel};
    EXPECT_FALSE(w.CloseCurrentTab());
    EXPECT_EQ(prompts_.texts, std::vector<QString>{QStringLiteral("NORVA連線中，是否關閉?")});
    EXPECT_EQ(Panel(0)->GetSessionState(), 4);

    prompts_.answers = {QMessageBox::Yes};
    QPointer<TTnEmulVTPanel> panel = Panel(0);
    EXPECT_TRUE(w.CloseCurrentTab());
    ASSERT_EQ(Tabs(), 1);
    EXPECT_EQ(Panel(0), panel.data());
    EXPECT_FALSE(panel->GetEmulator()->IsConnected());
    EXPECT_EQ(w.TermPage()->tabText(0), QStringLiteral("only"));
    const std::string firstRow(reinterpret_cast<const char*>(panel->GetEmulator()->Screen.LineAt(0).Text), 20);
    EXPECT_EQ(firstRow, std::string(20, ' '));
    ASSERT_TRUE(testkit::WaitFor([&] { return w.StatusPanel(1)->text() == "Closed"; }, 2000));
    // A closed tab closes without a question.
    prompts_.texts.clear();
    EXPECT_TRUE(w.CloseCurrentTab());
    EXPECT_TRUE(prompts_.texts.empty());
}

// Closing the last tab while its host name is being looked up stops the lookup: the
// tab never connects afterwards.
TEST_F(MainWindow, ClosingTheLastTabInLookupStopsIt) {
    WriteBook({"stopped"}, board_.Port());
    TTelnetForm& w = Show("stopped");
    w.CurrentSite.Host = "localhost";
    w.ConnectSite();
    ASSERT_EQ(Panel(0)->GetSessionState(), 3);
    EXPECT_TRUE(w.CloseCurrentTab());
    EXPECT_TRUE(prompts_.texts.empty());
    EXPECT_TRUE(testkit::WaitFor([&] { return Panel(0)->GetSessionState() == 7; }, 10000));
    QTest::qWait(300);  // time in which a wrong call would come
    EXPECT_EQ(board_.Callers(), 0);
}

TEST_F(MainWindow, AClosedTabIsFreedOnceTheEventLoopIsReached) {
    WriteBook({"x", "y"}, board_.Port());
    TTelnetForm& w = Show("x");
    w.ConnectSite();
    ASSERT_TRUE(WaitConnected(0));
    Open("y");
    ASSERT_TRUE(WaitConnected(1));
    QPointer<TTnEmulVTPanel> second = Panel(1);
    prompts_.answers = {QMessageBox::Yes};
    ASSERT_TRUE(w.CloseCurrentTab());
    EXPECT_EQ(Tabs(), 1);
    EXPECT_FALSE(second.isNull());  // a handler of its own may still be running
    EXPECT_EQ(w.CurrentSite.Name.str(), "x");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
}

TEST_F(MainWindow, QuitStopsAtTheFirstCancel) {
    WriteBook({"one", "two", "three"}, board_.Port());
    TTelnetForm& w = Show("one");
    w.ConnectSite();
    ASSERT_TRUE(WaitConnected(0));
    Open("two");
    ASSERT_TRUE(WaitConnected(1));
    Open("three");
    ASSERT_TRUE(WaitConnected(2));
    prompts_.answers = {QMessageBox::Yes, QMessageBox::Cancel};
    EXPECT_FALSE(w.close());
    EXPECT_EQ(prompts_.texts.size(), 2u);
    EXPECT_EQ(Tabs(), 2);
    EXPECT_TRUE(w.isVisible());

    // Yes to both: the last tab is kept but disconnected, and the window closes.
    prompts_.texts.clear();
    prompts_.answers = {QMessageBox::Yes, QMessageBox::Yes};
    EXPECT_TRUE(w.close());
    EXPECT_EQ(prompts_.texts.size(), 2u);
    EXPECT_EQ(Tabs(), 1);
    EXPECT_FALSE(Panel(0)->GetEmulator()->IsConnected());
}

// The per-connection settings: where and how to connect is editable only when closed.
TEST_F(MainWindow, SiteSettingsLockTheConnectionFieldsUnlessClosed) {
    WriteBook({"set"}, board_.Port());
    TTelnetForm& w = Show("set");
    auto enabledFields = [&] {
        std::vector<bool> got;
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<TAddBBSForm*>(QApplication::activeModalWidget());
            if (!dlg) return;
            for (QWidget* f : std::initializer_list<QWidget*>{dlg->IPEdit(), dlg->PortEdit(), dlg->DescEdit(),
                                                              dlg->chkUseSocksProxy(), dlg->ScriptEdit(),
                                                              dlg->Script2Edit(), dlg->chkSSH(), dlg->rgSSHVer()})
                got.push_back(f->isEnabled());
            dlg->reject();
        });
        w.acSetCurHostExecute();
        return got;
    };
    EXPECT_EQ(enabledFields(), std::vector<bool>(8, true));
    w.CurrentSite.Host = "localhost";
    w.ConnectSite();
    ASSERT_EQ(Panel(0)->GetSessionState(), 3);
    EXPECT_EQ(enabledFields(), std::vector<bool>(8, false));
    ASSERT_TRUE(WaitConnected(0));
    EXPECT_EQ(enabledFields(), std::vector<bool>(8, false));
}

// The window is fitted so the terminal shows 81 columns and every row, with Qt's own
// bars around it; grow-only never shrinks it.
TEST_F(MainWindow, WindowFitsTheTerminal) {
    WriteBook({"fit"}, board_.Port());
    TTelnetForm& w = Show("fit");
    TTnEmulVTPanel* p = Panel(0);
    TTnEmulVT* t = p->GetEmulator();
    auto wantW = [&] { return RoundHalfEven(t->CharWidth() * 81 * t->Geo().CharZoom()) + 2; };
    auto wantH = [&] {
        return std::max(RoundHalfEven(t->LineHeight() * p->GetSite().Rows * t->Geo().LineZoom()),
                        p->GetSite().Rows * t->Geo().RowPitch()) + 2 + t->Geo().MarginTop;
    };
    auto fitted = [&](int dw, int dh) {
        return testkit::WaitFor([&] { return t->width() == wantW() + dw && t->height() == wantH() + dh; }, 10000);
    };
    EXPECT_TRUE(fitted(0, 0));
    EXPECT_EQ(t->width(), wantW());
    EXPECT_EQ(t->height(), wantH());
    EXPECT_EQ(t->PixelToRow(t->height() - 2), p->GetSite().Rows);

    w.resize(w.width() + 100, w.height() + 80);
    w.FitWindowToTerminal(true);
    EXPECT_TRUE(fitted(100, 80));
    EXPECT_EQ(t->width(), wantW() + 100);
    EXPECT_EQ(t->height(), wantH() + 80);
    w.FitWindowToTerminal(false);
    EXPECT_TRUE(fitted(0, 0));
    EXPECT_EQ(t->width(), wantW());
    EXPECT_EQ(t->height(), wantH());

    // A new tab for a taller site with a scroll bar: the window grows to show it whole.
    w.ConnectSite();
    ASSERT_TRUE(WaitConnected(0));
    TSiteRecord tall = p->GetSite();
    tall.Name = "tall";
    tall.Rows = 30;
    tall.IsBBS = 0;
    tall.NoScrollBar = 0;
    tall.BackRows = 512;
    w.CurrentSite = tall;
    w.ConnectSite();
    ASSERT_TRUE(WaitConnected(1));
    ASSERT_EQ(Tabs(), 2);
    p = Panel(1);
    t = p->GetEmulator();
    EXPECT_TRUE(fitted(0, 0));
    EXPECT_EQ(t->width(), wantW());
    EXPECT_EQ(t->height(), wantH());
    EXPECT_TRUE(p->GetScrollBar()->isVisible());
    EXPECT_EQ(t->PixelToRow(t->height() - 2), 30);
}

}  // namespace

namespace {

// With automatic fitting on, a resize fits a shell's screen size (never past 132 x 50)
// and a 24-row board's font.
TEST_F(MainWindow, AutomaticFitFollowsTheWindow) {
    WriteBook({"auto"}, board_.Port());
    TTelnetForm& w = Show("auto");
    TTnEmulVTPanel* p = Panel(0);
    TTnEmulVT* t = p->GetEmulator();
    w.acAutoAdjust()->trigger();
    ASSERT_TRUE(w.acAutoAdjust()->isChecked());

    w.resize(3000, 2400);
    EXPECT_TRUE(testkit::WaitFor([&] { return p->GetSite().Cols == 132 && p->GetSite().Rows == 50; }, 10000));
    EXPECT_EQ(p->GetSite().Cols, 132);
    EXPECT_EQ(p->GetSite().Rows, 50);
    EXPECT_EQ(t->Cols(), 132);
    w.resize(500, 420);
    EXPECT_TRUE(testkit::WaitFor([&] {
        return p->GetSite().Cols < 132 && p->GetSite().Cols == std::min(t->PixelToCol(t->width() - 2), 132) &&
               p->GetSite().Rows == std::min(t->PixelToRow(t->height() - 2), 50);
    }, 10000));
    EXPECT_EQ(p->GetSite().Cols, std::min(t->PixelToCol(t->width() - 2), 132));
    EXPECT_EQ(p->GetSite().Rows, std::min(t->PixelToRow(t->height() - 2), 50));
    EXPECT_EQ(w.CurrentSite.Rows, p->GetSite().Rows);

    // A board of 24 rows keeps its screen and takes the font that fills the window.
    TSiteRecord board = p->GetSite();
    board.IsBBS = 1;
    board.Cols = 80;
    board.Rows = 24;
    board.FontSize = 12;
    w.StartSession(w.TermPage()->widget(0), board);
    w.resize(1000, 800);
    auto fit = [&] { return FitFontSize(t->width(), t->height(), w.BaseWidth(), w.BaseHeight(), 12, 24); };
    EXPECT_TRUE(testkit::WaitFor([&] { return p->GetSite().FontSize > 12 && p->GetSite().FontSize == fit(); }, 10000));
    const int want = fit();
    EXPECT_GT(want, 12);
    EXPECT_EQ(p->GetSite().FontSize, want);
    EXPECT_EQ(p->GetSite().Rows, 24);
    EXPECT_EQ(t->Font().pointSize(), want);
}

// A stored number past its range is clamped where the tab uses it, never added to.
TEST_F(MainWindow, ASiteWithTheLargestSSHVersionOpens) {
    WriteBook({"huge"}, board_.Port(), false, [](TSiteRecord& r) { r.SSHVersion = INT32_MAX; });
    TTelnetForm& w = Show("huge");
    ASSERT_EQ(Tabs(), 1);
    EXPECT_EQ(w.TermPage()->tabText(0), QStringLiteral("huge"));
    EXPECT_EQ(Panel(0)->GetSite().SSHVersion, 1);
    w.ConnectSite();
    EXPECT_TRUE(WaitConnected(0));
}

// A norva.ini that is a FIFO (the read waited for ever), a link to /dev/zero (memory grew
// without end) or past the size bound: the window comes up with its first tab, says once
// that the file was set aside, and the thing is kept as norva.ini.bad.
TEST_F(MainWindow, ASettingsFileThatIsNotARegularFileIsSetAsideAndSaid) {
    const std::string ini = Home() + "norva.ini";
    for (const testkit::OddFile& k : testkit::kOddFiles) {
        form_.reset();
        errors_.clear();
        for (const std::string& f : {ini, ini + ".bad"}) ::unlink(f.c_str());
        ASSERT_TRUE(k.make(ini)) << k.name;
        form_ = std::make_unique<TTelnetForm>(TheDesktop());
        form_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get())) << k.name;
        EXPECT_EQ(Tabs(), 1) << k.name;
        ASSERT_TRUE(testkit::WaitFor([&] { return !errors_.empty(); }, 10000)) << k.name;
        EXPECT_EQ(errors_.size(), 1u) << k.name;
        EXPECT_TRUE(errors_[0].contains(QString::fromStdString(ini + ".bad"))) << k.name;
        struct stat st {};
        ASSERT_EQ(::lstat((ini + ".bad").c_str(), &st), 0) << k.name;
        EXPECT_TRUE(k.is(st)) << k.name;
    }
}

}  // namespace
