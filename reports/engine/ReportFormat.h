#pragma once
// Display formats of report memos, as templates write them: date-time patterns ("dd mmm yyyy
// hh:mm:am/pm", DatePattern's language) and Format-style numbers ("%2.2ft" gives "12.34t"). No widgets.
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>

namespace Report::Format {

enum class Kind { Text, Numeric, DateTime, Boolean };

// The value under a date-time pattern with the locale's names and separators; "" for an invalid value.
QString FormatDateTime(const QDateTime &value, const QString &pattern, const QLocale &locale = QLocale());

// Text before and after the one "%[-][width][.prec]type" (types d f n e g m) is kept.
QString FormatFloat(const QString &pattern, double value, const QLocale &locale = QLocale());

// Largest width and precision a number pattern may ask for: a template could otherwise ask for
// gigabytes of padding or digits. Larger ones are clamped to it.
constexpr int kMaxFormatField = 255;
// The pattern with its width and precision clamped to kMaxFormatField; unchanged when within.
QString BoundedFloatPattern(const QString &pattern);

// Days since 30 December 1899, the fraction being the time of day; invalid outside the years
// 100 to 9999 (and for NaN), the range such a number can stand for.
QDateTime FromOleDate(double days);

// A data value as a memo shows it under its display format; null values give "".
QString FormatValue(Kind kind, const QString &pattern, const QVariant &value, const QLocale &locale = QLocale());

// A value as plain text: whole numbers without decimals, dates as stored (StorageDateFormat).
QString PlainText(const QVariant &value);

// Reads a value as a date-time: a date-time, a date, an OLE date number or stored text.
QDateTime ToDateTime(const QVariant &value);

} // namespace Report::Format
