// A colour copy as other X programs read it, and their LF text reaching the board.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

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

// A board row of kana and Cyrillic letters (ETEN pairs) is drawn, copied and pasted as the
// standard characters: other programs get kana and Cyrillic, not private-use code points,
// and what they give back reaches the board as the same pairs. The row's picture is saved
// as "eten-row.png" in $NORVA_SHOT_DIR when set.
TEST(PanelXClipboard, EtenRowShowsCopiesAndPastesAsStandardCharacters) {
    if (!HaveXclip() || !HaveBoard()) GTEST_SKIP() << "no X display, xclip or python3";
    BoardTab tab("messages", 0);
    tab.panel.SetCopyOptions(true, false);
    testsite::EditSite(tab.panel, [](TSiteRecord& r) {
        r.FontName = "\xB2\xD3\xA9\xFA\xC5\xE9";  // 細明體
        r.FontSize = 16;
    });
    ASSERT_TRUE(tab.Open());
    // 日文 ぁあぃい アイウエ 俄文 АБВГ абвг ①② ㈱
    const std::string row = "\xA4\xE9\xA4\xE5 \xC6\xE7\xC6\xE8\xC6\xE9\xC6\xEA \xC7|\xC7~\xC7\xA2\xC7\xA4 \xABX\xA4\xE5 "
                            "\xC7\xF3\xC7\xF4\xC7\xF5\xC7\xF6 \xC8U\xC8V\xC8W\xC8X \xC6\xA1\xC6\xA2 \xC8\xD1";
    const std::string utf8 = "日文 ぁあぃい アイウエ 俄文 АБВГ абвг ①② ㈱";
    const int cols = static_cast<int>(row.size());
    tab.board.Command("send " + QByteArray::fromStdString(norva::test::PutBytes(12, 0, row, 0x0F)).toHex().toStdString());
    TTnEmulVT* term = tab.panel.GetEmulator();
    ASSERT_TRUE(tab.Wait([&] {
        return std::string(reinterpret_cast<const char*>(term->Screen.LineAt(12).Text), row.size()) == row;
    }));
    // What the X server shows: every pair's cells have ink.
    QImage shot;
    const QPoint origin = term->mapToGlobal(QPoint(0, 0));
    const norva::TRect first = term->Geo().CellRect(12, 0), last = term->Geo().CellRect(12, cols - 1);
    const QRect band(origin.x() + first.Left, origin.y() + first.Top - 4, last.Right - first.Left,
                     first.Bottom - first.Top + 8);
    auto inked = [&](int col) {
        const norva::TRect c = term->Geo().CellRect(12, col), n = term->Geo().CellRect(12, col + 1);
        const QRect r = QRect(QPoint(origin.x() + c.Left, origin.y() + c.Top), QPoint(origin.x() + n.Right - 1, origin.y() + c.Bottom - 1));
        int ink = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) ink += shot.pixel(x, y) != shot.pixel(r.topLeft() - QPoint(0, 1));
        return ink;
    };
    auto allInked = [&] {
        shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        for (int col = 0; col + 1 < cols; ++col) {
            if (row[static_cast<std::size_t>(col)] == ' ') continue;
            if (inked(col) < 6) return false;
            ++col;
        }
        return true;
    };
    EXPECT_TRUE(tab.Wait(allInked));
    const QString dir = qEnvironmentVariable("NORVA_SHOT_DIR");
    if (!dir.isEmpty()) shot.copy(band.adjusted(-8, -20, 40, 20)).save(QDir(dir).filePath(QStringLiteral("eten-row.png")));

    const QPoint from = tab.Cell(12, 0), to = tab.Cell(12, cols - 1);
    QTest::mousePress(term, Qt::LeftButton, Qt::NoModifier, from);
    for (const QPoint& p : {from + QPoint(1, 0), to}) {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(term->mapToGlobal(p)), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(term, &e);
    }
    QTest::mouseRelease(term, Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_EQ(Xclip({"-o", "-selection", "clipboard"}), utf8);
    EXPECT_EQ(Xclip({"-o", "-selection", "clipboard", "-t", "application/x-big5-text"}), row);

    Xclip({"-i", "-selection", "clipboard"}, "ぁА①\n");
    testkit::WaitFor([] { return QGuiApplication::clipboard()->text().startsWith(QStringLiteral("ぁ")); }, 5000);
    tab.panel.PasteClipboard(false);
    EXPECT_TRUE(tab.Wait([&] { return tab.board.Received() == "\xC6\xE7\xC7\xF3\xC6\xA1\r"; })) << tab.board.Received();
}

