// Terminal application model: locale date and time texts.
#include "app/model/timetext.h"

#include <string_view>
#include <vector>

#include "platform/qcodepage.h"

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
            // An unclosed quote copies the rest of the format as one literal.
            if (j < 0) j = f.size() - 1;
            out += f.mid(i, j - i + 1);
            i = j;
            continue;
        }
        if (ch == u't') {
            while (i + 1 < f.size() && f[i + 1] == u't') ++i;
            // A run such as "tttt" is a single zone token. When it stood alone in brackets, both
            // brackets go: "HH:mm:ss [t]" becomes "HH:mm:ss ", which trimmed() leaves as
            // "HH:mm:ss".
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

// A date or time format read without QLocale's general parser (which costs tens of
// microseconds a text): numbers, month names, the AM/PM texts and literals. Formats with
// day names are not handled here (Compile gives false).
struct FastFormat {
    struct Token {
        char field = 0;   // 'd' 'M' 'N' (month name) 'y' 'h' 'H' 'm' 's' 'A' (AM/PM), 0 literal
        int width = 0;    // letters in the format
        QString text;     // a literal
    };
    std::vector<Token> tokens;
    bool ok = false;
    QString am, pm;
    std::vector<std::pair<QString, int>> months;  // names with their numbers

    bool Compile(const QString& f, const QLocale& loc) {
        tokens.clear();
        am = loc.amText();
        pm = loc.pmText();
        months.clear();
        // This collects up to 48 names (2 types × 12 months × format and standalone forms),
        // skipping empty ones and keeping duplicates. Read takes the first that matches.
        for (QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat})
            for (int k = 1; k <= 12; ++k)
                for (const QString& name : {loc.monthName(k, type), loc.standaloneMonthName(k, type)})
                    if (!name.isEmpty()) months.emplace_back(name, k);
        for (int i = 0; i < f.size();) {
            const QChar ch = f[i];
            if (ch == u'\'') {
                int j = f.indexOf(u'\'', i + 1);
                if (j < 0) j = f.size();
                tokens.push_back({0, 0, f.mid(i + 1, j - i - 1)});
                i = j + 1;
                continue;
            }
            int n = 1;
            while (i + n < f.size() && f[i + n] == ch) ++n;
            const char c = static_cast<char>(ch.toLatin1());
            if (c == 'A' || c == 'a') {
                // "AP" or "ap" is one token of width 2, so i += n also steps over the 'P'.
                if (i + 1 < f.size() && (f[i + 1] == u'P' || f[i + 1] == u'p')) n = 2;
                tokens.push_back({'A', n, {}});
            } else if (c != 0 && std::string_view("dMyhHms").find(c) != std::string_view::npos) {
                if (c == 'd' && n > 2) return ok = false;  // day names
                // "MMM" and longer become a month-name token, while "M" and "MM" stay numeric.
                tokens.push_back({c == 'M' && n > 2 ? 'N' : c, n, {}});
            } else if (ch.unicode() < 128 && ch.isLetter()) {
                // An unknown ASCII letter such as 'z' refuses the whole format. Non-letters and
                // non-ASCII runs such as "/" become literals.
                return ok = false;  // a field this reader does not know
            } else {
                tokens.push_back({0, 0, f.mid(i, n)});
            }
            i += n;
        }
        // ok keeps the result; Read is only tried on a format whose ok is true.
        return ok = true;
    }

    // Reads the whole text; false when it does not fit.
    bool Read(QStringView s, QDate* date, QTime* time) const {
        // A field the format lacks keeps its default: day 1, month 1, year 2000, midnight.
        int d = 1, mo = 1, y = 2000, h = 0, mi = 0, sec = 0, pmFlag = -1;
        int p = 0;
        for (const Token& t : tokens) {
            if (t.field == 0) {
                if (!s.mid(p).startsWith(t.text)) return false;
                p += static_cast<int>(t.text.size());
                continue;
            }
            auto take = [&](const QString& word) {
                if (word.isEmpty() || s.mid(p, word.size()).compare(word, Qt::CaseInsensitive) != 0) return false;
                p += static_cast<int>(word.size());
                return true;
            };
            if (t.field == 'N') {  // a month name
                bool found = false;
                for (const auto& [name, k] : months)
                    if (take(name)) {
                        mo = k;
                        found = true;
                        break;
                    }
                if (!found) return false;
                continue;
            }
            if (t.field == 'A') {
                if (take(am)) {
                    pmFlag = 0;
                } else if (take(pm)) {
                    pmFlag = 1;
                } else {
                    return false;
                }
                continue;
            }
            // Digits are read greedily up to the limit, so "dd/MM" takes "5/3" as well as "05/03".
            // "yyyy" takes up to 4 digits and "yy" takes 2.
            const int maxDigits = t.field == 'y' ? (t.width >= 4 ? 4 : 2) : 2;
            int v = 0, n = 0;
            while (n < maxDigits && p < s.size() && s[p].isDigit()) {
                v = v * 10 + s[p].digitValue();
                ++p;
                ++n;
            }
            if (n == 0) return false;
            switch (t.field) {
            case 'd': d = v; break;
            case 'M': mo = v; break;
            // A two-digit year reads as 19xx here; ThisCentury later moves it, so "26" gives 1926
            // and then 2026.
            case 'y': y = t.width >= 4 ? v : 1900 + v; break;
            case 'h': case 'H': h = v; break;
            case 'm': mi = v; break;
            case 's': sec = v; break;
            default: break;
            }
        }
        // Text left after the last token fails the whole read.
        if (p != s.size()) return false;
        if (pmFlag >= 0) {
            if (h < 1 || h > 12) return false;
            // 12 AM gives 0, 12 PM gives 12 and 1 PM gives 13, while an hour of 0 or 13 with AM/PM
            // fails.
            h = h % 12 + (pmFlag ? 12 : 0);
        }
        if (date) *date = QDate(y, mo, d);
        if (time) *time = QTime(h, mi, sec);
        // An impossible date such as 30 February gives an invalid QDate and so false.
        return (!date || date->isValid()) && (!time || time->isValid());
    }
};

