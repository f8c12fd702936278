// Display formats of report memos: date-time patterns and number patterns as templates use them.
#include "reports/engine/ReportFormat.h"

#include <QtTest>

// Each data row gives a pattern, the moment to format, and the exact text expected back.
class TestReportFormat : public QObject {
    Q_OBJECT
private slots:
    void dateTime_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("expected");
        // The three moments cover a morning hour with seconds and milliseconds, an afternoon hour
        // past 12, and hour 0. The am/pm rows can then check that hour 15 prints as 03 with pm and
        // that hour 0 prints as 12 with am.
        const QDateTime morning(QDate(2020, 1, 5), QTime(6, 7, 8, 9));
        const QDateTime afternoon(QDate(2021, 11, 23), QTime(15, 45, 30));
        const QDateTime midnight(QDate(2021, 3, 4), QTime(0, 5));
        QTest::newRow("report pattern am") << "dd mmm yyyy hh:mm:am/pm" << morning << "05 Jan 2020 06:07:am";
        QTest::newRow("report pattern pm") << "dd mmm yyyy hh:mm:am/pm" << afternoon << "23 Nov 2021 03:45:pm";
        QTest::newRow("midnight is 12 am") << "dd mmm yyyy hh:mm:am/pm" << midnight << "04 Mar 2021 12:05:am";
        QTest::newRow("upper AM/PM") << "h:nn AM/PM" << afternoon << "3:45 PM";
        QTest::newRow("a/p") << "hh:nn a/p" << morning << "06:07 a";
        QTest::newRow("24 hour") << "hh:nn:ss" << afternoon << "15:45:30";
        QTest::newRow("short forms") << "d/m/yy h:n:s" << morning << "5/1/20 6:7:8";
        // mm is read as minutes when it follows an hour field and as the month otherwise: here h
        // is 15 and mm is 45, while the next row, with no hour, gives the month 11.
        QTest::newRow("month after hour is minutes") << "h mm" << afternoon << "15 45";
        QTest::newRow("mm without hour is month") << "mm/yyyy" << afternoon << "11/2021";
        QTest::newRow("long names") << "dddd d mmmm" << afternoon << "Tuesday 23 November";
        QTest::newRow("short day name") << "ddd" << morning << "Sun";
        // Text in single or double quotes is copied as it stands, not read as fields, so 'at'
        // stays a word and the quoted h is not an hour.
        QTest::newRow("quoted literal") << "yyyy 'at' hh\"h\"" << afternoon << "2021 at 15h";
        QTest::newRow("milliseconds") << "ss.zzz" << morning << "08.009";
        // Literal text of any length is copied in one pass (a run count at every character made
        // this take minutes).
        QTest::newRow("long literal pattern") << QString(200000, u'x') << morning << QString(200000, u'x');
    }
    void dateTime()
    {
        QFETCH(QString, pattern);
        QFETCH(QDateTime, value);
        QFETCH(QString, expected);
        // The C locale fixes month and day names to English and the thousands separator to a
        // comma, so the expected strings do not depend on the machine running the test.
        QCOMPARE(Report::Format::FormatDateTime(value, pattern, QLocale::c()), expected);
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        // Patterns follow printf style, with width and precision before f and text around the
        // conversion kept; 12.345 at two decimals gives 12.35.
        QTest::newRow("weight with suffix") << "%2.2ft" << 12.345 << "12.35t";
        QTest::newRow("width pads left") << "%8.2f" << 1.5 << "    1.50";
        // A minus flag pads on the right: 1.2 is three characters, so three spaces fill the width
        // of 6 before the bar.
        QTest::newRow("left justified") << "%-6.1f|" << 1.24 << "1.2   |";
        QTest::newRow("width never cuts") << "%2.2ft" << 1234.5 << "1234.50t";
        QTest::newRow("negative") << "%2.2ft" << -3.0 << "-3.00t";
        QTest::newRow("prefix kept") << "Total %0.1f kg" << 7.26 << "Total 7.3 kg";
        QTest::newRow("integer") << "%d buckets" << 7.0 << "7 buckets";
        // For d the precision is a minimum digit count, so 7 at precision 3 becomes 007.
        QTest::newRow("integer min digits") << "%.3d" << 7.0 << "007";
        QTest::newRow("thousands") << "%.2n" << 1234567.891 << "1,234,567.89";
        // Unlike C printf, an f with no precision gives two decimals, not six.
        QTest::newRow("no precision is two") << "%f" << 2.0 << "2.00";
        QTest::newRow("no conversion") << "plain" << 2.0 << "plain";
        // Out of range: a width or precision past the bound is the bound; a whole number past 64 bits
        // keeps its digits.
        QTest::newRow("width past int") << "%2147483647d" << 7.0 << QString(254, u' ') + u'7';
        QTest::newRow("width past the digits of an int") << "%99999999999d|" << 7.0 << QString(254, u' ') + QStringLiteral("7|");
        QTest::newRow("precision past int") << "%.999999999f" << 1.5 << QStringLiteral("1.5") + QString(254, u'0');
        QTest::newRow("digits of %d past the bound") << "%.300d" << 7.0 << QString(254, u'0') + u'7';
        QTest::newRow("%d of 1e19") << "%d" << 1e19 << "10000000000000000000";
        QTest::newRow("%d of -1e19") << "%d" << -1e19 << "-10000000000000000000";
        // 2^63 is one past the largest signed 64-bit value, so this row checks the exact edge.
        QTest::newRow("%d of 2^63") << "%d" << 9223372036854775808.0 << "9223372036854775808";
        // %d rounds halves away from zero, and a result of zero prints with no minus sign: -0.4
        // gives 0 while -2.5 gives -3.
        QTest::newRow("%d of -0.4") << "%d" << -0.4 << "0";
        QTest::newRow("%d of -2.5 rounds away from zero") << "%d" << -2.5 << "-3";
    }
    void numbers()
    {
        QFETCH(QString, pattern);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(Report::Format::FormatFloat(pattern, value, QLocale::c()), expected);
    }

    void boundedPatterns_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        // BoundedFloatPattern rewrites only width or precision numbers above 255. Flags, leading
        // zeros and the text around the conversion stay as written.
        QTest::newRow("within") << "%8.2ft" << "%8.2ft";
        QTest::newRow("leading zeros kept") << "%008.02f" << "%008.02f";
        QTest::newRow("at the bound") << "%255.255f" << "%255.255f";
        QTest::newRow("width") << "%2147483647d" << "%255d";
        QTest::newRow("precision") << "x %-3.999999999f y" << "x %-3.255f y";
        QTest::newRow("both, past an int") << "%99999999999.99999999999n" << "%255.255n";
        // A number with no conversion letter after it is not treated as a width, so it is left
        // untouched.
        QTest::newRow("no conversion") << "%2147483647" << "%2147483647";
    }
    void boundedPatterns()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        QCOMPARE(Report::Format::BoundedFloatPattern(pattern), expected);
    }

    void values_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        const int dt = int(Report::Format::Kind::DateTime);
        const int num = int(Report::Format::Kind::Numeric);
        // A null value gives an empty string under a date format.
        QTest::newRow("null shows nothing") << dt << "dd mmm yyyy" << QVariant() << "";
        // Date text in yyyy-MM-dd hh:mm:ss form is parsed and then formatted, while text that
        // parses as neither a date nor a number is returned as given.
        QTest::newRow("stored date text") << dt << "dd mmm yyyy hh:mm:am/pm" << QVariant("2020-01-05 13:07:00") << "05 Jan 2020 01:07:pm";
        // A number under a date format is an OLE date, whole days plus a fraction of a day. The .5
        // is noon, so 43835.5 lands on 5 Jan 2020 at 12:00.
        QTest::newRow("OLE date number") << dt << "dd mmm yyyy hh:nn" << QVariant(43835.5) << "05 Jan 2020 12:00";
        QTest::newRow("text under date format") << dt << "dd mmm yyyy" << QVariant("n/a") << "n/a";
        QTest::newRow("number from text") << num << "%2.2ft" << QVariant("12.5") << "12.50t";
        QTest::newRow("text under number format") << num << "%2.2ft" << QVariant("GRAVEL") << "GRAVEL";
        // The boolean pattern holds two comma-separated words; true gives the second one.
        QTest::newRow("boolean words") << int(Report::Format::Kind::Boolean) << "No,Yes" << QVariant(true) << "Yes";
        // Under the Text kind the pattern is empty, and a whole double prints with no fraction.
        QTest::newRow("plain whole double") << int(Report::Format::Kind::Text) << "" << QVariant(3.0) << "3";
        // Numbers past the OLE day range are printed as plain numbers, and NaN prints as nan; the
        // last-day and first-day rows check the ends of that range. Text holding such a number
        // comes back as the text itself, so "1e300" is not reformatted.
        QTest::newRow("date of 1e300") << dt << "dd/mm/yyyy" << QVariant(1e300) << "1e+300";
        QTest::newRow("date of -1e300") << dt << "dd/mm/yyyy" << QVariant(-1e300) << "-1e+300";
        QTest::newRow("date of NaN") << dt << "dd/mm/yyyy" << QVariant(qQNaN()) << "nan";
        QTest::newRow("date of text 1e300") << dt << "dd/mm/yyyy" << QVariant("1e300") << "1e300";
        QTest::newRow("last OLE day") << dt << "dd/mm/yyyy" << QVariant(2958465.5) << "31/12/9999";
        QTest::newRow("first OLE day") << dt << "dd/mm/yyyy" << QVariant(-657434.0) << "01/01/0100";
        // A date-time under Text prints as the date, a space, and the 24-hour time with seconds.
        QTest::newRow("plain date-time") << int(Report::Format::Kind::Text) << "" << QVariant(QDateTime(QDate(2020, 1, 5), QTime(6, 0))) << "2020-01-05 06:00:00";
    }
    void values()
    {
        QFETCH(int, kind);
        QFETCH(QString, pattern);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        QCOMPARE(Report::Format::FormatValue(Report::Format::Kind(kind), pattern, value, QLocale::c()), expected);
    }
};

QTEST_GUILESS_MAIN(TestReportFormat)
#include "tst_reportformat.moc"
