// What a user sees of the reader: a captured article in the terminal's colours, and a
// file opened in the reader's own colours, with the indicator and the batch list. The
// pictures go to $NORVA_SHOT_DIR when set.
#include "app/ui/aread.h"
#include "app/ui/fontchoice.h"
#include "app/ui/shape.h"
#include "common/paneltest.h"
#include "platform/qcodepage.h"
#include "shared/textview.h"

#include <QComboBox>

#include <functional>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace norva;

extern bool g_haveX;

namespace {

void Save(const QImage& img, const char* name) {
    const QString dir = qEnvironmentVariable("NORVA_SHOT_DIR");
    if (!dir.isEmpty()) img.save(QDir(dir).filePath(name));
}

// Pixels of a rectangle for which test holds.
int Count(const QImage& img, QRect r, const std::function<bool(QColor)>& test) {
    r = r.intersected(img.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += test(img.pixelColor(x, y));
    return n;
}
bool Black(QColor c) { return c.red() < 20 && c.green() < 20 && c.blue() < 20; }
bool Light(QColor c) { return c.red() > 150 && c.green() > 150 && c.blue() > 150; }
bool Red(QColor c) { return c.red() > 150 && c.green() < 90 && c.blue() < 90; }

std::string B5(const char* utf8) { return UnicodeToBig5(QString::fromUtf8(utf8)); }

}  // namespace

TEST(ReaderShot, CapturedArticleAndOwnColours) {
    if (!g_haveX) GTEST_SKIP() << "no Xvfb";
    QTemporaryDir dir;
    paneltest::RecordingDesktop desk;
    TAnsiReadForm form;
    form.AppDir = dir.path().toStdString() + "/";
    form.resize(700, 460);

    // As a capture leaves it: the terminal's face, palette 7 on black, green indicator.
    form.TextView1->setFont(StoredFaceFont("\xB2\xD3\xA9\xFA\xC5\xE9", 12));  // 細明體
    form.TextView1->SetFontColor(0xC0C0C0);
    form.TextView1->SetColor(0x000000);
    form.ClearArticle();
    form.AddArticleLine("\x1b[34;47m " + B5("作者") + " \x1b[44;37m sysop (" + B5("站長") + ")" + std::string(40, ' ') + "\x1b[m");
    form.AddArticleLine("\x1b[34;47m " + B5("標題") + " \x1b[44;37m " + B5("測試 文章的標題") + std::string(40, ' ') + "\x1b[m");
    form.AddArticleLine("");
    for (int i = 1; i <= 12; ++i)
        form.AddArticleLine(i % 3 ? B5("這是第") + std::to_string(i) + B5("行的內容，許功蓋。")
                                  : "\x1b[1;31m" + B5("紅色的第") + std::to_string(i) + B5("行") + "\x1b[m");
    form.AddArticleLine("http://www.ptt.cc/bbs/Test/");
    form.RefreshView();
    form.SetIndicator(TAnsiReadForm::kGreen);
    form.BatchTitle.clear();
    form.show();
    ASSERT_TRUE(testkit::WaitFor([&] { return form.isVisible(); }, 3000));
    testkit::WaitFor([] { return false; }, 200);

    const QImage img = form.grab().toImage();
    Save(img, "reader-captured.png");
    const QImage view = form.TextView1->viewport()->grab().toImage();
    const int lh = form.TextView1->LineHeight(), cw = form.TextView1->CharWidth();
    ASSERT_GT(lh, 8);
    ASSERT_GT(cw, 3);
    // Background black below the text, grey text on line 4, bright red on line 6, the
    // head lines' white label cells.
    const QRect below(0, 18 * lh, view.width(), lh * 2), body(0, 3 * lh, 30 * cw, lh), red(0, 5 * lh, 20 * cw, lh);
    EXPECT_EQ(Count(view, below, Black), below.width() * below.height());
    EXPECT_GT(Count(view, body, Light), 30);
    EXPECT_EQ(Count(view, body, Red), 0);
    EXPECT_GT(Count(view, red, Red), 30);
    EXPECT_GT(Count(view, QRect(0, 0, 6 * cw, lh), Light), 6 * cw * lh / 2);  // the label cells' grey ground
    const QImage dot = form.Shape1->grab().toImage();
    EXPECT_EQ(dot.pixelColor(dot.width() / 2, dot.height() / 2), QColor(0, 0x80, 0));

    // The reader's own look for a file: white on $804000.
    TAnsiReadForm own;
    own.resize(700, 300);
    own.TextView1->setFont(StoredFaceFont("\xB2\xD3\xA9\xFA\xC5\xE9", 12));
    own.ClearArticle();
    own.AddArticleLine(B5("打開的文件 第一行"));
    own.RefreshView();
    own.show();
    testkit::WaitFor([] { return false; }, 200);
    const QImage ownImg = own.grab().toImage();
    Save(ownImg, "reader-own.png");
    const QImage ownView = own.TextView1->viewport()->grab().toImage();
    EXPECT_EQ(ownView.pixelColor(ownView.width() - 5, ownView.height() - 5), QColor(0, 0x40, 0x80));
    EXPECT_GT(Count(ownView, QRect(0, 0, 20 * own.TextView1->CharWidth(), own.TextView1->LineHeight()), Light), 30);
    const QImage teal = own.Shape1->grab().toImage();
    EXPECT_EQ(teal.pixelColor(teal.width() / 2, teal.height() / 2), QColor(0, 0x80, 0x80));
    EXPECT_TRUE(own.ToolBar1->isVisible());
}
