/*
 * Formats date fields through a pattern that the constructor reads once into tokens. The scan goes
 * left to right, merges neighbouring literal characters into one Literal token, and turns letter
 * runs into field tokens. It looks up only the month and day names those tokens need. Write walks
 * the tokens for both UTF-16 and UTF-8 output, padding numbers through Padded and taking names and
 * am/pm texts from Name.
 */
#include "platform/DatePattern.h"

#include <QVarLengthArray>

#include <algorithm>

namespace {

// The first character of a locale's format that stands between its fields: no letter, mark or
// blank, and not in quoted text.
QString FieldSeparator(const QString &format, QStringView fallback)
{
    // An apostrophe toggles quoting. "dd.MM.yyyy" gives ".", "yyyy-MM-dd" gives "-", and a format
    // of only letters and blanks gives the fallback.
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && !c.isLetter() && !c.isMark() && !c.isSpace())
            return QString(c);
    }
    return fallback.toString();
}

// A number as QString::number(value).rightJustified(width, '0') writes it ("-5" in four is "00-5").
struct Number {
    char text[16];
    int size = 0;
};

Number Padded(int value, int width)
{
    char digits[12];
    int n = 0;
    // The sign is dropped through unsigned arithmetic, so even the lowest int becomes its
    // magnitude without overflow; twelve slots hold its ten digits and the minus.
    unsigned magnitude = value < 0 ? 0u - unsigned(value) : unsigned(value);
    do {
        digits[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (value < 0)
        digits[n++] = '-';
    Number out;
    // Width is a minimum: Padded(7, 2) gives "07", Padded(2024, 2) gives "2024", and width 0 adds
    // no zeros.
    for (int i = n; i < width; ++i)
        out.text[out.size++] = '0';
    while (n > 0)
        out.text[out.size++] = digits[--n];
    return out;
}

// The text of one value is written into a buffer on the stack and made a QString once: QString's
// own appends cost more than the writing itself.
using Utf16 = QVarLengthArray<char16_t, 64>;

void Put(Utf16 &out, const Number &n)
{
    for (int i = 0; i < n.size; ++i)
        out.append(char16_t(n.text[i]));
}
void Put(QByteArray &out, const Number &n) { out.append(n.text, n.size); }
// QChar and char16_t are both one UTF-16 code unit, so the text is appended without conversion.
void Put(Utf16 &out, const QString &text) { out.append(reinterpret_cast<const char16_t *>(text.constData()), text.size()); }
// Names reach the UTF-8 buffer through here and are converted on each call; literals use their
// stored UTF-8.
void Put(QByteArray &out, const QString &text) { out += text.toUtf8(); }
void Put(Utf16 &out, const QString &text, const QByteArray &) { Put(out, text); }
void Put(QByteArray &out, const QString &, const QByteArray &utf8) { out += utf8; }

} // namespace

DateFields DateFields::Of(const QDate &date, const QTime &time)
{
    return {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(), time.msec()};
}

QString DatePattern::DateSeparator(const QLocale &locale)
{
    return FieldSeparator(locale.dateFormat(QLocale::ShortFormat), u"/");
}

QString DatePattern::TimeSeparator(const QLocale &locale)
{
    return FieldSeparator(locale.timeFormat(QLocale::ShortFormat), u":");
}

// Only an unquoted run of exactly two y becomes yyyy: "dd/MM/yy" gives "dd/MM/yyyy", while "yyyy",
// a single y and quoted text stay as written.
QString DatePattern::ShortDateFormat(const QLocale &locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        qsizetype run = 1;
        while (c == u'y' && i + run < format.size() && format[i + run] == c)
            ++run;
        if (c == u'\'')
            quoted = !quoted;
        out += !quoted && c == u'y' && run == 2 ? QStringView(u"yyyy") : QStringView(format).mid(i, run);
        i += run;
    }
    return out;
}

DatePattern::DatePattern(QStringView pattern, const QLocale &locale)
    : DatePattern(pattern, locale, SeparatorsOf(locale))
{
}

