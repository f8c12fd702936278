#pragma once
// Jet wording and Jet date handling on top of SQLite, kept in one place so that statements
// written for Jet run unchanged apart from what is translated here.
//
// Dates are stored as text "yyyy-MM-dd HH:mm:ss" and handled by their wall-clock fields: a value
// read from the file is a QDateTime in UTC holding those fields, so no time zone is consulted
// (an hour that a daylight-saving change skips reads back as written).
#include "platform/DatePattern.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace DataAccess {

namespace JetSql {
// Rewrites the Jet wording SQLite does not speak ("delete * from" -> "delete from"), and turns
// FORMAT(column, 'yyyy/MM/dd') BETWEEN a AND b (a and b ":name" parameters or quoted texts) into a
// range on the stored text that an index on the column serves, with the same rows as the test.
QString Translate(const QString &statement);

// The user's date separator (DatePattern's rule on the system locale, worked out once); "/" in a
// FORMAT pattern stands for it.
QString DateSeparator();

// The wall-clock fields of a stored date.
using DateFields = ::DateFields;
// Reads "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd" or "yyyy-MM-ddTHH:mm:ss[.zzz]"; false when the text is
// not a valid date of one of those forms.
bool ParseStorage(const char *text, qsizetype length, DateFields &out);
// The value holding those wall-clock fields (UTC, so that no time zone is looked at).
QDateTime WallClock(const QDate &date, const QTime &time);
QDateTime WallClock(const QDateTime &value);

// A FORMAT pattern (DatePattern's language) with the system locale's names, "/" the user's date
// separator and ":" as written, so a statement's times read alike under every locale. Compiled
// once, applied to many dates.
class DateFormat {
public:
    explicit DateFormat(const QString &pattern);
    QByteArray Apply(const DateFields &fields) const { return m_pattern.ApplyUtf8(fields); }
    QString Apply(const QDateTime &value) const { return m_pattern.Apply(value); }   // "" for an invalid value

private:
    DatePattern m_pattern;
};

// Formats like Jet's FORMAT (see DateFormat).
QString FormatDateTime(const QDateTime &value, const QString &pattern);

// Dates are stored as text in this form.
using ::StorageDateFormat;
QString DateTimeToStorage(const QDateTime &value);
// The same text written into out (19 bytes, no terminator) from the value's wall-clock fields;
// false for an invalid value or a year outside 1-9999, which need DateTimeToStorage.
bool DateTimeToStorage(const QDateTime &value, char *out);
// Reads the stored text (see ParseStorage); invalid when unreadable.
QDateTime DateTimeFromStorage(const QString &text);
QDateTime DateTimeFromStorage(const char *utf8, qsizetype length);

// Bounds of the day range that FORMAT(column, 'yyyy/MM/dd') BETWEEN from AND to selects: the stored
// text of the first day and of the day after the last. A bound that is not a date written in that
// pattern gives a range that holds every stored date (the FORMAT test then decides alone).
QByteArray DayRangeStart(const QByteArray &from);
QByteArray DayRangeEnd(const QByteArray &to);

// The system locale's short date format with a four-digit year (DatePattern::ShortDateFormat), as
// the grids and the date pickers show dates.
QString ShortDateFormat();

// The text of a date-time field as the grids and AsString show it: the locale's short date with a
// four-digit year, then the time; a time of midnight is left out.
QString DateTimeToStr(const QDateTime &value);
}

}  // namespace DataAccess
