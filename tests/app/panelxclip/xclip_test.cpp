// A colour copy as other X programs read it, and their LF text reaching the board.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QMouseEvent>

#include "app/panelmsg/session.h"
#include "common/boardscreen.h"
#include "common/editsite.h"
#include "platform/xclipboard/xpeer.h"

using namespace norva;

TEST(PanelXClipboard, ColourCopiesAndPastesOfOtherPrograms) {
    if (!HaveXclip() || !HaveBoard()) GTEST_SKIP() << "no X display, xclip or python3";
    BoardTab tab("messages", 0);
    tab.panel.SetCopyOptions(true, true);
    ASSERT_TRUE(tab.Open());
    const std::string draw = norva::test::PutBytes(12, 0, "plain ") + norva::test::PutBytes(12, 6, "\xA4\xA4", 0x0B);
    tab.board.Command("send " + QByteArray::fromStdString(draw).toHex().toStdString());
    TTnEmulVT* term = tab.panel.GetEmulator();
    ASSERT_TRUE(tab.Wait([&] { return term->Screen.LineAt(12).Text[6] == 0xA4; }));
    const QPoint from = tab.Cell(12, 0), to = tab.Cell(12, 8);
    QTest::mousePress(term, Qt::LeftButton, Qt::NoModifier, from);
    for (const QPoint& p : {from + QPoint(1, 0), to}) {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(term->mapToGlobal(p)), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(term, &e);
    }
    QTest::mouseRelease(term, Qt::LeftButton, Qt::NoModifier, to);
    const std::string bytes = "plain \x1b[1;33m\xA4\xA4\x1b[m";
    EXPECT_EQ(Xclip({"-o", "-selection", "clipboard"}), "plain \x1b[1;33m\xE4\xB8\xAD\x1b[m");
    EXPECT_EQ(Xclip({"-o", "-selection", "clipboard", "-t", "application/x-big5-text"}), bytes);
    EXPECT_EQ(Xclip({"-o", "-selection", "primary"}), "plain \x1b[1;33m\xE4\xB8\xAD\x1b[m");  // the auto-copy

    Xclip({"-i", "-selection", "clipboard"}, "one\ntwo \xE4\xB8\xAD\n");
    testkit::WaitFor([] { return QGuiApplication::clipboard()->text().startsWith(QStringLiteral("one")); }, 5000);
    tab.panel.PasteClipboard(false);
    EXPECT_TRUE(tab.Wait([&] { return tab.board.Received() == "one\rtwo \xA4\xA4\r"; })) << tab.board.Received();
}

TEST(PanelXClipboard, AGbTabPastesGbk) {
    if (!HaveXclip() || !HaveBoard()) GTEST_SKIP() << "no X display, xclip or python3";
    BoardTab tab("messages", 2);
    testsite::EditSite(tab.panel, [](TSiteRecord& r) { r.Charset = 134; });
    ASSERT_TRUE(tab.Open());
    Xclip({"-i", "-selection", "clipboard"}, "\xE4\xB8\xAD\xE6\x96\x87\n");  // 中文
    testkit::WaitFor([] { return QGuiApplication::clipboard()->text() == QStringLiteral("中文\n"); }, 5000);
    tab.panel.PasteClipboard(false);
    EXPECT_TRUE(tab.Wait([&] { return tab.board.Received() == "\xD6\xD0\xCE\xC4\r"; })) << tab.board.Received();
}