// The 12-hour clock is chosen when am/pm, a/p or ampm occurs anywhere in the pattern, with case
// ignored.
DatePattern::DatePattern(QStringView p, const QLocale &locale, const Separators &separators,
                         MonthAbbreviation months)
    : m_locale(locale),
      m_twelveHour(p.contains(u"am/pm", Qt::CaseInsensitive) || p.contains(u"a/p", Qt::CaseInsensitive) ||
                   p.contains(u"ampm", Qt::CaseInsensitive)),
      m_bareMonths(months == MonthAbbreviation::WithoutFullStop)
{
    // "m" after an hour is minutes; any other field or letter ends the hour.
    bool afterHour = false;
    const qsizetype n = p.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = p[i];
        const QChar lc = c.toLower();
        // Text up to the next quote of the same kind becomes a literal without its quotes, so 'at'
        // writes at. An unclosed quote takes the rest of the pattern.
        if (c == u'"' || c == u'\'') {
            const qsizetype end = p.indexOf(c, i + 1);
            AddLiteral(p.mid(i + 1, (end < 0 ? n : end) - i - 1));
            i = end < 0 ? n : end + 1;
            continue;
        }
        // am/pm is tried before a/p and ampm; an a that starts none of them is a plain literal.
        // The letter's case picks upper or lower for am/pm and a/p.
        if (lc == u'a') {
            const QStringView rest = p.mid(i);
            const bool upper = c.isUpper();
            if (rest.startsWith(u"am/pm", Qt::CaseInsensitive)) {
                m_tokens.push_back({upper ? Kind::AmPmUpper : Kind::AmPm});
                i += 5;
            } else if (rest.startsWith(u"a/p", Qt::CaseInsensitive)) {
                m_tokens.push_back({upper ? Kind::APUpper : Kind::AP});
                i += 3;
            } else if (rest.startsWith(u"ampm", Qt::CaseInsensitive)) {
                m_tokens.push_back({Kind::AmPmLocale});
                i += 4;
            } else {
                AddLiteral(p.mid(i, 1));
                ++i;
            }
            continue;
        }
        // Only the field letters have runs; counting one at every character would make a long
        // pattern take quadratic time.
        int run = 1;
        if (QStringView(u"dmyhnsz").contains(lc))
            while (i + run < n && p[i + run].toLower() == lc)
                ++run;
        switch (lc.unicode()) {
        case 'd':
            // One or two d keep their run as width, so day 5 writes "5" or "05"; five or more d
            // make one ShortDate token.
            m_tokens.push_back(run >= 5 ? Token{Kind::ShortDate}
                               : run == 4 ? Token{Kind::DayLong}
                               : run == 3 ? Token{Kind::DayShort}
                                          : Token{Kind::Day, run});
            break;
        case 'm':
            // m means minutes only right after an hour and at most two long. "hh:mm" gives minutes
            // because ":" leaves afterHour set, while "hh mmm" gives the short month name.
            m_tokens.push_back(afterHour && run <= 2 ? Token{Kind::Minute, run}
                               : run >= 4            ? Token{Kind::MonthLong}
                               : run == 3            ? Token{Kind::MonthShort}
                                                     : Token{Kind::Month, run});
            break;
        case 'y':
            // One or two y print the year modulo 100 at width 2; three or more print the whole
            // year at width 4.
            m_tokens.push_back(run <= 2 ? Token{Kind::Year2, 2} : Token{Kind::Year4, 4});
            break;
        case 'h':
            m_tokens.push_back({Kind::Hour, qMin(run, 2)});
            afterHour = true;
            // The hour skips the reset below, so afterHour stays set for a following m.
            i += run;
            continue;
        case 'n':
            m_tokens.push_back({Kind::Minute, qMin(run, 2)});
            break;
        case 's':
            m_tokens.push_back({Kind::Second, qMin(run, 2)});
            break;
        case 'z':
            // One or two z print milliseconds unpadded; three or more pad to three digits, so 5 ms
            // prints as "005".
            m_tokens.push_back(run >= 3 ? Token{Kind::Msec3, 3} : Token{Kind::MsecPlain});
            break;
        case '/':
            AddLiteral(separators.date);
            ++i;
            continue;
        case ':':
            AddLiteral(separators.time);
            ++i;
            continue;
        default:
            AddLiteral(p.mid(i, 1));
            ++i;
            // A literal letter ends the hour, while blanks and other non-letters do not.
            if (c.isLetter())
                afterHour = false;
            continue;
        }
        i += run;
        afterHour = false;
    }
    // Converted once the text is whole, so a character written as two halves stays one.
    for (Token &t : m_tokens)
        if (t.kind == Kind::Literal)
            t.utf8 = t.text.toUtf8();
    // Only the names the pattern writes: a pattern made for one value looks up no others.
    const auto uses = [this](Kind kind) {
        return std::any_of(m_tokens.begin(), m_tokens.end(), [kind](const Token &t) { return t.kind == kind; });
    };
    for (int m = 1; m <= 12; ++m) {
        if (uses(Kind::MonthShort)) {
            QString month = m_locale.monthName(m, QLocale::ShortFormat);
            // With WithoutFullStop, trailing full stops are dropped, so a short name "Jan." is
            // stored as "Jan".
            while (m_bareMonths && month.endsWith(u'.'))
                month.chop(1);
            // Index 0 stays empty; months and weekdays index from 1.
            m_monthShort[size_t(m)] = month;
        }
        if (uses(Kind::MonthLong))
            m_monthLong[size_t(m)] = m_locale.monthName(m, QLocale::LongFormat);
    }
    for (int d = 1; d <= 7; ++d) {
        if (uses(Kind::DayShort))
            m_dayShort[size_t(d)] = m_locale.dayName(d, QLocale::ShortFormat);
        if (uses(Kind::DayLong))
            m_dayLong[size_t(d)] = m_locale.dayName(d, QLocale::LongFormat);
    }
}

