// Platform: typed text in its code page, and the one refusal form.
#include "platform/fieldtext.h"

#include <QStringList>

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
    QStringList missing;  // each character once, in the order typed
    for (char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        if (!missing.contains(one) && !FromUnicodeStrict(one, cp)) missing << one;
    }
    *why = QStringLiteral("%1含有 %2 無法表示的字元「%3」，請改寫。")
               .arg(field, CodePageName(cp), missing.join(QStringLiteral("、")));
    return bytes;
}

std::optional<std::string> StoredBytesIn(std::string_view big5, CodePage cp, const QString& field, QString* why,
                                         bool secret) {
    if (cp == CodePage::Big5) return std::string(big5);
    return FieldBytes(field, Big5ToUnicode(big5), cp, why, secret);
}

}  // namespace norva
