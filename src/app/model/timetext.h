// Terminal application model: the one date and time text of the program (message logs,
// the reader's batch names, the message-log grid), in the user's locale.
//
// A time stamp is the locale's short date, a blank and its long time without the time
// zone; a stamp at exactly midnight is the date alone. Reading takes both forms back.
// Files kept in Big5 get the locale's text only where Big5 holds all of it; otherwise
// the fixed form "2026/12/16 19:53:30" (ASCII digits), which reading takes in any locale.
#pragma once

#include <string>

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace norva {

// The locale's short date format.
QString ShortDateFormat(const QLocale& locale = QLocale());
// The locale's long time format with the zone left out (and a day period Qt cannot
// write given as the locale's AM/PM text).
QString LongTimeFormat(const QLocale& locale = QLocale());

QString DateTimeText(const QDateTime& t, const QLocale& locale = QLocale());
QString LongTimeText(const QTime& t, const QLocale& locale = QLocale());
// The fixed form "yyyy/MM/dd HH:mm:ss", the same in every locale.
QString FixedDateTimeText(const QDateTime& t);
// DateTimeText (LongTimeText) as Big5 bytes when Big5 holds every character of it, else
// the fixed form (its time part "HH:mm:ss"): never a text with "?" in it.
std::string Big5DateTimeText(const QDateTime& t, const QLocale& locale = QLocale());
std::string Big5LongTimeText(const QTime& t, const QLocale& locale = QLocale());
// Invalid when the text is none of the forms. A two-digit year reads as one of this century.
QDateTime ReadDateTimeText(const QString& text, const QLocale& locale = QLocale());

// ReadDateTimeText for many texts of one locale: the formats are worked out once.
class TDateTimeReader {
public:
    explicit TDateTimeReader(const QLocale& locale = QLocale());
    ~TDateTimeReader();
    TDateTimeReader(const TDateTimeReader&) = delete;
    TDateTimeReader& operator=(const TDateTimeReader&) = delete;
    QDateTime Read(const QString& text) const;

private:
    struct Formats;
    QLocale locale_;
    Formats* f_;
};

}  // namespace norva
