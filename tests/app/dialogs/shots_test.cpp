// Each window drawn as a user sees it: saved as a picture beside the build, with pixels
// probed where the colours matter.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>

#include "app/model/global.h"
#include "app/ui/dialogs/about.h"
#include "app/ui/dialogs/ansischeme.h"
#include "app/ui/dialogs/colorgrid.h"
#include "app/ui/dialogs/memounit.h"
#include "app/ui/dialogs/msglogform.h"
#include "app/ui/dialogs/optset.h"
#include "app/ui/dialogs/qconn.h"
#include "app/ui/dialogs/ringscheme.h"
#include "app/ui/dialogs/script.h"
#include "app/ui/dialogs/uproxy.h"
#include "app/ui/dialogs/zovegrid.h"

using namespace norva;

namespace {

// Shot sizes the widget to its contents, shows it so it lays out and paints, and grabs it as an
// image. It saves that image as the named PNG in a dialog-shots folder beside the build, making
// the folder first, and returns the image for pixel checks.
QImage Shot(QWidget& w, const char* name) {
    w.adjustSize();
    w.show();
    const QImage img = w.grab().toImage();
    const QString dir = QStringLiteral(NORVA_BIN_DIR "/../dialog-shots");
    QDir().mkpath(dir);
    img.save(dir + u'/' + QLatin1String(name) + QStringLiteral(".png"));
    return img;
}

TEST(DialogShots, EveryWindowDrawsWithItsColours) {
    // Palettes go back to standard before any window is built, so the colours probed below match
    // what a fresh start draws.
    ResetPalettesToStandard();
    TQuickConnectForm qc(nullptr, TheDesktop());
    const QImage q = Shot(qc, "quickconnect");
    EXPECT_FALSE(q.isNull());

    TProxyForm proxy(0, nullptr, TheDesktop());
    Shot(proxy, "proxy");
    TRingForm ring(nullptr, TheDesktop());
    Shot(ring, "ring");
    TToolsPathForm tools(nullptr, TheDesktop());
    Shot(tools, "tools");
    TOptSetForm opt(nullptr, TheDesktop());
    opt.SetOptions(CurrentOptions());
    Shot(opt, "options");
    TAboutForm about;
    const QImage a = Shot(about, "about");
    // The pixel three in from the about window's bottom-left corner must be white.
    EXPECT_EQ(a.pixelColor(3, a.height() - 3), QColor(Qt::white));

    Tansischemeform scheme(nullptr, TheDesktop());
    scheme.LoadSchemes(0);
    const QImage s = Shot(scheme, "ansischeme");
    TColorGrid* grid = scheme.ColorGrid1();
    // The probe point is taken in the colour grid's coordinates and mapped into the scheme
    // window's, because the shot covers the whole window.
    const QPoint cell9 = grid->mapTo(&scheme, QPoint(grid->width() / 8 + 8, grid->height() / 2 + 6));
    // The grab holds device pixels, so the logical point is scaled by the image's pixel ratio
    // before it is read.
    EXPECT_EQ(s.pixelColor(cell9 * s.devicePixelRatio()), QColor(0xFF, 0x00, 0x00));  // bright red

    TScriptForm script(nullptr, TheDesktop());
    Shot(script, "script");
    auto* memo = new TMemoForm(TheDesktop());
    // With delete-on-close off, the form is freed only by the delete below.
    memo->setAttribute(Qt::WA_DeleteOnClose, false);
    Shot(*memo, "memo");
    delete memo;

    std::vector<TMsgLog> msgs(2);
    msgs[0].Incoming = true;
    msgs[0].Sender = "alice";
    msgs[0].Text = "\xA7\x41\xA6\x6E";  // 你好
    msgs[0].Time = QDateTime(QDate(2026, 12, 16), QTime(9, 30));
    msgs[1].Sender = "bob";
    msgs[1].Text = "hi";
    msgs[1].Time = msgs[0].Time;
    TMsgLogForm log(nullptr, TheDesktop());
    // The log is sized by hand instead of through Shot, whose adjustSize would replace the 600 by
    // 200 size, and is saved into the folder Shot has already made.
    log.resize(600, 200);
    log.ShowLog(msgs);
    log.show();
    const QImage l = log.grab().toImage();
    l.save(QStringLiteral(NORVA_BIN_DIR "/../dialog-shots/msglog.png"));
    TZovEGrid* g = log.MsgGrid();
    const QRect row1 = g->visualRect(g->model()->index(0, 3));
    const QRect row2 = g->visualRect(g->model()->index(1, 3));
    // Each probe sits 10 pixels in from the right edge of the message cell and 4 down from its
    // top, mapped from the grid's viewport into the log window.
    const QPoint p1 = g->viewport()->mapTo(&log, row1.topLeft() + QPoint(row1.width() - 10, 4));
    const QPoint p2 = g->viewport()->mapTo(&log, row2.topLeft() + QPoint(row2.width() - 10, 4));
    // The first and second rows must show these two different background colours.
    EXPECT_EQ(l.pixelColor(p1 * l.devicePixelRatio()), QColor(0xD3, 0xD5, 0xC8));
    EXPECT_EQ(l.pixelColor(p2 * l.devicePixelRatio()), QColor(0xCE, 0xD9, 0xE3));
}

}  // namespace
