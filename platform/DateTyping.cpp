/*
 * Turns the characters an operator types into field values of a Qt display format. The constructor
 * splits the format into fields, each with the literal text before it. It marks the format
 * supported only when every field is a day, a numeric or named month, or a four-digit year, and
 * the locale's zero digit is '0'. Start clears what was typed and selects a field; each Type call
 * then extends the current field, moves on when the field is full, or takes a separator as ending
 * the field. Text, FieldSpan and Cursor rebuild the shown string from typed and shown values, and
 * Date combines them into a QDate.
 */
#include "platform/DateTyping.h"

#include <algorithm>

namespace {

// The letters that begin a field of a Qt display format; every other character is literal text.
bool FieldLetter(QChar c)
{
    return QStringView(u"dMyhHmszaAt").contains(c);
}

bool Digits(const QString &text)
{
    // Empty text is not digits, so Holds rejects it and ValueOf gives -1 for it.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A typed blank stands for any blank of the format: some locales write a no-break space.
bool Separates(const QString &literal, QChar c)
{
    if (literal.contains(c))
        return true;
    return c.isSpace() && std::any_of(literal.begin(), literal.end(), [](QChar l) { return l.isSpace(); });
}

} // namespace

DateTyping::DateTyping(QStringView format, const QLocale &locale) : m_locale(locale)
{
    Parse(format);
    // A run of letters that Parse cannot map gives Kind::Other and so an unsupported format:
    // "dd.MM.yy" fails because "yy" is a run of two, and "ddd" is a run of three.
    m_supported = !m_fields.empty() && locale.zeroDigit() == u"0" &&
                  std::none_of(m_fields.begin(), m_fields.end(), [](const FormatField &f) { return f.kind == Kind::Other; });
    // One typed entry per field, so the two vectors share their indexes.
    m_typed.resize(m_fields.size());
}

// Read as Qt reads a display format: a field is a run of one letter (at most four), a single "y"
// is text, text in '...' is literal and '' is a quote mark.
void DateTyping::Parse(QStringView format)
{
    QString literal;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        // A 'y' begins a field only when another 'y' follows it; a lone 'y' goes to the literal
        // branch below.
        const bool pairedY = c == u'y' && i + 1 < format.size() && format[i + 1] == u'y';
        if (c == u'\'') {
            // A doubled quote adds one quote mark whether or not quoting is on, and it does not
            // toggle quoting.
            if (i + 1 < format.size() && format[i + 1] == u'\'') {
                literal += c;
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
            continue;
        }
        if (quoted || !FieldLetter(c) || (c == u'y' && !pairedY)) {
            literal += c;
            ++i;
            continue;
        }
        int run = 1;
        // Runs stop at four letters, so "yyyyy" gives a Year field followed by a literal "y".
        while (run < 4 && i + run < format.size() && format[i + run] == c)
            ++run;
        Kind kind = Kind::Other;
        if (c == u'd' && run <= 2)
            kind = Kind::Day;
        else if (c == u'M')
            kind = run <= 2 ? Kind::Month : Kind::MonthName;
        else if (c == u'y' && run == 4)
            kind = Kind::Year;
        // The field keeps the literal text gathered since the previous field; whatever follows the
        // last field goes to m_after.
        m_fields.push_back({kind, run, literal});
        literal.clear();
        i += run;
    }
    m_after = literal;
}

void DateTyping::Start(int field, const QDate &shown)
{
    m_shown = shown;
    m_typed.assign(m_fields.size(), QString());
    // The max with 0 keeps the upper bound of the clamp from falling below the lower bound when
    // there are no fields.
    m_current = std::clamp(field, 0, std::max(FieldCount() - 1, 0));
    m_state = State::Selected;
    m_movedOn = false;
}

bool DateTyping::Type(QChar c)
{
    if (m_fields.empty())
        return false;
    if (m_state != State::Done) {
        // When the field is only Selected, the character replaces its shown value; when it is
        // Open, the character is appended, e.g. day "1" then "5" gives "15".
        const QString text = (m_state == State::Open ? m_typed[m_current] : QString()) + c;
        if (Holds(m_current, text)) {
            m_typed[m_current] = text;
            m_state = State::Open;
            m_movedOn = false;
            // Example: day "4" is full because 40 > 31 and it moves on at once, while day "3"
            // waits because "31" could follow.
            if (Full(m_current, text))
                MoveOn();
            return true;
        }
    }
    // Letters and digits that the field cannot hold are dropped rather than treated as separators.
    if (c.isLetterOrNumber())
        return false;
    // The separator the operator writes after a field that has already ended by itself.
    if (m_state == State::Selected && m_movedOn && Separates(m_fields[m_current].before, c))
        return true;
    // The field may end while nothing has been typed into it, so it keeps the shown value, or once
    // its text has a value; a lone "0" has none, so "0." drops the ".".
    const bool ends = m_state == State::Selected ||
                      (m_state == State::Open && ValueOf(m_current, m_typed[m_current]) > 0);
    // The separator must occur in the literal before the next field; after the last field there is
    // none, so it is dropped.
    if (ends && m_current + 1 < FieldCount() && Separates(m_fields[m_current + 1].before, c)) {
        MoveOn();
        return true;
    }
    return false;
}

void DateTyping::MoveOn()
{
    if (m_current + 1 < FieldCount()) {
        ++m_current;
        m_state = State::Selected;
        m_movedOn = true;
    } else {
        // In Done every character is dropped: Type skips the field branch and neither separator
        // rule applies.
        m_state = State::Done;
    }
}

QStringList DateTyping::MonthNames(int month, int count) const
{
    const QLocale::FormatType type = count == 3 ? QLocale::ShortFormat : QLocale::LongFormat;
    // Three spellings are accepted: the format's own rendering, the month name, and its standalone
    // form; Formatted shows the first. The year 2000 only carries the month.
    return {m_locale.toString(QDate(2000, month, 1), count == 3 ? u"MMM" : u"MMMM"), m_locale.monthName(month, type),
            m_locale.standaloneMonthName(month, type)};
}

// The months whose name is `text` (whole) or begins with it, letter case aside.
std::vector<int> DateTyping::Months(const QString &text, int count, bool whole) const
{
    std::vector<int> months;
    for (int month = 1; month <= 12; ++month) {
        const QStringList names = MonthNames(month, count);
        if (std::any_of(names.begin(), names.end(), [&](const QString &name) {
                return whole ? name.compare(text, Qt::CaseInsensitive) == 0 : name.startsWith(text, Qt::CaseInsensitive);
            }))
            months.push_back(month);
    }
    return months;
}

bool DateTyping::Holds(int field, const QString &text) const
{
    const FormatField &f = m_fields[field];
    // A month name is checked by prefix, so "Ma" holds while both March and May begin with it.
    if (f.kind == Kind::MonthName)
        return !Months(text, f.count, false).empty();
    if (!Digits(text))
        return false;
    const int number = text.toInt();
    switch (f.kind) {
    // A leading zero is allowed: "0" holds as a first digit, but "00" does not, since its number
    // is 0 and its size is 2; "32" fails on the 31 limit.
    case Kind::Day: return text.size() <= 2 && number <= 31 && (number > 0 || text.size() == 1);
    case Kind::Month: return text.size() <= 2 && number <= 12 && (number > 0 || text.size() == 1);
    case Kind::Year: return text.size() <= 4;
    default: return false;
    }
}

// The field can take no further character.
bool DateTyping::Full(int field, const QString &text) const
{
    const FormatField &f = m_fields[field];
    const int number = text.toInt();
    switch (f.kind) {
    case Kind::Day: return text.size() == 2 || number * 10 > 31;
    case Kind::Month: return text.size() == 2 || number * 10 > 12;
    case Kind::Year: return text.size() == 4;
    // A month's whole name, and no other month's name begins with it.
    case Kind::MonthName: return Months(text, f.count, true).size() == 1 && Months(text, f.count, false).size() == 1;
    default: return false;
    }
}

int DateTyping::ValueOf(int field, const QString &text) const
{
    const FormatField &f = m_fields[field];
    if (f.kind == Kind::MonthName) {
        const std::vector<int> months = Months(text, f.count, true);
        // An ambiguous or partial name gives -1.
        return months.size() == 1 ? months.front() : -1;
    }
    const int number = Digits(text) ? text.toInt() : 0;
    // Zero gives -1, so "0", "00" and a year "0000" have no value.
    return number > 0 ? number : -1;
}

int DateTyping::Shown(int field) const
{
    switch (m_fields[field].kind) {
    case Kind::Day: return m_shown.day();
    case Kind::Month:
    case Kind::MonthName: return m_shown.month();
    // Year and any other kind read the year.
    default: return m_shown.year();
    }
}

QString DateTyping::Formatted(int field, int value) const
{
    const FormatField &f = m_fields[field];
    switch (f.kind) {
    case Kind::MonthName: return MonthNames(value, f.count).first();
    // A year is padded to four digits (987 becomes "0987"); other numbers are padded to the letter
    // count, so day 5 shows "05" with "dd" and "5" with "d".
    case Kind::Year: return QString::number(value).rightJustified(4, u'0');
    default: return QString::number(value).rightJustified(f.count, u'0');
    }
}

QString DateTyping::FieldText(int field) const
{
    const QString &typed = m_typed[field];
    // The field being typed shows its raw characters, so the cursor can sit right after them.
    if (field == m_current && m_state == State::Open)
        return typed;
    const int value = typed.isEmpty() ? Shown(field) : ValueOf(field, typed);
    // An untyped field shows the shown date's value; a typed field without a value, such as "0",
    // shows its raw text.
    return value > 0 ? Formatted(field, value) : typed;
}

QString DateTyping::Text() const
{
    QString text;
    for (int i = 0; i < FieldCount(); ++i)
        text += m_fields[i].before + FieldText(i);
    return text + m_after;
}

DateTyping::Span DateTyping::FieldSpan(int field) const
{
    int start = 0;
    for (int i = 0; i < field; ++i)
        start += int(m_fields[i].before.size() + FieldText(i).size());
    start += int(m_fields[field].before.size());
    return {start, int(FieldText(field).size())};
}

DateTyping::Span DateTyping::Cursor() const
{
    const Span field = FieldSpan(m_current);
    // In Open and in Done, the cursor has zero length and sits after the current field's text.
    return m_state == State::Selected ? field : Span{field.start + field.length, 0};
}

QDate DateTyping::Date() const
{
    int day = m_shown.day(), month = m_shown.month(), year = m_shown.year();
    for (int i = 0; i < FieldCount(); ++i) {
        if (m_typed[i].isEmpty())
            continue;
        const int value = ValueOf(i, m_typed[i]);
        // Any typed field without a value makes the whole date invalid.
        if (value < 1)
            return {};
        switch (m_fields[i].kind) {
        case Kind::Day: day = value; break;
        case Kind::Year: year = value; break;
        default: month = value; break;
        }
    }
    // Checking the first of the month rejects a bad month or year. The day is then capped, e.g.
    // day 31 with month 2 of 2023 gives the 28th.
    const QDate first(year, month, 1);
    if (!first.isValid())
        return {};
    return QDate(year, month, std::min(day, first.daysInMonth()));
}
