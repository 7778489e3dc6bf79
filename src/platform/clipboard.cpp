// Platform layer: clipboard text in code-page bytes over QClipboard.
#include "platform/clipboard.h"
#include "platform/fieldtext.h"
#include "platform/qcodepage.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace norva {
namespace {

// Drops everything from the first NUL on: "ab\0cd" gives "ab", and text with no NUL comes back
// whole.
std::string UpToNul(std::string s) {
    const size_t nul = s.find('\0');
    if (nul != std::string::npos) s.resize(nul);
    return s;
}

// Builds a new QMimeData on each call because QClipboard takes ownership of what it is given, so
// the clipboard and the selection each need their own. The text form has CR LF turned into LF
// before decoding, while the raw bytes keep CR LF.
QMimeData* MakeMime(std::string_view bytes, CodePage cp) {
    auto* mime = new QMimeData;
    mime->setText(ToUnicode(CrLfToLf(bytes), cp));
    mime->setData(ClipboardBytesType(cp), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return mime;
}

}  // namespace

// GBK and GB2312 share one type.
QString ClipboardBytesType(CodePage cp) {
    return cp == CodePage::Big5 ? QStringLiteral("application/x-big5-text") : QStringLiteral("application/x-gbk-text");
}

// Drops a CR only when LF follows it: "a\r\nb\rc" gives "a\nb\rc". Trail bytes are 0x40 or above,
// so a 0x0D byte is always a real CR.
std::string CrLfToLf(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out += s[i];
    return out;
}

// Adds a CR before any LF that lacks one: "a\nb\r\nc" gives "a\r\nb\r\nc". The reserve leaves room
// for about one added CR per 32 bytes.
std::string LfToCrLf(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 32);
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) out += '\r';
        out += s[i];
    }
    return out;
}

void PutClipboardBytes(std::string_view bytes, CodePage cp, ClipboardTarget target) {
    // With no GUI application there is no clipboard, so the call does nothing.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    QClipboard* clip = QGuiApplication::clipboard();
    clip->setMimeData(MakeMime(bytes, cp), QClipboard::Clipboard);
    if (target == ClipboardTarget::ClipboardAndPrimary && clip->supportsSelection())
        clip->setMimeData(MakeMime(bytes, cp), QClipboard::Selection);
}

std::optional<std::string> ClipboardBytes(CodePage cp, QString* why) {
    // A missing application, an empty clipboard or non-text data gives an empty string. Only text
    // that cannot be encoded gives nullopt.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::string();
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!mime) return std::string();
    const QString type = ClipboardBytesType(cp);
    // Our own type is returned byte for byte, with no line-end change.
    if (mime->hasFormat(type)) return UpToNul(mime->data(type).toStdString());
    if (!mime->hasText()) return std::string();
    QString text = mime->text();
    if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0) text.truncate(nul);
    std::optional<std::string> bytes = FieldBytes(FieldName(QStringLiteral("剪貼簿")), text, cp, why);
    // Encoded bytes hold 0x0A only as a real LF, so the conversion cannot split a pair.
    if (bytes) *bytes = LfToCrLf(*bytes);
    return bytes;
}

}  // namespace norva
