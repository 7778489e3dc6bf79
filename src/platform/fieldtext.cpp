// Platform: typed text in its code page, and the one refusal form.
#include "platform/fieldtext.h"

#include <QStringList>

#include "platform/lackedchars.h"
#include "platform/qcodepage.h"

namespace norva {

QString FieldName(const QString& label, const QString& group) {
    QString name = label.trimmed();
    if (name.endsWith(QChar(0xFF1A)) || name.endsWith(u':')) name.chop(1);  // the label's colon
    const QString quoted = QStringLiteral("「%1」").arg(name.trimmed());
    return group.isEmpty() ? quoted : group + QStringLiteral(" 的") + quoted;
}

QString CodePageName(CodePage cp) {
    switch (cp) {
    case CodePage::GBK: return QStringLiteral("GBK");
    case CodePage::GB2312: return QStringLiteral("GB2312");
    case CodePage::Big5: break;
    }
    return QStringLiteral("Big5");
}

std::optional<std::string> FieldBytes(const QString& field, const QString& text, CodePage cp,
                                      QString* why, bool secret) {
    std::optional<std::string> bytes = FromUnicodeStrict(text, cp);
    if (bytes || !why) return bytes;
    if (secret) {
        *why = QStringLiteral("%1含有 %2 無法表示的字元，請改寫。").arg(field, CodePageName(cp));
        return bytes;
    }
    // Each character once, in the order typed; a long list is cut, so that the box stays
    // as small as its message whatever was pasted.
    const std::u32string lacked = LackedChars(text.toStdU32String(), cp);
    QStringList shown;
    for (std::size_t i = 0; i < lacked.size() && i < kLackedCharsShown; ++i) shown << QString::fromUcs4(&lacked[i], 1);
    const QString list = shown.join(QStringLiteral("、"));
    if (lacked.size() <= kLackedCharsShown) {
        *why = QStringLiteral("%1含有 %2 無法表示的字元「%3」，請改寫。").arg(field, CodePageName(cp), list);
    } else {
        *why = QStringLiteral("%1含有 %2 無法表示的字元「%3」及其他 %4 個字元，請改寫。")
                   .arg(field, CodePageName(cp), list)
                   .arg(lacked.size() - kLackedCharsShown);
    }
    return bytes;
}

std::optional<std::string> StoredBytesIn(std::string_view big5, CodePage cp, const QString& field, QString* why,
                                         bool secret) {
    if (cp == CodePage::Big5) return std::string(big5);
    return FieldBytes(field, Big5ToUnicode(big5), cp, why, secret);
}

}  // namespace norva
