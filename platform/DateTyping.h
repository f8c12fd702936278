#pragma once
// How the characters an operator types into a date picker fill the fields of its date. The fields
// are those of a display format in Qt's letters (day d dd, month M MM MMM MMMM, year yyyy), and
// each takes what the field itself can hold, whatever the other fields show: a day up to 31, a
// month up to 12 or its name in either letter case, a year of four digits. A field that can take no more
// ends by itself and the next one begins; a separator of the format ends a field early (a number
// without its leading zero) and, right after a field that ended by itself, is passed over, so the
// locale's separators never make a field skipped.
#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

class DateTyping {
public:
    DateTyping(QStringView format, const QLocale &locale);

    // False for a format with a field that typing does not cover (a time, a weekday, a two-digit
    // year) and for a locale whose digits are not 0 to 9; the picker then types as Qt does.
    bool Supported() const { return m_supported; }
    int FieldCount() const { return int(m_fields.size()); }

    // Typing begins at field `field` of the date shown; the fields not typed keep its values.
    void Start(int field, const QDate &shown);
    // One typed character: true when it has its place (taken, or passed over as a separator),
    // false when it has none and is dropped.
    bool Type(QChar c);

    // The field the next character goes to.
    int Field() const { return m_current; }
    // The date as typed: the field being typed as its characters, every other field formatted.
    QString Text() const;
    struct Span {
        int start = 0;
        int length = 0;   // 0: a cursor at start
    };
    // Where the picker's cursor goes in Text(): after the characters of the field being typed,
    // else over the field that the next character replaces.
    Span Cursor() const;
    Span FieldSpan(int field) const;
    // The date the fields make; a day past the end of the month is the month's last day, as a
    // picker shows it until the month is typed. Invalid while a field holds no value yet (a lone
    // "0", a month's name begun).
    QDate Date() const;

private:
    enum class Kind { Day, Month, MonthName, Year, Other };
    struct FormatField {
        Kind kind;
        int count;       // letters in the format
        QString before;  // the literal text before the field
    };
    // Over the field wholly, in it, or past the last field, which is complete.
    enum class State { Selected, Open, Done };

    void Parse(QStringView format);
    bool Holds(int field, const QString &text) const;
    bool Full(int field, const QString &text) const;
    int ValueOf(int field, const QString &text) const;   // -1: none yet
    int Shown(int field) const;
    QString Formatted(int field, int value) const;
    QString FieldText(int field) const;
    QStringList MonthNames(int month, int count) const;
    std::vector<int> Months(const QString &text, int count, bool whole) const;
    void MoveOn();

    QLocale m_locale;
    std::vector<FormatField> m_fields;
    QString m_after;                     // the literal text after the last field
    bool m_supported = false;

    QDate m_shown;
    std::vector<QString> m_typed;        // per field: what was typed into it
    int m_current = 0;
    State m_state = State::Selected;
    bool m_movedOn = false;              // the current field began by itself or by a separator
};
