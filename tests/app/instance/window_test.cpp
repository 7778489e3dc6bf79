// The window in this process as the running copy: hand-overs wait for its first show and
// for an open modal dialog to close, then open in order.
#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include "app/model/global.h"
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
    TTelnetForm form;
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
    QTest::qWait(800);
    EXPECT_EQ(Connects(board), 1) << "nothing opens inside the dialog";
    EXPECT_EQ(form.PendingTargets(), 1) << "and nothing is lost";
    box.done(0);
    EXPECT_TRUE(WaitConnects(board, 2));
    EXPECT_EQ(form.PendingTargets(), 0);
    EXPECT_EQ(form.TermPage()->count(), 2) << "the first tab was still connected: a new one";
    SingleInstance = false;
}
