/*
 * Turns data values into memo texts according to a memo's kind and pattern. FormatValue picks the
 * path by kind: numbers go through FormatFloat, whose Format-style spec is found by one regular
 * expression. Date-times go through ToDateTime and a per-thread cache of compiled DatePatterns,
 * booleans through a two-word pattern, and anything else through PlainText. FromOleDate turns day
 * counts into date-times, and BoundedFloatPattern clamps the width and precision a pattern asks
 * for.
 */
#include "reports/engine/ReportFormat.h"

#include "platform/DatePattern.h"

#include <QRegularExpression>
#include <cmath>
#include <deque>

namespace Report::Format {
namespace {

// A report formats the same few patterns on every row: each is compiled once per thread.
const DatePattern &Compiled(const QString &pattern, const QLocale &locale)
{
    struct Entry {
        QString pattern;
        QLocale locale;
        DatePattern compiled;
    };
    // Holds eight entries per thread, dropping the oldest added when full. The returned reference
    // lasts until a later call on the same thread drops its entry, so FormatDateTime applies it at
    // once.
    constexpr size_t kKept = 8;
    thread_local std::deque<Entry> kept;
    for (const Entry &e : kept)
        if (e.pattern == pattern && e.locale == locale)
            return e.compiled;
    if (kept.size() == kKept)
        kept.pop_front();
    kept.push_back({pattern, locale, DatePattern(pattern, locale)});
    return kept.back().compiled;
}

} // namespace

QString FormatDateTime(const QDateTime &value, const QString &pattern, const QLocale &locale)
{
    if (!value.isValid())
        return QString();
    return Compiled(pattern, locale).Apply(value);
}

namespace {

const QRegularExpression &FloatSpec()
{
    // Groups are 1 the "-" for left alignment, 2 the width, 3 the precision, and 4 the type letter
    // in either case; only the first spec in a pattern matches.
    static const QRegularExpression spec(QStringLiteral("%(-)?(\\d+)?(?:\\.(\\d+))?([dfnegmDFNEGM])"));
    return spec;
}

// Digits of a width or precision; more than the bound (also more than an int holds) is the bound.
int FieldValue(QStringView digits, bool *clamped = nullptr)
{
    bool ok = false;
    // "300" gives 255 with clamped set; "99999999999" overflows int, fails toInt and also gives
    // 255.
    const int n = digits.toInt(&ok);
    if (clamped)
        *clamped = !ok || n > kMaxFormatField;
    return ok ? qMin(n, kMaxFormatField) : kMaxFormatField;
}

} // namespace

QString BoundedFloatPattern(const QString &pattern)
{
    const QRegularExpressionMatch m = FloatSpec().match(pattern);
    if (!m.hasMatch())
        return pattern;
    QString out = pattern;
    // The precision first, so the width's place stays where the match found it.
    for (int group : {3, 2}) {
        if (m.capturedLength(group) == 0)
            continue;
        bool clamped = false;
        const int n = FieldValue(m.capturedView(group), &clamped);
        if (clamped)
            out.replace(m.capturedStart(group), m.capturedLength(group), QString::number(n));
    }
    return out;
}

QString FormatFloat(const QString &pattern, double value, const QLocale &locale)
{
    const QRegularExpressionMatch m = FloatSpec().match(pattern);
    if (!m.hasMatch())
        return pattern;
    const bool left = m.capturedLength(1) > 0;
    const int width = m.capturedLength(2) ? FieldValue(m.capturedView(2)) : 0;
    const bool hasPrec = m.capturedLength(3) > 0;
    const int prec = hasPrec ? FieldValue(m.capturedView(3)) : -1;
    const QChar type = m.captured(4).at(0).toLower();
    const QString decimal = locale.decimalPoint();
    QString body;
    switch (type.unicode()) {
    case 'd': {
        // Rounded as a double: a value past 64 bits keeps its digits instead of wrapping.
        const double v = std::round(value);
        // The precision is a minimum digit count: -7.6 under "%.3d" rounds to -8, pads "8" to
        // "008" and gives "-008".
        body = QString::number(std::fabs(v), 'f', 0).rightJustified(qMax(prec, 0), u'0');
        if (v < 0)
            body.prepend(u'-');
        break;
    }
    case 'n':
    case 'm': {
        QLocale grouped = locale;
        // Resetting the options turns group separators back on: 1234.5 under "%n" gives "1,234.50"
        // in an English locale.
        grouped.setNumberOptions(QLocale::DefaultNumberOptions);
        body = grouped.toString(value, 'f', hasPrec ? prec : 2);
        break;
    }
    case 'e':
        // The precision counts significant digits, one of them before the point, hence prec - 1
        // after it; without one, 15 significant digits show.
        body = QString::number(value, 'E', hasPrec ? qMax(prec - 1, 0) : 14).replace(u'.', decimal);
        break;
    case 'g':
        body = QString::number(value, 'g', hasPrec ? prec : 15).replace(u'.', decimal);
        break;
    default:
        body = QString::number(value, 'f', hasPrec ? prec : 2).replace(u'.', decimal);
        break;
    }
    // Width pads with spaces and never cuts, so "%2.2ft" with 12.34 still gives "12.34t".
    if (body.size() < width)
        body = left ? body.leftJustified(width) : body.rightJustified(width);
    return pattern.left(m.capturedStart()) + body + pattern.mid(m.capturedEnd());
}

QDateTime FromOleDate(double days)
{
    // 1 January 100 and 31 December 9999, as OLE dates.
    if (!(days >= -657434.0 && days < 2958466.0))
        return QDateTime();
    // The range test above is negated so that NaN, which fails both comparisons, also returns
    // invalid.
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    const double whole = std::floor(days);
    // Negative OLE dates count the fraction away from zero; the reports only see positive ones.
    const qint64 ms = qint64(std::llround((days - whole) * 86400000.0));
    return epoch.addDays(qint64(whole)).addMSecs(ms);
}

QDateTime ToDateTime(const QVariant &value)
{
    // Numeric types are day counts; any other type, text among them, goes through its string form
    // below.
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return FromOleDate(value.toDouble());
    default:
        break;
    }
    const QString s = value.toString().trimmed();
    // The stored format is tried first, then ISO 8601, then a number in text read as a day count;
    // the result is invalid when none of these reads.
    QDateTime dt = QDateTime::fromString(s, QLatin1StringView(StorageDateFormat));
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid()) {
        bool ok = false;
        const double n = s.toDouble(&ok);
        if (ok)
            dt = FromOleDate(n);
    }
    return dt;
}

QString PlainText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QLatin1StringView(StorageDateFormat));
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as "0.3", not
        // "0.30000000000000004".
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

QString FormatValue(Kind kind, const QString &pattern, const QVariant &value, const QLocale &locale)
{
    if (value.isNull() || !value.isValid())
        return QString();
    switch (kind) {
    case Kind::Numeric: {
        bool ok = false;
        // A value that does not convert to a number is shown as plain text rather than as 0.
        const double n = value.toDouble(&ok);
        return ok ? FormatFloat(pattern, n, locale) : PlainText(value);
    }
    case Kind::DateTime: {
        const QDateTime dt = ToDateTime(value);
        return dt.isValid() ? FormatDateTime(dt, pattern, locale) : PlainText(value);
    }
    case Kind::Boolean: {
        const QStringList words = pattern.split(u',');
        const bool b = value.toBool();
        // The pattern gives the false word first, then the true word: "No,Yes" shows "Yes" for
        // true; any other pattern shows True or False.
        if (words.size() == 2)
            return b ? words[1] : words[0];
        return PlainText(value);
    }
    case Kind::Text:
        break;
    }
    return PlainText(value);
}

} // namespace Report::Format
