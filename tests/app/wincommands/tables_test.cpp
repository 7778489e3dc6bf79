// The window's commands case by case: the saved check marks and the first run's theme
// (read back by Python's own ini reader), the font command (the book read back by
// olefile), away mode from a stand-in idle source, the help pages and the keyboard
// program, function keys naming commands, and the site dialog's colour-scheme and sound
// buttons wherever the dialog is opened from.
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <cstdio>

#include "app/model/book.h"
#include "app/model/global.h"
#include "app/model/settings.h"
#include "app/ui/addbbs.h"
#include "app/ui/addr.h"
#include "common/editsite.h"
#include "common/hex.h"
#include "common/paneltest.h"
#include "common/shell.h"
#include "fixture.h"
#include "platform/qcodepage.h"
#include "term/tnemulvt.h"

using namespace norva;
using wintest::Window;

namespace {

// The callers compare the printed output with an exact string: "ok" from the ini checker, and
// nothing at all from the olefile import check when the import works.
std::string Shell(const std::string& cmd) { return testshell::Output(cmd); }

// Builds one command line for the Python checker: the settings file in the program folder, then
// each wanted "Section/Key=value" as its own single-quoted argument. For example, {"Mouse/On=1"}
// ends the line with 'norva.ini' 'Mouse/On=1'.
std::string CheckIni(const std::vector<std::string>& wants) {
    std::string cmd = "/usr/bin/python3 " NORVA_SOURCE_DIR "/tests/app/settings/check_ini.py '" +
                      ProgramFolder() + "norva.ini'";
    for (const std::string& w : wants) cmd += " '" + w + "'";
    return Shell(cmd);
}

using testhex::Hex;

// Saves an address book holding one board site under the given name, so a start whose [LastHost]
// names it opens that site in the first tab. The character set is set so the font test can see the
// font command keep it. An ASSERT here ends only this helper, not the calling test.
void WriteBoardBook(const std::string& name) {
    TAddressBook book;
    TSiteRecord rec = paneltest::BoardSite(23);
    rec.Name = name;
    rec.Charset = 134;
    // The record goes under the book's first node.
    book.AddTreeNode(name, book.FirstNode(), rec);
    ASSERT_TRUE(book.SaveBook());
}

// Another tab of the current site, not connected.
void AddTab(TTelnetForm& form) { form.StartSession(form.NewSessionTab(form.CurrentSite.Name.str()), form.CurrentSite); }

// Themes are told apart by the style sheet alone: a sheet containing "border: none" is borderless,
// and any other sheet counts as bordered, an empty one included.
bool BarHasBorder(QToolBar* bar) { return !bar->styleSheet().contains(QStringLiteral("border: none")); }

}  // namespace

