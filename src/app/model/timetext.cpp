// Terminal application model: locale date and time texts.
#include "app/model/timetext.h"

namespace norva {
namespace {

// The format with every zone token ("t", with brackets or a blank that only set it
// apart) removed and the day-period token "B" written as "AP"; quoted text is kept.
QString CleanTimeFormat(const QString& f) {
    QString out;
    for (int i = 0; i < f.size(); ++i) {
        const QChar ch = f[i];
        if (ch == u'\'') {  // a quoted literal, copied whole
            int j = f.indexOf(u'\'', i + 1);
            if (j < 0) j = f.size() - 1;
            out += f.mid(i, j - i + 1);
            i = j;
            continue;
        }
        if (ch == u't') {
            while (i + 1 < f.size() && f[i + 1] == u't') ++i;
            if (out.endsWith(u'[') && i + 1 < f.size() && f[i + 1] == u']') {
                out.chop(1);
                ++i;
            }
            continue;
        }
        if (ch == u'B') {
            out += QStringLiteral("AP");
            continue;
        }
        out += ch;
    }
    return out.trimmed();
}

bool TwoDigitYear(const QString& dateFormat) {
    return dateFormat.contains(QStringLiteral("yy")) && !dateFormat.contains(QStringLiteral("yyyy"));
}

QDate ThisCentury(QDate d, const QString& dateFormat) {
    if (d.isValid() && TwoDigitYear(dateFormat) && d.year() < 2000) d = d.addYears(100);
    return d;
}

}  // namespace

QString ShortDateFormat(const QLocale& locale) { return locale.dateFormat(QLocale::ShortFormat); }

QString LongTimeFormat(const QLocale& locale) { return CleanTimeFormat(locale.timeFormat(QLocale::LongFormat)); }

QString DateTimeText(const QDateTime& t, const QLocale& locale) {
    const QString date = locale.toString(t.date(), ShortDateFormat(locale));
    if (t.time() == QTime(0, 0)) return date;
    return date + u' ' + LongTimeText(t.time(), locale);
}

QString LongTimeText(const QTime& t, const QLocale& locale) { return locale.toString(t, LongTimeFormat(locale)); }

QDateTime ReadDateTimeText(const QString& text, const QLocale& locale) {
    const QString df = ShortDateFormat(locale);
    const QString s = text.trimmed();
    QDateTime t = locale.toDateTime(s, df + u' ' + LongTimeFormat(locale));
    if (t.isValid()) return QDateTime(ThisCentury(t.date(), df), t.time());
    const QDate d = locale.toDate(s, df);
    if (d.isValid()) return QDateTime(ThisCentury(d, df), QTime(0, 0));
    return {};
}

}  // namespace norva
