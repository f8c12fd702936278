#include "store/dataaccess/JetSql.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>

namespace DataAccess {

namespace JetSql {

namespace {

// A column name, plain, bracketed or double-quoted, optionally after its table's name.
#define HV_NAME R"((?:\[[^\]]+\]|"[^"]+"|[A-Za-z_][A-Za-z0-9_]*))"
#define HV_OPERAND R"((:[A-Za-z_][A-Za-z0-9_]*|'(?:[^']|'')*'))"

}  // namespace

QString Translate(const QString &statement)
{
    static const QRegularExpression deleteStar(QStringLiteral("\\bdelete\\s+\\*\\s*from\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression dayRange(
        QStringLiteral(R"(\bFORMAT\s*\(\s*()" HV_NAME R"((?:\s*\.\s*)" HV_NAME R"()?)\s*,\s*('yyyy/mm/dd')\s*\)\s*)"
                       R"(BETWEEN\s+)" HV_OPERAND R"(\s+AND\s+)" HV_OPERAND),
        QRegularExpression::CaseInsensitiveOption);
    QString text = statement;
    text.replace(deleteStar, QStringLiteral("delete from"));
    // The FORMAT test stays, so the rows are those of the test as written; the range in front of
    // it lets the engine read only the days asked for.
    text.replace(dayRange, QStringLiteral("(\\1 >= DAYRANGESTART(\\3) AND \\1 < DAYRANGEEND(\\4) AND "
                                          "FORMAT(\\1, \\2) BETWEEN \\3 AND \\4)"));
    return text;
}

#undef HV_NAME
#undef HV_OPERAND

QString DateSeparator()
{
    static const QString separator = DatePattern::DateSeparator(QLocale::system());
    return separator;
}

namespace {

bool Digits(const char *p, int count, int &value)
{
    value = 0;
    for (int i = 0; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        value = value * 10 + (p[i] - '0');
    }
    return true;
}

void PutDigits(char *out, int value, int count)
{
    for (int i = count - 1; i >= 0; --i, value /= 10)
        out[i] = char('0' + value % 10);
}

}  // namespace

bool ParseStorage(const char *p, qsizetype n, DateFields &f)
{
    f = DateFields();
    if (n < 10 || p[4] != '-' || p[7] != '-' || !Digits(p, 4, f.year) || !Digits(p + 5, 2, f.month) ||
        !Digits(p + 8, 2, f.day) || !QDate::isValid(f.year, f.month, f.day))
        return false;
    if (n == 10)
        return true;
    if (n < 19 || (p[10] != ' ' && p[10] != 'T') || p[13] != ':' || p[16] != ':' || !Digits(p + 11, 2, f.hour) ||
        !Digits(p + 14, 2, f.minute) || !Digits(p + 17, 2, f.second) || f.hour > 23 || f.minute > 59 || f.second > 59)
        return false;
    if (n == 19)
        return true;
    // Fractions of a second are dropped: they are never stored by this program.
    if (p[10] != 'T' || p[19] != '.')
        return false;
    // Any number of digits: only that they are digits matters, not their value.
    return n > 20 && std::all_of(p + 20, p + n, [](char c) { return c >= '0' && c <= '9'; });
}

QDateTime WallClock(const QDate &date, const QTime &time) { return QDateTime(date, time, Qt::UTC); }

QDateTime WallClock(const QDateTime &value)
{
    if (!value.isValid() || value.timeSpec() == Qt::UTC)
        return value;
    return WallClock(value.date(), value.time());
}

DateFormat::DateFormat(const QString &pattern)
    : m_pattern(pattern, QLocale::system(), {DateSeparator(), QStringLiteral(":")})
{
}

QString FormatDateTime(const QDateTime &value, const QString &pattern) { return DateFormat(pattern).Apply(value); }

bool DateTimeToStorage(const QDateTime &value, char *out)
{
    if (!value.isValid())
        return false;
    // The wall-clock fields, never through QLocale (which costs more than the rest of a post).
    const DateFields f = DateFields::Of(value);
    if (f.year < 1 || f.year > 9999)
        return false;
    PutDigits(out, f.year, 4);
    out[4] = '-';
    PutDigits(out + 5, f.month, 2);
    out[7] = '-';
    PutDigits(out + 8, f.day, 2);
    out[10] = ' ';
    PutDigits(out + 11, f.hour, 2);
    out[13] = ':';
    PutDigits(out + 14, f.minute, 2);
    out[16] = ':';
    PutDigits(out + 17, f.second, 2);
    return true;
}

QString DateTimeToStorage(const QDateTime &value)
{
    char text[19];
    if (DateTimeToStorage(value, text))
        return QString::fromLatin1(text, 19);
    return value.isValid() ? value.toString(QString::fromLatin1(StorageDateFormat)) : QString();
}

QDateTime DateTimeFromStorage(const char *utf8, qsizetype length)
{
    DateFields f;
    if (!ParseStorage(utf8, length, f))
        return QDateTime();
    // Every batch row holds two dates: they are built from the days since the epoch (the civil
    // calendar's count) rather than through QDate and QTime, which cost several times more.
    const int y = f.month <= 2 ? f.year - 1 : f.year;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (f.month + (f.month > 2 ? -3 : 9)) + 2) / 5 + f.day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const qint64 days = qint64(era) * 146097 + dayOfEra - 719468;
    const qint64 seconds = days * 86400 + f.hour * 3600 + f.minute * 60 + f.second;
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000, Qt::UTC);
}

QDateTime DateTimeFromStorage(const QString &text)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    return DateTimeFromStorage(bytes.constData(), bytes.size());
}

namespace {

// The day a bound names when it is written exactly as FORMAT(..., 'yyyy/MM/dd') writes a day.
bool DayOfBound(const QByteArray &bound, QDate &day)
{
    static const QByteArray sep = DateSeparator().toUtf8();
    const qsizetype s = sep.size();
    if (bound.size() != 8 + 2 * s || bound.mid(4, s) != sep || bound.mid(6 + s, s) != sep)
        return false;
    int y = 0, m = 0, d = 0;
    if (!Digits(bound.constData(), 4, y) || !Digits(bound.constData() + 4 + s, 2, m) ||
        !Digits(bound.constData() + 6 + 2 * s, 2, d) || !QDate::isValid(y, m, d) || y < 1)
        return false;
    day = QDate(y, m, d);
    return true;
}

QByteArray DayText(const QDate &day)
{
    char text[10];
    PutDigits(text, day.year(), 4);
    text[4] = '-';
    PutDigits(text + 5, day.month(), 2);
    text[7] = '-';
    PutDigits(text + 8, day.day(), 2);
    return QByteArray(text, 10);
}

}  // namespace

QByteArray DayRangeStart(const QByteArray &from)
{
    QDate day;
    return DayOfBound(from, day) ? DayText(day) : QByteArray("");
}

QByteArray DayRangeEnd(const QByteArray &to)
{
    QDate day;
    if (DayOfBound(to, day) && day.year() < 9999)
        return DayText(day.addDays(1));
    return QByteArray("\xf4\x8f\xbf\xbf");  // above every stored text
}

QString ShortDateFormat() { return DatePattern::ShortDateFormat(QLocale::system()); }

QString DateTimeToStr(const QDateTime &value)
{
    if (!value.isValid())
        return QString();
    static const QString dateFormat = ShortDateFormat();
    QString text = QLocale::system().toString(value.date(), dateFormat);
    if (value.time() != QTime(0, 0))
        text += u' ' + value.time().toString(QStringLiteral("HH:mm:ss"));
    return text;
}

}

}  // namespace DataAccess
