// Clipboard stand-in: code-page bytes in and out of Qt's clipboard, line ends, the
// private byte types and text from other programs.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/clipboard.h"

using namespace norva;

namespace {
const std::string kBig5Zhong = "\xA4\xA4";  // 中
const std::string kGbkZhong = "\xD6\xD0";   // 中
}  // namespace

TEST(Clipboard, CopiesGoOutAsLfTextAndExactBytes) {
    const std::string bytes = "a" + kBig5Zhong + "\x1b[1;33mb\r\nc\r\n\xA4";  // a half pair at the end
    PutClipboardBytes(bytes, CodePage::Big5);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->text(), QString::fromUtf8("a中\x1b[1;33mb\nc\n") + QChar(0xFFFD));
    EXPECT_EQ(mime->data(QStringLiteral("application/x-big5-text")).toStdString(), bytes);
    EXPECT_FALSE(mime->hasFormat(QStringLiteral("application/x-gbk-text")));
    EXPECT_EQ(ClipboardBytes(CodePage::Big5), bytes);  // back byte for byte

    PutClipboardBytes(kGbkZhong + "\r\n", CodePage::GBK);
    mime = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(mime->text(), QString::fromUtf8("中\n"));
    EXPECT_EQ(mime->data(QStringLiteral("application/x-gbk-text")).toStdString(), kGbkZhong + "\r\n");
    // A Big5 tab reading a GBK copy takes the text.
    EXPECT_EQ(ClipboardBytes(CodePage::Big5), kBig5Zhong + "\r\n");
}

TEST(Clipboard, TextFromOtherPrograms) {
    // Text the code page cannot hold whole is not taken in part: the refusal names what
    // it lacks, each character once.
    struct Case {
        QString text;
        CodePage cp;
        std::optional<std::string> bytes;
        const char* why;
    } cases[] = {
        {QString::fromUtf8("one\ntwo 中\n"), CodePage::Big5, "one\r\ntwo " + kBig5Zhong + "\r\n", ""},
        {QString::fromUtf8("crlf\r\nkept"), CodePage::Big5, "crlf\r\nkept", ""},
        {QString::fromUtf8("中"), CodePage::GBK, kGbkZhong, ""},
        {QString::fromUtf8("snow ☃ man"), CodePage::Big5, std::nullopt, "「剪貼簿」含有 Big5 無法表示的字元「☃」，請改寫。"},
        {QString::fromUtf8("A个B😀C个"), CodePage::Big5, std::nullopt, "「剪貼簿」含有 Big5 無法表示的字元「个、😀」，請改寫。"},
        {QString::fromUtf8("A个B😀C"), CodePage::GBK, std::nullopt, "「剪貼簿」含有 GBK 無法表示的字元「😀」，請改寫。"},
        {QStringLiteral("ab") + QChar(0) + QString::fromUtf8("☃"), CodePage::Big5, "ab", ""},  // up to the NUL
        {QString(), CodePage::Big5, "", ""},
    };
    for (const Case& c : cases) {
        QGuiApplication::clipboard()->setText(c.text);
        QString why;
        EXPECT_EQ(ClipboardBytes(c.cp, &why), c.bytes) << c.text.toStdString();
        EXPECT_EQ(why, QString::fromUtf8(c.why)) << c.text.toStdString();
    }
}

TEST(Clipboard, LineEndConversions) {
    EXPECT_EQ(CrLfToLf("a\r\nb\rc\n"), "a\nb\rc\n");
    EXPECT_EQ(LfToCrLf("\na\r\nb\n"), "\r\na\r\nb\r\n");
}