TEST_F(Window, FirstRunIsOfficeXpAndTheMarksAreSavedAndRestored) {
    Show();
    EXPECT_TRUE(form->ToolBar2()->isVisible()) << "the settings' bar placing hid it";
    EXPECT_TRUE(form->Actions().Checked(Act::acViewToolbar));
    EXPECT_TRUE(form->Actions().Checked(Act::acThemeOfficeXP));
    // Under the first-run OfficeXP theme the tool bar has no border; the default theme below gives
    // both bars one.
    EXPECT_FALSE(BarHasBorder(form->ToolBar2()));
    form->RunAction(Act::acThemeDefault);
    EXPECT_TRUE(BarHasBorder(form->ToolBar2()));
    EXPECT_TRUE(BarHasBorder(form->UserDefineKeyBar()));
    EXPECT_FALSE(form->Actions().Checked(Act::acThemeOfficeXP));

    testsite::EditSite(Panel(0), [](TSiteRecord& r) { r.IsBBS = 1; });
    // Each command flips its mark once: ANSI copy and select mode go off, the mouse and the key
    // bar go on, and the tool bar goes off, as the saved values below show.
    for (Act a : {Act::acAnsiCopy, Act::acMouseOP, Act::acViewSciptWin, Act::acSelectMode, Act::acViewToolbar})
        form->RunAction(a);
    EXPECT_FALSE(form->ToolBar2()->isVisible());
    EXPECT_TRUE(form->UserDefineKeyBar()->isVisible());
    std::string why;
    // On failure SaveSettings fills why with the reason, which the assertion prints.
    ASSERT_TRUE(SaveSettings(*form, &why)) << why;
    // Only these entries are checked; View/Theme=0 is what the default theme chosen above is saved
    // as.
    EXPECT_EQ(CheckIni({"Ansi/Copy=0", "Mouse/On=1", "View/ScriptWin=1", "Edit/SelectMode=0",
                        "View/Toolbar=0", "View/StatusBar=1", "View/Theme=0", "Dock/UserDefineKeyBar=1"}),
              "ok");
    // The global select-mode flag follows the command and is off after one toggle.
    EXPECT_FALSE(SelectMode);

    // The next start shows what was saved.
    std::string ini;
    // The saved file, read whole, becomes the settings text of the next start, so the restart sees
    // exactly what was written.
    ASSERT_TRUE(ReadWholeFile(ProgramFolder() + "norva.ini", ini));
    // The old window is destroyed before the new one is built.
    form.reset();
    Show(ini);
    EXPECT_TRUE(form->Actions().Checked(Act::acThemeDefault));
    EXPECT_TRUE(form->Actions().Checked(Act::acMouseOP));
    EXPECT_FALSE(form->Actions().Checked(Act::acAnsiCopy));
    EXPECT_FALSE(form->ToolBar2()->isVisible());
    EXPECT_TRUE(form->UserDefineKeyBar()->isVisible());
    // Select mode saved as 0 comes back as line selection in the first terminal.
    EXPECT_EQ(Panel(0)->GetEmulator()->SelectMode(), smLine);

    // The user closing a bar unchecks its command; hiding the window does not.
    form->UserDefineKeyBar()->toggleViewAction()->trigger();
    EXPECT_FALSE(form->Actions().Checked(Act::acViewSciptWin));
    form->UserDefineKeyBar()->toggleViewAction()->trigger();
    EXPECT_TRUE(form->Actions().Checked(Act::acViewSciptWin));
    // Hiding the whole window hides the bars with it, yet their commands keep their marks.
    form->hide();
    EXPECT_TRUE(form->Actions().Checked(Act::acViewSciptWin));
    EXPECT_TRUE(form->Actions().Checked(Act::acViewStatusBar));
}

TEST_F(Window, FontCommandStoresTheFaceOrRefusesOneTooLong) {
    // The import check prints nothing when olefile loads; any output skips the test.
    if (Shell("/usr/bin/python3 -c 'import olefile'") != "") GTEST_SKIP() << "python3-olefile is missing";
    WriteBoardBook("Maple");
    Show("[LastHost]\r\nHOST1=Maple\r\n");
    ASSERT_EQ(Panel(0)->GetSite().Name.str(), "Maple");
    QString face;
    // The font chooser is replaced by one that always accepts, giving the current case's face at
    // 16 points.
    TheDesktop().ChooseFont = [&](QWidget*, QFont& f) {
        f.setFamily(face);
        f.setPointSize(16);
        return true;
    };
    const std::string book = ProgramFolder() + "norva.str";
    // The reader gets the book path and the site name in Hex; for a stored face it prints the size
    // and the face's Big5 bytes in Hex, as checked below.
    const std::string reader = "/usr/bin/python3 " NORVA_TEST_DATA "/fontrec.py '" + book + "' " + Hex("Maple");
    // Taken before any case, so each refused face can be shown to leave the stored record
    // unchanged.
    const std::string before = Shell(reader);

    struct Case {
        QString face;
        bool stored;
    } cases[] = {
        {QString(21, QLatin1Char('F')), false},       // one byte too many: never found again
        {QString::fromUtf8("細明體新細明體標楷體") + "AB", false},  // 22 Big5 bytes
        {QString::fromUtf8("Ǳ Face"), false},        // no Big5 for it
        {QString(20, QLatin1Char('G')), true},
    };
    for (const Case& c : cases) {
        // Cleared for each case so each refusal is seen to raise exactly one error.
        errors.clear();
        face = c.face;
        form->RunAction(Act::acFont);
        const std::string now = Shell(reader);
        if (c.stored) {
            EXPECT_TRUE(errors.empty());
            EXPECT_EQ(now, "16 " + Hex(UnicodeToBig5(c.face)));
            EXPECT_EQ(Panel(0)->GetSite().FontName.str(), UnicodeToBig5(c.face));
            EXPECT_EQ(Panel(0)->GetSite().Charset, 134) << "the site's character set stays";
            EXPECT_EQ(form->CurrentSite.FontSize, 16);
        } else {
            EXPECT_EQ(errors.size(), 1u) << c.face.toStdString();
            EXPECT_EQ(now, before) << c.face.toStdString();
            // A refused face leaves the site's size at 12; the chooser's 16 is not applied.
            EXPECT_EQ(Panel(0)->GetSite().FontSize, 12);
        }
    }
}