constexpr char kFixedDate[] = "yyyy/MM/dd";
constexpr char kFixedTime[] = "HH:mm:ss";

bool TwoDigitYear(const QString& dateFormat) {
    return dateFormat.contains(QStringLiteral("yy")) && !dateFormat.contains(QStringLiteral("yyyy"));
}

QDate ThisCentury(QDate d, const QString& dateFormat) {
    // Only years before 2000 move, whichever reader produced them.
    if (d.isValid() && TwoDigitYear(dateFormat) && d.year() < 2000) d = d.addYears(100);
    return d;
}

}  // namespace

QString ShortDateFormat(const QLocale& locale) { return locale.dateFormat(QLocale::ShortFormat); }

QString LongTimeFormat(const QLocale& locale) { return CleanTimeFormat(locale.timeFormat(QLocale::LongFormat)); }

QString DateTimeText(const QDateTime& t, const QLocale& locale) {
    const QString date = locale.toString(t.date(), ShortDateFormat(locale));
    // A midnight stamp is the date alone; Read gives date-only text midnight again, so the stamp
    // reads back unchanged.
    if (t.time() == QTime(0, 0)) return date;
    return date + u' ' + LongTimeText(t.time(), locale);
}

QString LongTimeText(const QTime& t, const QLocale& locale) { return locale.toString(t, LongTimeFormat(locale)); }

QString FixedDateTimeText(const QDateTime& t) {
    return QLocale::c().toString(t, QLatin1String(kFixedDate) + u' ' + QLatin1String(kFixedTime));
}

std::string Big5DateTimeText(const QDateTime& t, const QLocale& locale) {
    // FromUnicodeStrict gives nothing when Big5 lacks a character, and the fixed form is used
    // then.
    if (auto bytes = FromUnicodeStrict(DateTimeText(t, locale), CodePage::Big5)) return *bytes;
    return FixedDateTimeText(t).toStdString();
}

std::string Big5LongTimeText(const QTime& t, const QLocale& locale) {
    if (auto bytes = FromUnicodeStrict(LongTimeText(t, locale), CodePage::Big5)) return *bytes;
    return QLocale::c().toString(t, QLatin1String(kFixedTime)).toStdString();
}

struct TDateTimeReader::Formats {
    QString date, time;
    FastFormat both, dateOnly, fixed;
};

TDateTimeReader::TDateTimeReader(const QLocale& locale) : locale_(locale), f_(new Formats) {
    f_->date = ShortDateFormat(locale);
    f_->time = LongTimeFormat(locale);
    f_->both.Compile(f_->date + u' ' + f_->time, locale);
    f_->dateOnly.Compile(f_->date, locale);
    // The fixed form is compiled in the C locale from known letters and literals only. Read
    // therefore tries it without checking ok.
    f_->fixed.Compile(QLatin1String(kFixedDate) + u' ' + QLatin1String(kFixedTime), QLocale::c());
}

// f_ is owned here alone; the deleted copy operations keep it from being deleted twice.
TDateTimeReader::~TDateTimeReader() { delete f_; }

QDateTime TDateTimeReader::Read(const QString& text) const {
    const QString& df = f_->date;
    const QStringView s = QStringView(text).trimmed();
    QDate date;
    QTime time;
    // The fast readers go in order: date with time, then date only, then the fixed form. The fixed
    // form's four-digit year needs no ThisCentury.
    if (f_->both.ok && f_->both.Read(s, &date, &time)) return QDateTime(ThisCentury(date, df), time);
    if (f_->dateOnly.ok && f_->dateOnly.Read(s, &date, nullptr))
        return QDateTime(ThisCentury(date, df), QTime(0, 0));
    if (f_->fixed.Read(s, &date, &time)) return QDateTime(date, time);
    // What the fast reader does not take, the locale's own parser tries.
    QDateTime t = locale_.toDateTime(s.toString(), df + u' ' + f_->time);
    if (t.isValid()) return QDateTime(ThisCentury(t.date(), df), t.time());
    const QDate d = locale_.toDate(s.toString(), df);
    if (d.isValid()) return QDateTime(ThisCentury(d, df), QTime(0, 0));
    // An invalid QDateTime means no form matched.
    return {};
}

// The formats are compiled anew on every call; TDateTimeReader avoids that for many texts.
QDateTime ReadDateTimeText(const QString& text, const QLocale& locale) { return TDateTimeReader(locale).Read(text); }

}  // namespace norva
