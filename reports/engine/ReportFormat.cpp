#include "reports/engine/ReportFormat.h"

#include <QRegularExpression>
#include <cmath>

namespace ReportFormat {
namespace {

QString Separator(const QLocale &locale, QLocale::FormatType, bool date)
{
    const QString f = date ? locale.dateFormat(QLocale::ShortFormat) : locale.timeFormat(QLocale::ShortFormat);
    for (const QChar c : f)
        if (!c.isLetter() && c != u'\'' && !c.isSpace())
            return QString(c);
    return date ? QStringLiteral("/") : QStringLiteral(":");
}

// How many times the character at i repeats (case-blind).
int RunLength(const QString &p, int i)
{
    int n = 1;
    while (i + n < p.size() && p[i + n].toLower() == p[i].toLower())
        ++n;
    return n;
}

bool HasAmPm(const QString &pattern)
{
    const QString l = pattern.toLower();
    return l.contains(QLatin1String("am/pm")) || l.contains(QLatin1String("a/p")) || l.contains(QLatin1String("ampm"));
}

QString Padded(int value, int width)
{
    return QString::number(value).rightJustified(width, u'0');
}

} // namespace

QString FormatDateTime(const QString &pattern, const QDateTime &value, const QLocale &locale)
{
    if (!value.isValid())
        return QString();
    const QDate d = value.date();
    const QTime t = value.time();
    const bool twelve = HasAmPm(pattern);
    QString out;
    bool afterHour = false;
    for (int i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        const QChar lc = c.toLower();
        // Only the field letters have runs; counting one at every other character would make a
        // long pattern take quadratic time.
        const int run = QStringView(u"dmyhnsz").contains(lc) ? RunLength(pattern, i) : 1;
        if (c == u'"' || c == u'\'') {
            const int end = pattern.indexOf(c, i + 1);
            out += pattern.mid(i + 1, (end < 0 ? pattern.size() : end) - i - 1);
            i = end < 0 ? int(pattern.size()) : end + 1;
            continue;
        }
        if (lc == u'a') {
            const QStringView rest = QStringView(pattern).mid(i);
            if (rest.startsWith(QLatin1String("am/pm"), Qt::CaseInsensitive)) {
                const QString s = t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
                out += c.isUpper() ? s.toUpper() : s;
                i += 5;
                continue;
            }
            if (rest.startsWith(QLatin1String("a/p"), Qt::CaseInsensitive)) {
                const QString s = t.hour() < 12 ? QStringLiteral("a") : QStringLiteral("p");
                out += c.isUpper() ? s.toUpper() : s;
                i += 3;
                continue;
            }
            if (rest.startsWith(QLatin1String("ampm"), Qt::CaseInsensitive)) {
                out += t.hour() < 12 ? locale.amText() : locale.pmText();
                i += 4;
                continue;
            }
            out += c;
            ++i;
            continue;
        }
        switch (lc.unicode()) {
        case 'd':
            if (run >= 5)
                out += locale.toString(d, QLocale::ShortFormat);
            else if (run == 4)
                out += locale.dayName(d.dayOfWeek(), QLocale::LongFormat);
            else if (run == 3)
                out += locale.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else
                out += Padded(d.day(), run);
            i += run;
            break;
        case 'm':
            if (afterHour && run <= 2)
                out += Padded(t.minute(), run);
            else if (run >= 4)
                out += locale.monthName(d.month(), QLocale::LongFormat);
            else if (run == 3)
                out += locale.monthName(d.month(), QLocale::ShortFormat);
            else
                out += Padded(d.month(), run);
            afterHour = false;
            i += run;
            break;
        case 'y':
            out += run <= 2 ? Padded(d.year() % 100, 2) : Padded(d.year(), 4);
            i += run;
            break;
        case 'h': {
            int h = t.hour();
            if (twelve) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += Padded(h, qMin(run, 2));
            afterHour = true;
            i += run;
            continue;
        }
        case 'n':
            out += Padded(t.minute(), qMin(run, 2));
            i += run;
            break;
        case 's':
            out += Padded(t.second(), qMin(run, 2));
            i += run;
            break;
        case 'z':
            out += run >= 3 ? Padded(t.msec(), 3) : QString::number(t.msec());
            i += run;
            break;
        case '/':
            out += Separator(locale, QLocale::ShortFormat, true);
            ++i;
            continue;
        case ':':
            out += Separator(locale, QLocale::ShortFormat, false);
            ++i;
            continue;
        default:
            out += c;
            ++i;
            if (c.isLetter())
                afterHour = false;   // only letters end an hour, as in the pattern language
            continue;
        }
        if (lc != u'h')
            afterHour = false;
    }
    return out;
}

namespace {

const QRegularExpression &FloatSpec()
{
    static const QRegularExpression spec(QStringLiteral("%(-)?(\\d+)?(?:\\.(\\d+))?([dfnegmDFNEGM])"));
    return spec;
}

// Digits of a width or precision; more than the bound (also more than an int holds) is the bound.
int FieldValue(QStringView digits, bool *clamped = nullptr)
{
    bool ok = false;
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
        body = QString::number(std::fabs(v), 'f', 0).rightJustified(qMax(prec, 0), u'0');
        if (v < 0)
            body.prepend(u'-');
        break;
    }
    case 'n':
    case 'm': {
        QLocale grouped = locale;
        grouped.setNumberOptions(QLocale::DefaultNumberOptions);
        body = grouped.toString(value, 'f', hasPrec ? prec : 2);
        break;
    }
    case 'e':
        body = QString::number(value, 'E', hasPrec ? qMax(prec - 1, 0) : 14).replace(u'.', decimal);
        break;
    case 'g':
        body = QString::number(value, 'g', hasPrec ? prec : 15).replace(u'.', decimal);
        break;
    default:
        body = QString::number(value, 'f', hasPrec ? prec : 2).replace(u'.', decimal);
        break;
    }
    if (body.size() < width)
        body = left ? body.leftJustified(width) : body.rightJustified(width);
    return pattern.left(m.capturedStart()) + body + pattern.mid(m.capturedEnd());
}

QDateTime FromOleDate(double days)
{
    // 1 January 100 and 31 December 9999, as OLE dates.
    if (!(days >= -657434.0 && days < 2958466.0))
        return QDateTime();
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    const double whole = std::floor(days);
    // Negative OLE dates count the fraction away from zero; the reports only see positive ones.
    const qint64 ms = qint64(std::llround((days - whole) * 86400000.0));
    return epoch.addDays(qint64(whole)).addMSecs(ms);
}

QDateTime ToDateTime(const QVariant &value)
{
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
    QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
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
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Double:
    case QMetaType::Float:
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
        const double n = value.toDouble(&ok);
        return ok ? FormatFloat(pattern, n, locale) : PlainText(value);
    }
    case Kind::DateTime: {
        const QDateTime dt = ToDateTime(value);
        return dt.isValid() ? FormatDateTime(pattern, dt, locale) : PlainText(value);
    }
    case Kind::Boolean: {
        const QStringList words = pattern.split(u',');
        const bool b = value.toBool();
        if (words.size() == 2)
            return b ? words[1] : words[0];
        return PlainText(value);
    }
    case Kind::Text:
        break;
    }
    return PlainText(value);
}

} // namespace ReportFormat