TEST_F(Window, AwayModeFollowsTheIdleSource) {
    Show();
    // Three tabs: board, host, board.
    testsite::EditSite(Panel(0), [](TSiteRecord& r) { r.IsBBS = 1; });
    AddTab(*form);
    AddTab(*form);
    ASSERT_EQ(form->TermPage()->count(), 3);
    testsite::EditSite(Panel(1), [](TSiteRecord& r) { r.IsBBS = 0; });
    testsite::EditSite(Panel(2), [](TSiteRecord& r) { r.IsBBS = 1; });
    form->TermPage()->setCurrentIndex(0);
    // Starting 65536 ms below the 32-bit limit, the very first row already wraps: 0xFFFF0000 +
    // 179999 gives 114463, so idle time only works out as an unsigned difference.
    uint32_t now = 0xFFFF0000u, last = now;  // the tick wraps on the way
    bool answers = true;
    // The first function reports the last input time and whether the source answers; the second
    // gives the current tick. Both read these locals by reference, so changing last, now or
    // answers steers each later tick.
    form->SetIdleSource(
        [&](uint32_t& t) {
            t = last;
            return answers;
        },
        [&] { return now; });
    // These are globals; HookReply is cleared at the end so later tests start without it.
    HookReply = true;
    AutoReplyText = "away";
    form->StartIdleWatch();
    EXPECT_TRUE(form->IdleWatchAvailable());
    // The mark as "on:" or "off:", then one digit per tab for its auto-reply. For example,
    // "on:101" means the mark is on and the two board tabs are replying.
    auto state = [&] {
        std::string s = form->Actions().Checked(Act::acAutoReply) ? "on:" : "off:";
        for (int i = 0; i < 3; ++i) s += Panel(i)->IsAutoReplyOn() ? '1' : '0';
        return s;
    };
    // Each row sets the idle limit and the idle time, may click the command, runs one tick, then
    // checks the marks and whether the window counts the state as automatic away. The rows build
    // on one another, since the window keeps that state between ticks.
    struct Step {
        int idleMinutes;
        uint32_t idleMs;
        const char* hand;  // "" or the user's click on the command before the tick
        const char* want;
        bool away;
    } steps[] = {
        {3, 3 * 60000 - 1, "", "off:000", false},
        {3, 3 * 60000, "", "on:101", true},      // board tabs only
        {3, 0, "", "off:000", false},            // the first input ends it
        {3, 0, "click", "on:100", false},        // by hand, on the current tab
        {3, 10 * 60000, "", "on:100", false},    // already on: nothing changes
        {3, 0, "", "on:100", false},             // and input does not end it
        {3, 0, "click", "off:000", false},
        {0, 0, "", "on:101", true},              // 0 minutes: on at once
        {0, 0, "click", "on:101", true},         // even right after switching it off
    };
    int row = 0;
    for (const Step& s : steps) {
        IdleMinutes = s.idleMinutes;
        // Idle time is measured from the previous step, because last moves up to now after every
        // tick.
        now = last + s.idleMs;
        // The click comes before the tick, so the tick sees the state set by hand.
        if (*s.hand) form->ActionOf(Act::acAutoReply)->trigger();
        form->AutoAwayTitmerTimer();
        EXPECT_EQ(state(), s.want) << "row " << row;
        EXPECT_EQ(form->AutoAwayActive(), s.away) << "row " << row;
        last = now;
        ++row;
    }
    // The third tab, a board turned on by the idle tick, carries the reply text set before.
    EXPECT_EQ(Panel(2)->GetAutoReplyText(), "away");
    // An idle source that does not answer: the tick does nothing, and the option stays.
    answers = false;
    IdleMinutes = 3;
    // Everything is switched off first, so the tick with a silent source is seen to leave it off
    // even after an hour.
    form->SetAutoReplyAll(false);
    now = last + 60 * 60000;
    form->AutoAwayTitmerTimer();
    EXPECT_EQ(state(), "off:000");
    // Restarting the watch with a source that does not answer makes it unavailable, while the
    // HookReply option stays on.
    form->StartIdleWatch();
    EXPECT_FALSE(form->IdleWatchAvailable());
    EXPECT_TRUE(HookReply);
    HookReply = false;
}

