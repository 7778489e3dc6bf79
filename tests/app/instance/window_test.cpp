// The window in this process as the running copy: hand-overs wait for its first show and
// for an open modal dialog to close, then open in order; targets open as addresses (without
// the previous site's credentials) or as site names, or not at all.
#include <QApplication>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "app/model/book.h"
#include "app/model/global.h"
#include "app/session/tnemulvtpanel.h"
#include "app/ui/instance.h"
#include "app/ui/tnform.h"
#include "instancekit.h"

using namespace norva;
using namespace instancekit;

TEST_F(InstanceTest, HandOverWaitsForTheFirstShowAndModalDialogs) {
    paneltest::FakeBoard board("quiet");
    ASSERT_GT(board.Port(), 0);
    paneltest::RecordingDesktop desktop;
    const QString url = QStringLiteral("telnet://127.0.0.1:%1/").arg(board.Port());
    TSingleInstance channel(home.path(), nullptr, "norva");
    ASSERT_EQ(ActivateOtherInstance(channel, true, QString()), THandOver::Start);
    SingleInstance = true;
    TTelnetForm form{TheDesktop()};
    ServeInstance(channel, form);

    QProcess* b = Start({url});
    EXPECT_EQ(Finish(b), 0) << b->readAllStandardError().toStdString();
    EXPECT_EQ(form.PendingTargets(), 1) << "taken, not opened before the window is shown";
    EXPECT_EQ(Connects(board), 0);
    form.show();
    EXPECT_TRUE(WaitConnects(board, 1));
    EXPECT_EQ(form.PendingTargets(), 0);

    QMessageBox box(QMessageBox::Information, "t", "a modal dialog", QMessageBox::Ok, &form);
    box.open();
    ASSERT_EQ(QApplication::activeModalWidget(), &box);
    b = Start({url});
    EXPECT_EQ(Finish(b), 0);
    EXPECT_TRUE(testkit::WaitFor([&] { return form.PendingTargets() == 1; }, 20000)) << "nothing is lost";
    QTest::qWait(500);  // time in which a wrong connect would come
    EXPECT_EQ(Connects(board), 1) << "nothing opens inside the dialog";
    EXPECT_EQ(form.PendingTargets(), 1);
    box.done(0);
    EXPECT_TRUE(WaitConnects(board, 2));
    EXPECT_EQ(form.PendingTargets(), 0);
    EXPECT_EQ(form.TermPage()->count(), 2) << "the first tab was still connected: a new one";

    // The same inside a dialog's own event loop: the text waits until the dialog returns.
    int pendingInside = -1, connectsInside = -1;
    QTimer::singleShot(0, &form, [&] {
        QMessageBox modal(QMessageBox::Question, "t", "asking", QMessageBox::Ok, &form);
        QTimer::singleShot(0, &modal, [&] {
            QProcess* b3 = Start({url});
            Finish(b3);
            testkit::WaitFor([&] { return form.PendingTargets() == 1; }, 20000);
            QTest::qWait(300);  // time in which a wrong connect would come
            pendingInside = form.PendingTargets();
            connectsInside = Connects(board);
            modal.done(0);
        });
        modal.exec();
    });
    EXPECT_TRUE(WaitConnects(board, 3));
    EXPECT_EQ(pendingInside, 1);
    EXPECT_EQ(connectsInside, 2);
    SingleInstance = false;
}

TEST_F(InstanceTest, TargetsOpenAsAddressesOrSiteNames) {
    paneltest::FakeBoard board("quiet");
    ASSERT_GT(board.Port(), 0);
    paneltest::RecordingDesktop desktop;
    {
        TAddressBook book;
        for (const char* name : {"x.y", "board", "na?ve"}) {
            TSiteRecord rec = paneltest::BoardSite(board.Port());
            rec.Name = name;
            rec.LoginUser = std::string("user of ") + name;
            book.AddTreeNode(name, book.FirstNode(), rec);
        }
        ASSERT_TRUE(book.SaveBook());
    }
    TTelnetForm form{TheDesktop()};
    form.show();
    auto withCredentials = [&] {
        TSiteRecord& s = form.CurrentSite;
        s = paneltest::BoardSite(1);
        s.AutoLogin = 1;
        s.LoginUser = "u";
        s.LoginPassword = "p";
        s.SSHUser = "su";
        s.SSHPassword = "sp";
        s.BeforeLoginCmd = "b";
        s.AfterLoginCmd = "a";
        s.KeyMode = 2;
        s.UseProxy = 0;
        s.ProxySlot = 3;
        s.BackColor = 0x123456;
        s.RingType = 3;
        s.ZModem = 1;
        s.SSHVersion = 1;
    };

    withCredentials();
    form.OpenTarget("telnet://127.0.0.1:" + std::to_string(board.Port()) + "/x.exe");
    ASSERT_TRUE(WaitConnects(board, 1));
    const TSiteRecord& a = form.GetCurrentPanel()->GetSite();
    EXPECT_EQ(a.Host.str(), "127.0.0.1");
    EXPECT_EQ(a.Name.str(), "127.0.0.1");
    EXPECT_EQ(a.Port.str(), std::to_string(board.Port()));
    EXPECT_EQ(a.AutoLogin, 0);
    for (const std::string& text : {a.LoginUser.str(), a.LoginPassword.str(), a.SSHUser.str(), a.SSHPassword.str(),
                                    a.BeforeLoginCmd.str(), a.AfterLoginCmd.str()})
        EXPECT_EQ(text, "") << "no credentials or commands go to an address from outside";
    EXPECT_EQ(a.KeyMode, 1) << "defaults applied";
    EXPECT_EQ(a.ProxySlot, 3);
    EXPECT_EQ(a.BackColor, 0x123456);
    EXPECT_EQ(a.RingType, 3);
    EXPECT_EQ(a.ZModem, 1);
    EXPECT_EQ(a.SSHVersion, 1);

    // Two labels are no address: the text names a site.
    form.OpenTarget("x.y");
    ASSERT_TRUE(WaitConnects(board, 2));
    EXPECT_EQ(form.GetCurrentPanel()->GetSite().LoginUser.str(), "user of x.y");
    form.OpenTarget("board");
    ASSERT_TRUE(WaitConnects(board, 3));
    EXPECT_EQ(form.GetCurrentPanel()->GetSite().LoginUser.str(), "user of board");

    // Neither: the current site gets its defaults, nothing opens.
    const int tabs = form.TermPage()->count();
    withCredentials();
    form.OpenTarget("Board");
    QTest::qWait(500);
    EXPECT_EQ(Connects(board), 3);
    EXPECT_EQ(form.TermPage()->count(), tabs);
    EXPECT_EQ(form.CurrentSite.Port.str(), "23");
    EXPECT_EQ(form.CurrentSite.KeyMode, 1);

    // A handed-over name that Big5 cannot hold is no name of the book: it never opens the
    // site whose name has "?" where the character Big5 lacks would be.
    withCredentials();
    form.PassCommandLine(QString::fromUtf8("naïve"));
    ASSERT_TRUE(testkit::WaitFor([&] { return form.PendingTargets() == 0; }, 20000));
    EXPECT_EQ(form.CurrentSite.KeyMode, 1) << "defaults applied";
    EXPECT_NE(form.CurrentSite.LoginUser.str(), "user of na?ve");
    EXPECT_EQ(form.TermPage()->count(), tabs);
}
