// What the window sends by itself and from its key bar, against the scripted board on
// loopback (its timed log records every byte): the keep-alive text to connected board
// tabs only, on the monotonic clock whatever the wall clock does; a hotkey's text, and
// its programs started through the real launcher.
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QToolBar>

#include "app/model/book.h"
#include "app/model/global.h"
#include "common/paneltest.h"
#include "fixture.h"
#include "term/tnemulvt.h"

using namespace norva;
using paneltest::FakeBoard;
using wintest::Window;

namespace {

// A book of sites on the board: name, board or not, board kind.
void WriteBook(int port, const std::vector<std::tuple<std::string, bool, int>>& sites) {
    TAddressBook book;
    TBookNode* folder = book.FirstNode();
    for (const auto& [name, bbs, kind] : sites) {
        TSiteRecord rec = paneltest::BoardSite(port, static_cast<uint8_t>(kind));
        rec.Name = name;
        rec.IsBBS = bbs ? 1 : 0;
        rec.AutoLogin = 0;
        book.AddTreeNode(name, folder, rec);
    }
    ASSERT_TRUE(book.SaveBook());
}

class Sends : public Window {
protected:
    // Opens the sites in order; board connection n+1 is site n.
    void Open(FakeBoard& board, const std::vector<std::string>& names) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            ASSERT_TRUE(FindSiteByName(names[i], form->CurrentSite)) << names[i];
            form->ConnectSite();
            ASSERT_TRUE(board.WaitEvent("CONNECT", static_cast<int>(i) + 1)) << names[i];
            ASSERT_TRUE(testkit::WaitFor([&] { return Panel(static_cast<int>(i))->GetSessionState() == 4; }, 5000));
        }
    }
    void Settle(FakeBoard& board) { board.WaitFor([] { return false; }, 400); }
};

}  // namespace

TEST_F(Sends, KeepAliveGoesToIdleBoardTabsOnTheMonotonicClock) {
    FakeBoard board("quiet");
    ASSERT_GT(board.Port(), 0) << "the scripted board did not start";
    WriteBook(board.Port(), {{"Maple", true, 0}, {"Firebird", true, 1}, {"Shell", false, 0}});
    Show();
    Open(board, {"Maple", "Firebird", "Shell"});
    AntiIdleScript = "a^Mb";
    AntiIdleInterval = 10;
    form->Actions().SetChecked(Act::acAntiIdle, true);
    form->KeepAliveTimer()->stop();  // the test ticks it
    auto received = [&](int conn) { return board.Received(conn); };
    // When the Firebird tab handed each send to its socket (ms), and what.
    std::vector<std::pair<qint64, std::string>> fireSends;
    QElapsedTimer clock;
    clock.start();
    auto send = Panel(1)->SendQueue().Write;
    Panel(1)->SendQueue().Write = [&fireSends, &clock, send](const char* d, int n) {
        fireSends.emplace_back(clock.elapsed(), std::string(d, size_t(std::max(n, 0))));
        return send(d, n);
    };
    auto sentAt = [&](const std::string& bytes) {
        for (const auto& [at, b] : fireSends)
            if (b == bytes) return at;
        return qint64(-1);
    };

    form->Timer2Timer();  // the first look: the connect counts as the last send
    mono += 9999;
    form->Timer2Timer();
    Settle(board);
    for (int c : {1, 2, 3}) EXPECT_EQ(received(c), "") << c;

    mono += 1;
    form->Timer2Timer();
    ASSERT_TRUE(board.WaitFor([&] { return received(1) == "a\rb" && received(2) == "a\rb"; }));
    // Firebird boards get the pause after CR; the shell tab gets nothing at all.
    // (the CR went out before the pause: the board read it alone)
    const auto fire = board.Of("RECV", 2);
    ASSERT_GE(fire.size(), 2u);
    ASSERT_GE(sentAt("a"), 0);
    EXPECT_GE(sentAt("b") - sentAt("a"), 300) << "no pause after CR";
    Settle(board);
    EXPECT_EQ(received(3), "");

    // A key typed on one tab puts its keep-alive off; the wall clock set back a day and
    // one forward change nothing for the other.
    form->TermPage()->setCurrentIndex(1);
    mono += 5000;
    Panel(1)->SendMacro("k", {});
    form->Timer2Timer();  // the tick of that second sees the key
    Panel(0)->GetEmulator()->Clock = [] { return 1.0; };
    Panel(1)->GetEmulator()->Clock = [] { return 1e6; };
    mono += 5000;
    form->Timer2Timer();
    ASSERT_TRUE(board.WaitFor([&] { return received(1) == "a\rba\rb" && received(2) == "a\rbk"; }));
    Settle(board);
    EXPECT_EQ(received(2), "a\rbk");
    mono += 5000;
    form->Timer2Timer();
    ASSERT_TRUE(board.WaitFor([&] { return received(2) == "a\rbka\rb"; }));

    // Unchecked, nothing goes out however long the tabs idle.
    form->Actions().SetChecked(Act::acAntiIdle, false);
    mono += 60000;
    form->Timer2Timer();
    Settle(board);
    EXPECT_EQ(received(1), "a\rba\rb");
    EXPECT_EQ(received(3), "");
}