TEST_F(Window, HelpPagesAndTheKeyboardProgram) {
    Show();
    form->RunAction(Act::acHelp);
    form->RunAction(Act::acFAQ);
    ASSERT_EQ(opened.size(), 2u);
    // opened records each URL the window asked to open; each page must be a readable local file
    // marked as Traditional Chinese.
    for (const auto& [url, page] : {std::pair{opened[0], "HELP.html"}, std::pair{opened[1], "FAQ.html"}}) {
        EXPECT_TRUE(url.isLocalFile());
        EXPECT_TRUE(url.toLocalFile().endsWith(QLatin1String(page)));
        QFile f(url.toLocalFile());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << page;
        EXPECT_TRUE(f.readAll().contains("lang=\"zh-Hant\"")) << page;
    }

    const QString program = QCoreApplication::applicationDirPath() + "/qelmap";
    // Removed first, so the first run finds no program.
    QFile::remove(program);
    testsite::EditSite(Panel(0), [](TSiteRecord& r) { r.KeyMode = 2; });
    form->CurrentSite.KeyMode = 2;
    // With key mode 2 and no program, the command only shows a box saying it is not installed, and
    // starts nothing.
    form->RunAction(Act::acSetupKeyboard);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("沒有安裝"))) << boxes[0].toStdString();
    EXPECT_TRUE(started.empty());

    // A shell script with owner execute permission counts as the program. It is started with the
    // site's key mode as its only argument, and removed right after.
    wintest::WriteFile(program.toStdString(), "#!/bin/sh\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    form->RunAction(Act::acSetupKeyboard);
    QFile::remove(program);
    EXPECT_EQ(boxes.size(), 1u) << "no warning while not connected";
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], (QStringList{program, "2"}));
}

