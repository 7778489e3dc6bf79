// What a user sees: a board tab connected to the scripted board, showing its Big5
// greeting and, at an enlarged font, a menu frame; and the link dialog. Pictures go to
// $NORVA_SHOT_DIR when set.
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

// Shows the panel at size, on a site of the fake board in 細明體 of fontSize, and connects.
void ShowOnBoard(TTnEmulVTPanel& panel, int port, int fontSize, QSize size) {
    TSiteRecord site = paneltest::BoardSite(port);
    site.FontName = "\xB2\xD3\xA9\xFA\xC5\xE9";   // 細明體
    site.FontSize = fontSize;
    panel.SetSite(site);
    panel.resize(size);
    panel.show();
    panel.Connect();
}

TEST(PanelShot, ConnectedBoardTab) {
    if (!QFile::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    paneltest::FakeBoard board("quiet");
    ASSERT_GT(board.Port(), 0);
    paneltest::RecordingDesktop desk;
    TTnEmulVTPanel panel{TheDesktop()};
    ShowOnBoard(panel, board.Port(), 16, QSize(820, 470));
    ASSERT_TRUE(board.WaitFor([&] { return panel.IsDataSeen(); }));
    board.WaitFor([] { return false; }, 300);
    const QImage img = panel.grab().toImage();
    Save(img, "panel-board.png");
    // the greeting "歡迎光臨 測試站" takes the first row's left cells; the rest is dark
    const int row = panel.GetEmulator()->Geo().RowPitch();
    EXPECT_GT(Inked(img, QRect(panel.GetEmulator()->x(), 0, 16 * panel.GetEmulator()->CharWidth(), row + 4)), 40);
    EXPECT_EQ(Inked(img, QRect(panel.GetEmulator()->x() + 4, img.height() / 2, 200, 40)), 0);
    EXPECT_EQ(panel.TabImage(), TTabImage::Board);
    panel.Abort();
}

// A board's menu frame at an enlarged font, as the board sends it: the frame's lines run
// unbroken across the cells of its Big5 box characters.
TEST(PanelShot, EnlargedBoardFrame) {
    if (!QFile::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    paneltest::FakeBoard board("quiet");
    ASSERT_GT(board.Port(), 0);
    paneltest::RecordingDesktop desk;
    TTnEmulVTPanel panel{TheDesktop()};
    ShowOnBoard(panel, board.Port(), 28, QSize(1100, 560));
    ASSERT_TRUE(board.WaitFor([&] { return panel.IsDataSeen(); }));
    // ╔══════╗ / ║ 郵件 (M)ail ║ / ╟──────╢ / ║ 討論區 (B)oards ║ / ╚══════╝ in yellow on blue.
    auto times = [](const char* pair, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += pair;
        return s;
    };
    const std::string frame = "\x1b[H\x1b[2J\x1b[1;33;44m\xF9\xDD" + times("\xF9\xF9", 8) + "\xF9\xDF\r\n" +
                              "\xF9\xF8\x1b[37m \xB6\x6C\xA5\xF3 (M)ail    \x1b[33m\xF9\xF8\r\n" +
                              "\xF9\xF2" + times("\xA2\x77", 8) + "\xF9\xF4\r\n" +
                              "\xF9\xF8\x1b[37m \xB0\x51\xBD\xD7\xB0\xCF (B)oard \x1b[33m\xF9\xF8\r\n" +
                              "\xF9\xE3" + times("\xF9\xF9", 8) + "\xF9\xE5\x1b[m\r\n";
    board.Command("send " + QByteArray::fromStdString(frame).toHex().toStdString());
    TTnEmulVT* term = panel.GetEmulator();
    ASSERT_TRUE(board.WaitFor([&] { return term->Screen.LineAt(4).Text[0] == 0xF9; }));
    const QImage img = term->grab().toImage().convertToFormat(QImage::Format_RGB32);
    Save(panel.grab().toImage(), "panel-frame.png");
    // Every pixel row of the blue band between the frame's two middle corners that has
    // yellow ink at the middle of the first ─ has it all the way across.
    const TRect left = term->Geo().CellRect(2, 0), right = term->Geo().CellRect(2, 19);
    const int il = term->InternalLeading(), mid = term->Geo().CellRect(2, 3).Left;
    const QRgb yellow = QColor(255, 255, 0).rgb();
    int rows = 0;
    for (int y = left.Top + il; y < left.Bottom + il; ++y) {
        if (img.pixel(mid, y) != yellow) continue;
        ++rows;
        for (int x = (left.Left + left.Right) / 2 + 8; x < (right.Left + right.Right) / 2 - 8; ++x)
            ASSERT_EQ(img.pixel(x, y), yellow) << "a gap at x " << x << ", y " << y;
    }
    EXPECT_GE(rows, 1);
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
