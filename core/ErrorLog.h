#pragma once
// The error log: four lines per exception appended to "HalverinLog Error.log". Kept free of
// windows so tests can call it directly; TMainFrm::LogError supplies the path and the clock.
#include "platform/Exception.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <exception>

namespace ErrorLog {
// File name inside the documents folder's "\HalverinLogger\" folder.
inline constexpr const char *FileName = "HalverinLog Error.log";

// "hh:nn am/pm": 12-hour clock, two-digit hour and minutes, lower-case am/pm; the locale's time
// separator (DatePattern's rule).
QString FormatTime(const QTime &time, const QLocale &locale);
// "dd/mmm/yyyy": two-digit day, the locale's short month name without a trailing ".", four-digit
// year; the locale's date separator.
QString FormatDate(const QDate &date, const QLocale &locale);

// An exception's class name and message (platform/Exception.h), under the log's names too. A
// failure handled where it happens that a maintainer should still see goes to WarnHandled.
using ::ClassNameOf;
using ::MessageOf;
using ::WarnHandled;

// The four lines of one entry; the time and the date are read separately, as the clock gives them.
QStringList Entry(const QString &className, const QString &message, const QDateTime &timeNow,
                  const QDateTime &dateNow, const QLocale &locale);

// Reads the whole file (in the encoding its byte-order mark names, else as 8-bit text), appends
// the lines and writes it all back in that encoding, every line ending in CR LF. Raises
// EInOutError when the file cannot be read or written; a failed write leaves the old file intact.
void Append(const QString &path, const QStringList &lines);
}
