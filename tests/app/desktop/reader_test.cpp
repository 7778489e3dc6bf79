// The reader's batch dialogs under a window manager: each stands over the reader but is
// centred on the main window, wherever the reader lies.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTimer>

#include "app/ui/aread.h"
#include "app/ui/frmthread.h"
#include "app/ui/tnform.h"
#include "common/editsite.h"
#include "desktopkit.h"
#include "platform/files.h"

using namespace norva;

extern desktopkit::Desktop* g_desktop;

namespace {

// True once the widget is visible and has a native window that is exposed, within 20 seconds;
// visibility alone can come before the window is on the screen.
bool Shown(QWidget* w) {
    return testkit::WaitFor([w] { return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); },
                            20000);
}

}  // namespace

TEST(DesktopReader, BatchDialogsAreCentredOnTheMainWindow) {
    if (!g_desktop->Ok()) GTEST_SKIP() << "needs Xvfb, openbox, trayer and xdotool";
    QFile::remove(QString::fromStdString(ProgramFolder() + "norva.ini"));
    TTelnetForm form{TheDesktop()};
    form.setGeometry(560, 300, 560, 420);
    form.show();
    ASSERT_TRUE(Shown(&form));
    TTnEmulVTPanel* panel = form.GetCurrentPanel();
    ASSERT_TRUE(panel);
    testsite::EditSite(*panel, [](TSiteRecord& r) { r.ZModem = 0; });
    TAnsiReadForm reader;
    reader.setGeometry(20, 40, 420, 300);
    reader.Panel = panel;
    reader.show();
    ASSERT_TRUE(Shown(&reader));
    // Both windows where they were asked to be, apart.
    ASSERT_TRUE(testkit::WaitFor([&] { return (form.frameGeometry().center() - reader.frameGeometry().center()).manhattanLength() > 400; }, 10000));

    // Each batch command with the reader action that opens its dialog; the string names the case
    // in failure traces.
    const struct {
        const char* what;
        QAction* command;
    } commands[] = {{"連續下載", reader.mnNext20}, {"同主題下載", reader.mnThread}};
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        QRect placed;
        // The probe's 20 ms timer starts before trigger(), so it keeps firing while the command's
        // modal dialog runs its own event loop. Once that dialog is exposed, the probe records its
        // frame, stops itself and rejects the dialog so the command can return.
        QTimer probe;
        probe.setInterval(20);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<TThreadOptForm*>(QApplication::activeModalWidget());
            if (!dlg || !dlg->windowHandle() || !dlg->windowHandle()->isExposed()) return;
            placed = dlg->frameGeometry();
            probe.stop();
            dlg->reject();
        });
        probe.start();
        c.command->trigger();
        // placed stays a null rectangle until the probe has seen the dialog; a null one after 20
        // seconds means none came up.
        ASSERT_TRUE(testkit::WaitFor([&] { return !placed.isNull(); }, 20000)) << "no dialog";
        // The offset is the distance from the main window's centre to the dialog's; a manhattan
        // length of 40 or less passes, so an offset of (25, -10) counts 35 and passes.
        const QPoint off = placed.center() - form.frameGeometry().center();
        EXPECT_LE(off.manhattanLength(), 40) << "dialog at " << placed.x() << "," << placed.y() << " "
                                             << placed.width() << "x" << placed.height();
        // The dialog's frame must not overlap the reader's at all; an empty intersection means the
        // two frames share no pixel.
        EXPECT_EQ(placed.intersected(reader.frameGeometry()), QRect()) << "over the reader";
    }
}