namespace {

// 400,000 characters of CJK Extension B, 40,000 of them different, nearly all of which
// the code pages here lack: the text a paste of a big file of rare characters brings.
std::string RareCharacters() {
    std::u32string text;
    text.reserve(400000);
    for (int round = 0; round < 10; ++round)
        for (char32_t c = 0x20000; c < 0x20000 + 40000; ++c) text.push_back(c);
    return QString::fromStdU32String(text).toStdString();
}

// Where the real desktop's box for text shows, and the screen it is on.
struct BoxPlace {
    QRect box, screen;
};

// Its picture is saved as `picture` in the program's folder when given.
BoxPlace ShowRealBox(norva::Desktop& real, QWidget* parent, const QString& text, const QString& picture = {}) {
    BoxPlace place;
    QTimer look;
    bool painted = false;
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || !box->isVisible() || !box->windowHandle() || !box->windowHandle()->isExposed()) return;
        // Exposed, it paints in the turn after: the picture is taken the tick after that.
        if (!painted) {
            painted = true;
            return;
        }
        place.box = box->frameGeometry();
        place.screen = box->screen()->geometry();
        if (!picture.isEmpty()) box->screen()->grabWindow(0).save(QStringLiteral(NORVA_BIN_DIR "/") + picture);
        box->close();
    });
    look.start(20);
    real.ShowError(parent, QStringLiteral("NORVA"), text);
    return place;
}

}  // namespace

// Text of another program that the tab's code page cannot hold whole: nothing of it goes,
// a box names the characters it lacks (the first few of them, and how many more) and fits
// on the screen; edited and pasted again, it goes.
TEST(PanelXClipboard, TextTheCodePageLacksIsRefusedUntilEdited) {
    if (!HaveXclip() || !HaveBoard()) GTEST_SKIP() << "no X display, xclip or python3";
    struct Case {
        int charset;
        std::string text;      // as the other program puts it (UTF-8)
        std::string missing;   // named in the box
        std::string edited;    // the text without them
        std::string received;  // what the board gets for the edited text
    } cases[] = {
        {136, "A个B😀C\n", "「个、😀」", "AB C\n", "AB C\r"},
        {134, "A个B😀C\n", "「😀」", "A个BC\n", "A\xB8\xF6" "BC\r"},
        {136, "naïve ☃", "「ï、☃」", "naive", "naive"},
        // Big5 holds three of them (ETEN pairs: U+2008A, U+200CC, U+27607).
        {136, RareCharacters(), "「𠀀、𠀁、𠀂、𠀃、𠀄、𠀅、𠀆、𠀇」及其他 39989 個字元", "rare", "rare"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 16));
        BoardTab tab("messages", 0);
        norva::Desktop real = tab.desk.saved;
        std::vector<QString> errors;
        TheDesktop().ShowError = [&](QWidget*, const QString&, const QString& text) { errors.push_back(text); };
        testsite::EditSite(tab.panel, [&](TSiteRecord& r) { r.Charset = static_cast<uint8_t>(c.charset); });
        ASSERT_TRUE(tab.Open());
        auto put = [](const std::string& text) {
            Xclip({"-i", "-selection", "clipboard"}, text);
            testkit::WaitFor([&] { return QGuiApplication::clipboard()->text() == QString::fromStdString(text); }, 10000);
        };
        put(c.text);
        tab.panel.PasteClipboard(false);
        tab.panel.WrapPasteClipboard();
        ASSERT_TRUE(tab.Wait([&] { return !errors.empty(); }));
        EXPECT_TRUE(errors[0].contains(QString::fromStdString(c.missing))) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(c.charset == 134 ? QStringLiteral("GBK") : QStringLiteral("Big5")));
        // The box as the user gets it: whole on the screen, its button with it.
        const BoxPlace place =
            ShowRealBox(real, &tab.panel, errors[0], c.text.size() > 1000 ? QStringLiteral("panelxclip-lacked.png") : QString());
        EXPECT_FALSE(place.box.isEmpty());
        EXPECT_TRUE(place.screen.contains(place.box))
            << place.box.width() << "x" << place.box.height() << " on " << place.screen.width() << "x"
            << place.screen.height();
        // One box at a time: the wrapped paste right after it only beeps.
        tab.Wait([] { return false; }, 300);
        EXPECT_EQ(errors.size(), 1u);
        put(c.edited);
        tab.panel.PasteClipboard(false);
        EXPECT_TRUE(tab.Wait([&] { return tab.board.Received() == c.received; })) << tab.board.Received();
        EXPECT_EQ(errors.size(), 1u);
    }
}