TEST_F(Window, FunctionKeysRunTheirCommandsInTheWindow) {
    Show();
    auto key = [](const char* utf8) {
        TFuncKey k;
        k.Action = faAction;
        k.Value.assign(UnicodeToBig5(QString::fromUtf8(utf8)));
        return k;
    };
    TTnEmulVTPanel* term = Panel(0);
    // One tab: closing it by key does nothing (no question, still one tab).
    form->FuncAction(term, key("關閉這個連線"));
    EXPECT_EQ(form->TermPage()->count(), 1);
    EXPECT_TRUE(boxes.empty());
    // The key bar shown and hidden again.
    form->FuncAction(term, key("顯示自定熱鍵"));
    EXPECT_TRUE(form->UserDefineKeyBar()->isVisible());
    form->FuncAction(term, key("顯示自定熱鍵"));
    EXPECT_FALSE(form->UserDefineKeyBar()->isVisible());
    // A name and one byte more is no command.
    TFuncKey longer = key("顯示自定熱鍵");
    // One extra byte must not match, so names are compared whole, not by prefix.
    longer.Value.assign(longer.Value.str() + "x");
    form->FuncAction(term, longer);
    EXPECT_FALSE(form->UserDefineKeyBar()->isVisible());
    // The next tab, round to the first.
    AddTab(*form);
    ASSERT_EQ(form->TermPage()->count(), 2);
    // From the last tab the command wraps to the first, and from the first it moves on.
    form->FuncAction(Panel(1), key("頁面切換"));
    EXPECT_EQ(form->TermPage()->currentIndex(), 0);
    form->FuncAction(term, key("頁面切換"));
    EXPECT_EQ(form->TermPage()->currentIndex(), 1);
}

TEST_F(Window, FunctionKeysPressedInATerminalReachTheWindow) {
    Show();
    AddTab(*form);
    ASSERT_EQ(form->TermPage()->count(), 2);
    // Ctrl+Tab's entry is the next-tab command: pressed in each tab's own terminal, it
    // goes round.
    for (int from : {1, 0}) {
        // AddTab leaves the new tab current, so the round starts from tab 1.
        ASSERT_EQ(form->TermPage()->currentIndex(), from);
        // The key goes to the terminal widget, not the window, so the press must be passed up to
        // reach the command.
        QTest::keyClick(Panel(from)->GetEmulator(), Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(form->TermPage()->currentIndex(), 1 - from) << "from tab " << from;
    }
}

TEST_F(Window, BarsComeBackInTheirDockAndRow) {
    Show("[Dock]\r\nToolbar=1\r\nToolbarDockRow=1\r\nUserDefineKeyBar=4\r\nUserDefineKeyBarDockRow=1\r\n"
         "[View]\r\nScriptWin=1\r\n");
    // Read from the ini: dock 4, row 1, position 0.
    DockPlace keys = form->BarDockPlace(SavedBar::UserDefineKeyBar);
    EXPECT_EQ(keys.Dock, 4);
    EXPECT_EQ(keys.Row, 1);
    EXPECT_EQ(keys.Pos, 0);
    // The fields are Dock, Pos and Row, in that order: {1, 0, 2} means dock 1, position 0, row 2.
    form->SetBarDockPlace(SavedBar::UserDefineKeyBar, DockPlace{1, 0, 2});
    QCoreApplication::processEvents();
    keys = form->BarDockPlace(SavedBar::UserDefineKeyBar);
    const DockPlace tools = form->BarDockPlace(SavedBar::ToolBar);
    EXPECT_EQ(keys.Dock, 1);
    EXPECT_EQ(tools.Row, 1);
    EXPECT_EQ(keys.Row, 2) << "a row of its own below the tool bar";
    EXPECT_TRUE(form->UserDefineKeyBar()->isVisible()) << "moving a bar is not closing it";
    EXPECT_TRUE(form->Actions().Checked(Act::acViewSciptWin));
}

TEST_F(Window, SiteDialogsOpenTheColourSchemeAndSoundDialogsFromTheTabAndTheBook) {
    Show();
    // The address book and the site dialog run as the user sees them; the two dialogs
    // behind the buttons are recorded and cancelled.
    std::vector<std::string> opened;
    // The address book and site dialogs really run through exec. Any other dialog is recorded by
    // class name and rejected unseen, so opened holds only the dialogs behind the buttons.
    norva::TheDesktop().ExecDialog = [&](QDialog* d) {
        if (qobject_cast<TAddrForm*>(d) || qobject_cast<TAddBBSForm*>(d)) return d->exec();
        opened.push_back(d->metaObject()->className());
        return int(QDialog::Rejected);
    };
    struct Path {
        const char* what;
        Act command;
    };
    for (const Path& path : {Path{"this tab's settings", Act::acSetCurHost}, Path{"the address book's site", Act::acAddrBook}}) {
        SCOPED_TRACE(path.what);
        opened.clear();
        bool siteShown = false, siteAsked = false;
        // Acts on whichever modal dialog is open, from the event loop that dialog runs.
        QTimer user;
        // exec blocks inside RunAction, so this timer polls every 20 ms from within each dialog's
        // own event loop.
        user.setInterval(20);
        QObject::connect(&user, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* site = qobject_cast<TAddBBSForm*>(modal)) {
                siteShown = true;
                for (const char* button : {"Button3", "Button4"}) {  // 自定色彩方案, 鈴聲設置
                    // Buttons are found by object name; a missing one is skipped, and the check on
                    // opened then fails.
                    auto* b = site->findChild<QPushButton*>(button);
                    if (b) QTest::mouseClick(b, Qt::LeftButton);
                }
                site->reject();
            } else if (auto* book = qobject_cast<TAddrForm*>(modal)) {
                // Once the site dialog has been asked for, the next time the book is modal it is
                // closed, which ends the command.
                if (siteAsked) {
                    book->reject();
                } else if (QLabel* sample = book->findChild<QLabel*>(QStringLiteral("lblFont"))) {
                    siteAsked = true;  // its font sample opens the site dialog on its font page
                    // The click is queued through a zero timer, so the site dialog it opens runs
                    // its loop after this handler returns rather than inside it.
                    QTimer::singleShot(0, sample, [sample] { QTest::mouseClick(sample, Qt::LeftButton); });
                }
            }
        });
        user.start();
        // Returns only after every dialog it opened has closed.
        form->RunAction(path.command);
        user.stop();
        EXPECT_TRUE(siteShown);
        // Both paths must lead to the same two dialogs in this order: colour scheme, then sound.
        EXPECT_EQ(opened, (std::vector<std::string>{"norva::Tansischemeform", "norva::TRingForm"}));
    }
}

