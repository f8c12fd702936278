#pragma once
// Date-time patterns in the one language the program writes them in: the report templates' display
// formats, the FORMAT function of statements and the error log's time stamp. A pattern is read once
// into tokens and then applied to many values (a report formats the same pattern on every row).
//
// Tokens, letters in either case: d dd (day), ddd dddd (day name), ddddd (the locale's short date);
// m mm (month, or minutes right after an hour), mmm mmmm (month name); yy yyyy; h hh; n nn (minutes);
// s ss; z zzz (milliseconds); am/pm AM/PM a/p (and a 12-hour clock), ampm (the locale's texts);
// "/" the date separator, ":" the time separator; text in "..." or '...' as written; any other
// character as it is.
#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <array>
#include <vector>

// Dates are stored as text in this form (Qt's format letters).
inline constexpr char StorageDateFormat[] = "yyyy-MM-dd HH:mm:ss";

// The wall-clock fields of a date-time.
struct DateFields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;

    static DateFields Of(const QDate &date, const QTime &time);
    static DateFields Of(const QDateTime &value) { return Of(value.date(), value.time()); }
};

class DatePattern {
public:
    // What "/" and ":" of a pattern stand for.
    struct Separators {
        QString date;
        QString time;
    };
    enum class MonthAbbreviation { AsTheLocaleWrites, WithoutFullStop };

    // The user's separators: the first character of the locale's short date (time) format that is
    // no letter, mark or blank and not quoted; "/" (":") when it has none, as the C locale's.
    static QString DateSeparator(const QLocale &locale);
    static QString TimeSeparator(const QLocale &locale);
    static Separators SeparatorsOf(const QLocale &locale) { return {DateSeparator(locale), TimeSeparator(locale)}; }
    // The locale's short date format (Qt's letters) with a four-digit year, as date pickers show dates.
    static QString ShortDateFormat(const QLocale &locale);

    // Names and separators from the locale.
    explicit DatePattern(QStringView pattern, const QLocale &locale = QLocale());
    DatePattern(QStringView pattern, const QLocale &locale, const Separators &separators,
                MonthAbbreviation months = MonthAbbreviation::AsTheLocaleWrites);

    QString Apply(const DateFields &fields) const;
    QByteArray ApplyUtf8(const DateFields &fields) const;
    QString Apply(const QDateTime &value) const;   // "" for an invalid value

private:
    enum class Kind : char {
        Literal, Year2, Year4, Month, MonthShort, MonthLong, Day, DayShort, DayLong, ShortDate,
        Hour, Minute, Second, MsecPlain, Msec3, AmPm, AmPmUpper, AP, APUpper, AmPmLocale,
    };
    struct Token {
        Token(Kind k, int w = 0) : kind(k), width(w) {}
        Kind kind;
        int width;
        QString text;       // a literal's text
        QByteArray utf8;    // the same in UTF-8
    };
    template <typename Text>
    void Write(Text &out, const DateFields &fields) const;
    QString Name(const Token &token, const DateFields &fields) const;
    void AddLiteral(QStringView text);

    std::vector<Token> m_tokens;
    QLocale m_locale;
    // The locale's names, looked up once: a report writes them on every row.
    std::array<QString, 13> m_monthShort, m_monthLong;   // by month 1 to 12
    std::array<QString, 8> m_dayShort, m_dayLong;        // by day of the week 1 to 7
    bool m_twelveHour = false;
    bool m_bareMonths = false;
};
