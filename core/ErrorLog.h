#pragma once
// The error log: four lines per exception appended to "HalverinLog Error.log". Kept free of
// windows so tests can call it directly; TMainFrm::LogError supplies the path and the clock.
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <exception>

namespace ErrorLog {
// File name inside the documents folder's "\HalverinLogger\" folder.
inline constexpr const char *FileName = "HalverinLog Error.log";

// The user's separators as the short formats of the locale give them ("/" and ":" for C).
QString DateSeparator(const QLocale &locale);
QString TimeSeparator(const QLocale &locale);

// "hh:nn am/pm": 12-hour clock, two-digit hour and minutes, lower-case am/pm.
QString FormatTime(const QTime &time, const QLocale &locale);
// "dd/MMM/yyyy": two-digit day, the locale's short month name without a trailing ".", four-digit year.
QString FormatDate(const QDate &date, const QLocale &locale);

// Class name of an exception: Exception::ClassName(), else the demangled type name.
QString ClassNameOf(const std::exception &e);
QString MessageOf(const std::exception &e);

// A failure handled where it happens that a maintainer should still see is one qWarning line,
// "<context>: <class>: <message>": the one way for every layer, since the platform layer cannot
// reach this unit.

// The four lines of one entry; the time and the date are read separately, as the clock gives them.
QStringList Entry(const QString &className, const QString &message, const QDateTime &timeNow,
                  const QDateTime &dateNow, const QLocale &locale);

// Reads the whole file (in the encoding its byte-order mark names, else as 8-bit text), appends
// the lines and writes it all back in that encoding, every line ending in CR LF. Raises
// EInOutError when the file cannot be read or written; a failed write leaves the old file intact.
void Append(const QString &path, const QStringList &lines);
}
