#pragma once
// Jet wording and Jet date handling on top of SQLite, kept in one place so that statements
// written for Jet run unchanged apart from what is translated here.
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace JetSql {
// Rewrites the Jet wording SQLite does not speak ("delete * from" -> "delete from").
// Everything else (FORMAT, BETWEEN, bracket-free names) is understood by the engine as written.
QString Translate(const QString &statement);

// The user's date separator (from the system locale); "/" in a FORMAT pattern stands for it.
QString DateSeparator();

// Formats like Jet's FORMAT and the program's FormatDateTime: yyyy, yy, mm/MM (month, or minutes
// after an hour), m, dd, d, hh, h, nn, ss; "/" is the user's date separator, ":" stays.
QString FormatDateTime(const QDateTime &value, const QString &pattern);

// Dates are stored as text in this form.
inline constexpr char StorageDateFormat[] = "yyyy-MM-dd HH:mm:ss";
QString DateTimeToStorage(const QDateTime &value);
// The same text written into out (19 bytes, no terminator) from the value's wall-clock fields;
// false for an invalid value or a year outside 1-9999, which need DateTimeToStorage.
bool DateTimeToStorage(const QDateTime &value, char *out);
// Reads the stored text (also a date without time, or an ISO "T" form); invalid when unreadable.
QDateTime DateTimeFromStorage(const QString &text);

// The text of a date-time field as the grids and AsString show it: the locale's short date with a
// four-digit year, then the time; a time of midnight is left out.
QString DateTimeToStr(const QDateTime &value);
}
