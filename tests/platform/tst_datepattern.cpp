// The one date-time pattern language: tokens, quoting, the user's separators under a few locales,
// and a compiled pattern applied to many values.
#include "platform/DatePattern.h"

#include <QtTest>

namespace {

// kMorning's day, month, hour, minute, second and millisecond are all different one-digit numbers
// (5, 1, 6, 7, 8, 9), so each row's output shows which field a token read and whether it was
// padded.
const QDateTime kMorning(QDate(2020, 1, 5), QTime(6, 7, 8, 9));       // a Sunday
// kAfternoon has a two-digit day and month and an afternoon hour, so the 12-hour rows show 15
// turning into 03 or 3 with pm.
const QDateTime kAfternoon(QDate(2021, 12, 14), QTime(15, 45, 30));   // a Tuesday

} // namespace

// Tests DatePattern. A pattern is compiled once against a QLocale, optionally with given
// separators and a month-abbreviation mode. Apply then formats a QDateTime to a QString, and
// ApplyUtf8 formats DateFields to UTF-8 bytes. Static helpers report a locale's separators and
// short date format.
class TestDatePattern : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a locale name, a pattern, a value and the exact text expected; tokens()
    // checks the same row on both output paths.
    void tokens_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("numbers, short and padded") << "en_GB" << "d dd m mm yy yyyy" << kMorning << "5 05 1 01 20 2020";
        QTest::newRow("letters in either case") << "en_GB" << "DD-Mm-YYYY HH:NN:SS" << kMorning << "05-01-2020 06:07:08";
        // Runs longer than two letters of h, n or s still give two digits, so 6, 7 and 8 each come
        // out padded to two places.
        QTest::newRow("long runs stay two digits") << "en_GB" << "hhh nnn sss" << kMorning << "06 07 08";
        QTest::newRow("three y are four digits") << "en_GB" << "yyy" << kMorning << "2020";
        // "zzz" pads the 9 milliseconds to "009", while a single "z" writes "9" unpadded.
        QTest::newRow("milliseconds") << "en_GB" << "ss.zzz z" << kMorning << "08.009 9";
        // Right after an hour field, "m" or "mm" reads the minute (45); elsewhere it reads the
        // month (12).
        QTest::newRow("m after an hour is minutes") << "en_GB" << "h mm" << kAfternoon << "15 45";
        QTest::newRow("m after h: is minutes") << "en_GB" << "hh:mm:ss" << kAfternoon << "15:45:30";
        // With another field between h and mm, mm no longer follows the hour and reads the month
        // 12, not the minute 45.
        QTest::newRow("another field ends the hour") << "en_GB" << "h d mm" << kAfternoon << "15 14 12";
        QTest::newRow("a letter ends the hour") << "en_GB" << "h x mm" << kAfternoon << "15 x 12";
        QTest::newRow("mmm after an hour is a name") << "en_GB" << "h mmm" << kAfternoon << "15 Dec";
        QTest::newRow("names") << "en_GB" << "ddd dddd mmm mmmm" << kAfternoon << "Tue Tuesday Dec December";
        QTest::newRow("German names") << "de_DE" << "dddd d. mmmm" << kAfternoon << "Dienstag 14. Dezember";
        QTest::newRow("German abbreviation keeps its stop") << "de_DE" << "dd mmm yyyy" << kAfternoon << "14 Dez. 2021";
        // "ddddd" writes the locale's short date; under en_US that is month/day/two-digit year,
        // 12/14/21.
        QTest::newRow("locale's short date") << "en_US" << "ddddd" << kAfternoon << "12/14/21";
        // An am/pm token puts the hours on a 12-hour clock: 15 becomes "03" with hh and "3" with
        // h.
        QTest::newRow("am/pm, 12-hour clock") << "en_GB" << "hh:nn am/pm" << kAfternoon << "03:45 pm";
        QTest::newRow("AM/PM upper") << "en_GB" << "h:nn AM/PM" << kMorning << "6:07 AM";
        QTest::newRow("a/p") << "en_GB" << "hh a/p" << kAfternoon << "03 p";
        QTest::newRow("ampm, the locale's text") << "en_US" << "h ampm" << kAfternoon << "3 PM";
        // Hour 0 shows as 12 am rather than 00, and hour 12 as 12 pm.
        QTest::newRow("midnight is 12") << "en_GB" << "hh am/pm" << QDateTime(QDate(2021, 3, 4), QTime(0, 5)) << "12 am";
        QTest::newRow("noon is 12 pm") << "en_GB" << "hh am/pm" << QDateTime(QDate(2021, 3, 4), QTime(12, 0)) << "12 pm";
        // An "a" that does not begin an am/pm form is plain text, and with no such form the hour
        // stays 15.
        QTest::newRow("a alone is text") << "en_GB" << "a hh" << kAfternoon << "a 15";
        // Quoting: both quote marks, fields inside are text; an open quote runs to the end.
        QTest::newRow("quoted text") << "en_GB" << "yyyy 'at' hh\"h\"" << kAfternoon << "2021 at 15h";
        // Under de_DE an unquoted "/" becomes ".", so quoting is how a pattern keeps the character
        // it writes.
        QTest::newRow("separators quoted are as written") << "de_DE" << "dd'/'mm\":\"yy" << kAfternoon << "14/12:21";
        QTest::newRow("other quote inside") << "en_GB" << "'it\"s' d" << kAfternoon << "it\"s 14";
        QTest::newRow("open quote") << "en_GB" << "d 'mm yy" << kAfternoon << "14 mm yy";
        QTest::newRow("empty quotes") << "en_GB" << "d''d" << kAfternoon << "1414";
        // The quoted am/pm prints as written, yet the hour still goes on the 12-hour clock: 15
        // prints as 03.
        QTest::newRow("am/pm in quotes still sets the clock") << "en_GB" << "hh 'am/pm'" << kAfternoon << "03 am/pm";
        // Non-ASCII letters and a character outside the Basic Multilingual Plane pass through
        // unchanged, which also exercises multi-byte output on the UTF-8 path.
        QTest::newRow("other text as it is") << "en_GB" << "[dd]-#é€😀" << kAfternoon << "[14]-#é€😀";
        // The user's separators stand for "/" and ":".
        QTest::newRow("de_DE separators") << "de_DE" << "dd/mm/yyyy hh:nn" << kAfternoon << "14.12.2021 15:45";
        QTest::newRow("en_US separators") << "en_US" << "mm/dd/yyyy hh:nn" << kAfternoon << "12/14/2021 15:45";
        QTest::newRow("en_GB separators") << "en_GB" << "dd/mm/yyyy hh:nn" << kAfternoon << "14/12/2021 15:45";
        // fi_FI uses "." as both its date separator and its time separator, so "h:nn" prints as
        // 15.45.
        QTest::newRow("fi_FI separators") << "fi_FI" << "d/m/yyyy h:nn" << kAfternoon << "14.12.2021 15.45";
        QTest::newRow("C separators") << "C" << "d/m/yy h:n:s" << kMorning << "5/1/20 6:7:8";
        QTest::newRow("empty pattern") << "en_GB" << "" << kMorning << "";
        // An invalid QDateTime gives empty text; tokens() does not run the UTF-8 path for an
        // invalid value.
        QTest::newRow("invalid value") << "en_GB" << "dd/mm/yyyy" << QDateTime() << "";
    }
    // Compiles each row's pattern under its locale and compares Apply's output. For a valid value,
    // it also compares ApplyUtf8, run on the fields taken from the same value, with the UTF-8
    // bytes of the expected text.
    void tokens()
    {
        QFETCH(QString, locale);
        QFETCH(QString, pattern);
        QFETCH(QDateTime, value);
        QFETCH(QString, expected);
        const DatePattern compiled(pattern, QLocale(locale));
        QCOMPARE(compiled.Apply(value), expected);
        // The UTF-8 path (statements) writes the same text.
        if (value.isValid())
            QCOMPARE(compiled.ApplyUtf8(DateFields::Of(value)), expected.toUtf8());
    }

    // Each row gives a locale with its expected date separator, time separator and short date
    // format, in Qt's format notation.
    void separators_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("shortDate");
        QTest::newRow("de_DE") << "de_DE" << "." << ":" << "dd.MM.yyyy";
        QTest::newRow("en_US") << "en_US" << "/" << ":" << "M/d/yyyy";
        QTest::newRow("en_GB") << "en_GB" << "/" << ":" << "dd/MM/yyyy";
        QTest::newRow("fi_FI, dot for the time") << "fi_FI" << "." << "." << "d.M.yyyy";
        // The C locale's short date format holds no separator, so "/" and ":" are what the helpers
        // are expected to fall back to.
        QTest::newRow("C, no separator in its formats") << "C" << "/" << ":" << "d MMM yyyy";
        // Quoted text is neither a separator nor widened.
        QTest::newRow("bg_BG, quoted text") << "bg_BG" << "." << ":" << "d.MM.yyyy 'г'.";
        // A leading word and its blank are skipped ("AP h.mm"), as are a letter's vowel marks.
        QTest::newRow("as_IN, word before the time") << "as_IN" << "-" << "." << "d-M-yyyy";
        QTest::newRow("brx_IN, marks are part of letters") << "brx_IN" << "-" << ":" << "yyyy-MM-dd";
    }
    // The three static queries take only a QLocale and need no compiled pattern.
    void separators()
    {
        QFETCH(QString, locale);
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(QString, shortDate);
        const QLocale l(locale);
        QCOMPARE(DatePattern::DateSeparator(l), date);
        QCOMPARE(DatePattern::TimeSeparator(l), time);
        QCOMPARE(DatePattern::ShortDateFormat(l), shortDate);
    }

    // Exercises the constructor's optional arguments: an explicit pair of date and time
    // separators, and a month-abbreviation mode.
    void givenSeparatorsAndMonths()
    {
        // Statements keep ":" as written whatever the locale; the error log drops an
        // abbreviation's own full stop.
        const QLocale fi(QStringLiteral("fi_FI"));
        // The given "." and ":" replace fi_FI's own separators, so "/" prints as "." while "hh:nn"
        // keeps its colon.
        QCOMPARE(DatePattern(u"yyyy/mm/dd hh:nn", fi, {QStringLiteral("."), QStringLiteral(":")}).Apply(kAfternoon),
                 QStringLiteral("2021.12.14 15:45"));
        const QLocale de(QStringLiteral("de_DE"));
        // SeparatorsOf(de) gives de_DE's separators, so "/" becomes "."; WithoutFullStop turns
        // "Dez." into "Dez".
        QCOMPARE(DatePattern(u"dd/mmm/yyyy", de, DatePattern::SeparatorsOf(de),
                             DatePattern::MonthAbbreviation::WithoutFullStop)
                     .Apply(kAfternoon),
                 QStringLiteral("14.Dez.2021"));
    }

    // One compiled pattern is applied to two QDateTime values and to hand-filled DateFields; each
    // result depends only on its own value.
    void oneCompiledPatternManyValues()
    {
        // Here "mm" follows "hh:" and so reads minutes, and am/pm puts the hour on a 12-hour
        // clock: 6 stays 06, 15 becomes 03 and 23 becomes 11.
        const DatePattern compiled(u"dd mmm yyyy hh:mm:am/pm", QLocale(QStringLiteral("en_GB")));
        QCOMPARE(compiled.Apply(kMorning), QStringLiteral("05 Jan 2020 06:07:am"));
        QCOMPARE(compiled.Apply(kAfternoon), QStringLiteral("14 Dec 2021 03:45:pm"));
        // Only the fields this pattern reads are set; the pattern writes no seconds.
        DateFields stored;
        stored.year = 1999, stored.month = 7, stored.day = 31, stored.hour = 23, stored.minute = 59;
        QCOMPARE(compiled.ApplyUtf8(stored), QByteArray("31 Jul 1999 11:59:pm"));
        // Years outside four digits are written whole.
        QCOMPARE(DatePattern(u"yyyy yy", QLocale::c()).Apply(QDateTime(QDate(12345, 6, 7), QTime(0, 0))),
                 QStringLiteral("12345 45"));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestDatePattern)
#include "tst_datepattern.moc"
