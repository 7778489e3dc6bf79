// What a user sees: a board tab connected to the scripted board, showing its Big5
// greeting, and the link dialog. Pictures go to $NORVA_SHOT_DIR when set.
#include "app/session/tnemulvtpanel.h"
#include "app/ui/urlform.h"
#include "common/paneltest.h"
#include "term/tnemulvt.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace norva;

namespace {

void Save(const QImage& img, const char* name) {
    const QString dir = qEnvironmentVariable("NORVA_SHOT_DIR");
    if (!dir.isEmpty()) img.save(QDir(dir).filePath(name));
}

// Pixels of a region that differ from its corner pixel.
int Inked(const QImage& img, QRect r) {
    r = r.intersected(img.rect());
    const QRgb bg = img.pixel(r.topLeft());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += img.pixel(x, y) != bg;
    return n;
}

TEST(PanelShot, ConnectedBoardTab) {
    if (!QFile::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    paneltest::FakeBoard board("quiet");
    ASSERT_GT(board.Port(), 0);
    paneltest::RecordingDesktop desk;
    TTnEmulVTPanel panel;
    TSiteRecord site = paneltest::BoardSite(board.Port());
    site.FontName = "\xB2\xD3\xA9\xFA\xC5\xE9";   // 細明體
    site.FontSize = 16;
    panel.SetSite(site);
    panel.resize(820, 470);
    panel.show();
    panel.Connect();
    ASSERT_TRUE(board.WaitFor([&] { return panel.IsDataSeen(); }));
    board.WaitFor([] { return false; }, 300);
    const QImage img = panel.grab().toImage();
    Save(img, "panel-board.png");
    // the greeting "歡迎光臨 測試站" takes the first row's left cells; the rest is dark
    const int row = panel.GetEmulator()->Geo.RowPitch();
    EXPECT_GT(Inked(img, QRect(panel.GetEmulator()->x(), 0, 16 * panel.GetEmulator()->CharWidth(), row + 4)), 40);
    EXPECT_EQ(Inked(img, QRect(panel.GetEmulator()->x() + 4, img.height() / 2, 200, 40)), 0);
    EXPECT_EQ(panel.TabImage(), TTabImage::Board);
    panel.Abort();
}

TEST(PanelShot, LinkDialog) {
    TUrlForm form;
    form.edUrl->setText("http://www.ptt.cc/bbs/");
    form.show();
    form.resize(420, 100);
    const QImage img = form.grab().toImage();
    Save(img, "urlform.png");
    EXPECT_EQ(form.windowTitle(), QStringLiteral("連接"));
    EXPECT_GE(form.minimumWidth(), 370);
    EXPECT_LE(form.height(), 110);
    EXPECT_TRUE(form.btnGo->isDefault());
    EXPECT_EQ(form.btnGo->text(), QStringLiteral("連結"));
    EXPECT_EQ(form.btnCancel->text(), QStringLiteral("取消"));
    EXPECT_GT(Inked(img, form.edUrl->geometry()), 50);
}

}  // namespace