TEST_F(Sends, HotkeysSendTheirTextOrStartTheirProgram) {
    FakeBoard board("quiet");
    ASSERT_GT(board.Port(), 0) << "the scripted board did not start";
    WriteBook(board.Port(), {{"Maple", true, 0}});
    // A recording program.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath("log");
    for (const char* name : {"recorder"}) {
        wintest::WriteFile(dir.filePath(name).toStdString(),
                           "#!/bin/sh\necho \"" + std::string(name) + " $*\" >> '" + log.toStdString() + "'\n");
        QFile::setPermissions(dir.filePath(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Programs through the real launcher (no shell between); the offscreen platform opens
    // no addresses, so documents stay recorded.
    TheDesktop().StartProgram = saved_.StartProgram;

    Show();
    ClearHotkeyList();
    auto add = [](const std::string& caption, int type, const std::string& command) {
        THotkeyEntry e;
        e.Caption = caption;
        e.Object = std::make_unique<TScriptObj>();
        e.Object->CmdType = type;
        e.Object->Command = command;
        HotkeyList.push_back(std::move(e));
    };
    // Two captions that differ only in case run their own entries.
    add("Mail", 0, "m^M");
    add("mail", 1, dir.filePath("recorder").toStdString() + " \"two words\" x");
    add("web", 2, "http://127.0.0.1:9/page");
    form->BuildUserKeyBar();
    auto item = [&](const QString& text) -> QAction* {
        for (QAction* a : form->UserDefineKeyBar()->actions())
            if (a->text() == text) return a;
        return nullptr;
    };
    ASSERT_NE(item("Mail"), nullptr);
    ASSERT_NE(item("mail"), nullptr);

    item("Mail")->trigger();  // not connected: nothing
    Open(board, {"Maple"});
    item("Mail")->trigger();
    ASSERT_TRUE(board.WaitFor([&] { return board.Received(1) == "m\r"; }));
    item("mail")->trigger();
    item("web")->trigger();
    QFile f(log);
    // The recorder's line, once it has written it whole.
    QString text;
    EXPECT_TRUE(testkit::WaitFor([&] {
        if (f.open(QIODevice::ReadOnly)) text = QString::fromUtf8(f.readAll());
        f.close();
        return text.endsWith('\n');
    }, 30000)) << "no program was started";
    Settle(board);
    EXPECT_EQ(board.Received(1), "m\r");
    EXPECT_TRUE(text.contains("recorder two words x\n")) << text.toStdString();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl("http://127.0.0.1:9/page"));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(errors.empty());
}

// On a GB2312 tab the keep-alive text and a hotkey's text, stored in Big5, go in GBK; a
// text GBK cannot hold is not sent, and a box names it and the character.
TEST_F(Sends, AGbTabSendsKeepAliveAndHotkeyTextsInItsCodePage) {
    FakeBoard board("quiet");
    ASSERT_GT(board.Port(), 0) << "the scripted board did not start";
    WriteBook(board.Port(), {{"GB", true, 1}});
    Show();
    ASSERT_TRUE(FindSiteByName("GB", form->CurrentSite));
    form->CurrentSite.Charset = 134;
    form->ConnectSite();
    ASSERT_TRUE(board.WaitEvent("CONNECT"));
    ASSERT_TRUE(testkit::WaitFor([&] { return Panel(0)->GetSessionState() == 4; }, 5000));
    ASSERT_EQ(Panel(0)->GetEmulator()->TextCodePage(), CodePage::GBK);
    form->KeepAliveTimer()->stop();  // the test ticks it
    form->Actions().SetChecked(Act::acAntiIdle, true);
    AntiIdleInterval = 10;
    ClearHotkeyList();
    THotkeyEntry e;
    e.Caption = "\xB6\x69\xAF\xB8";  // 進站
    e.Object = std::make_unique<TScriptObj>();
    HotkeyList.push_back(std::move(e));
    form->BuildUserKeyBar();
    QAction* hotkey = nullptr;
    for (QAction* a : form->UserDefineKeyBar()->actions())
        if (a->text() == QString::fromUtf8("進站")) hotkey = a;
    ASSERT_NE(hotkey, nullptr);

    const std::string gbJinZhan = "\xDF\x4D\xD5\xBE";  // 進站 in GBK
    struct Case {
        bool keepAlive;     // else the hotkey
        std::string text;   // Big5
        std::string sent;
        const char* named;  // the field the box names ("": none)
    } cases[] = {
        {true, "\xB6\x69\xAF\xB8^M", gbJinZhan + "\r", ""},
        {true, "\xB6\x69\xA1\x45", "", "「防閒置字符」"},
        {false, "\xB6\x69\xAF\xB8^M", gbJinZhan + "\r", ""},
        {false, "\xA1\x45", "", "快捷鍵 的「進站」"},
    };
    std::string sent;
    form->Timer2Timer();  // the first look: the connect counts as the last send
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        errors.clear();
        mono += 10000;
        if (c.keepAlive) {
            AntiIdleScript = c.text;
            form->Timer2Timer();
        } else {
            HotkeyList[0].Object->Command = c.text;
            hotkey->trigger();
        }
        sent += c.sent;
        ASSERT_TRUE(board.WaitFor([&] {
            QCoreApplication::processEvents();
            return board.Received() == sent && errors.size() == (*c.named ? 1u : 0u);
        })) << board.Received();
        if (*c.named) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_TRUE(errors[0].contains(QString::fromUtf8(c.named) + QString::fromUtf8("含有 GBK 無法表示的字元「‧」")))
                << errors[0].toStdString();
        }
    }
    Settle(board);
    EXPECT_EQ(board.Received(), sent);
    EXPECT_TRUE(boxes.empty());
}