void DatePattern::AddLiteral(QStringView text)
{
    // Consecutive literal pieces join one token, so dd/MM yields three tokens.
    if (m_tokens.empty() || m_tokens.back().kind != Kind::Literal)
        m_tokens.push_back({Kind::Literal});
    m_tokens.back().text += text;
}

QString DatePattern::Name(const Token &t, const DateFields &f) const
{
    // Hours 0 to 11 count as am, 12 to 23 as pm.
    const bool am = f.hour < 12;
    // A month out of 1 to 12 has no name, as QLocale::monthName gives none.
    const auto month = [&f](const std::array<QString, 13> &names) {
        return f.month >= 1 && f.month <= 12 ? names[size_t(f.month)] : QString();
    };
    const auto day = [&f](const std::array<QString, 8> &names) {
        // An invalid date gives dayOfWeek 0, which is outside 1 to 7 and writes no name.
        const int weekday = QDate(f.year, f.month, f.day).dayOfWeek();
        return weekday >= 1 && weekday <= 7 ? names[size_t(weekday)] : QString();
    };
    switch (t.kind) {
    case Kind::MonthShort: return month(m_monthShort);
    case Kind::MonthLong: return month(m_monthLong);
    case Kind::DayShort: return day(m_dayShort);
    case Kind::DayLong: return day(m_dayLong);
    // ShortDate uses the locale's own short format, not this pattern's separators.
    case Kind::ShortDate: return m_locale.toString(QDate(f.year, f.month, f.day), QLocale::ShortFormat);
    case Kind::AmPm: return am ? QStringLiteral("am") : QStringLiteral("pm");
    case Kind::AmPmUpper: return am ? QStringLiteral("AM") : QStringLiteral("PM");
    case Kind::AP: return am ? QStringLiteral("a") : QStringLiteral("p");
    case Kind::APUpper: return am ? QStringLiteral("A") : QStringLiteral("P");
    case Kind::AmPmLocale: return am ? m_locale.amText() : m_locale.pmText();
    default: return QString();
    }
}

// Instantiated for the UTF-16 stack buffer and for QByteArray; only the Put overloads differ.
template <typename Text>
void DatePattern::Write(Text &out, const DateFields &f) const
{
    for (const Token &t : m_tokens) {
        int value = 0;
        switch (t.kind) {
        case Kind::Literal: Put(out, t.text, t.utf8); continue;
        // 2024 gives 24, and 2005 gives 5, padded to "05".
        case Kind::Year2: value = f.year % 100; break;
        case Kind::Year4: value = f.year; break;
        case Kind::Month: value = f.month; break;
        case Kind::Day: value = f.day; break;
        case Kind::Hour:
            value = f.hour;
            // In 12-hour mode 0 becomes 12, 13 becomes 1 and 12 stays 12.
            if (m_twelveHour) {
                value %= 12;
                if (value == 0)
                    value = 12;
            }
            break;
        case Kind::Minute: value = f.minute; break;
        case Kind::Second: value = f.second; break;
        case Kind::MsecPlain:
        case Kind::Msec3: value = f.msec; break;
        // The name kinds write what Name returns, which is empty for any kind it does not handle.
        default: Put(out, Name(t, f)); continue;
        }
        Put(out, Padded(value, t.width));
    }
}

QString DatePattern::Apply(const DateFields &fields) const
{
    Utf16 out;
    Write(out, fields);
    // The buffer's UTF-16 units are copied into the QString in one step.
    return QString(reinterpret_cast<const QChar *>(out.constData()), out.size());
}

QByteArray DatePattern::ApplyUtf8(const DateFields &fields) const
{
    QByteArray out;
    out.reserve(24);
    Write(out, fields);
    return out;
}

QString DatePattern::Apply(const QDateTime &value) const
{
    return value.isValid() ? Apply(DateFields::Of(value)) : QString();
}