TEST_F(Window, BarsComeBackInTheirOrderInEveryDock) {
    Show("[View]\r\nScriptWin=1\r\n");
    struct Row {
        int dock;
        DockPlace tools, keys;  // as given; read back in the same order
    };
    for (int dock = 1; dock <= 4; ++dock) {
        // Four layouts for each dock: separate rows in either order, then a shared row with either
        // bar first.
        for (const Row& row : {Row{dock, {dock, 0, 2}, {dock, 0, 1}}, Row{dock, {dock, 0, 1}, {dock, 0, 2}},
                               Row{dock, {dock, 300, 1}, {dock, 0, 1}}, Row{dock, {dock, 0, 1}, {dock, 300, 1}}}) {
            SCOPED_TRACE("dock " + std::to_string(dock) + ", tool bar row " + std::to_string(row.tools.Row) +
                         " at " + std::to_string(row.tools.Pos) + ", key bar row " + std::to_string(row.keys.Row) +
                         " at " + std::to_string(row.keys.Pos));
            form->SetBarDockPlace(SavedBar::ToolBar, row.tools);
            form->SetBarDockPlace(SavedBar::UserDefineKeyBar, row.keys);
            // The placing settles through the event loop, so the check polls for up to 5000 ms. On
            // a shared row only the order of the positions must hold, not their values.
            ASSERT_TRUE(testkit::WaitFor([&] {
                const DockPlace t = form->BarDockPlace(SavedBar::ToolBar);
                const DockPlace k = form->BarDockPlace(SavedBar::UserDefineKeyBar);
                return t.Dock == dock && k.Dock == dock && t.Row == row.tools.Row && k.Row == row.keys.Row &&
                       (t.Row != k.Row || (t.Pos < k.Pos) == (row.tools.Pos < row.keys.Pos));
            }, 5000));
        }
    }
    EXPECT_TRUE(form->ToolBar2()->isVisible() && form->UserDefineKeyBar()->isVisible()) << "moving is not closing";
}
