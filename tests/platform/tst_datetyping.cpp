// How typed characters fill a date's fields: separators written after a field that ended by itself,
// numbers with and without leading zeros, month names, a day that the month shown cannot hold, the
// text and cursor shown while typing, and the formats that typing leaves to Qt.
#include "platform/DateTyping.h"

#include <QtTest>

namespace {

// A date shown in a 30-day month of a year that is no leap year.
const QDate kShown(2025, 4, 15);

QDate Typed(const QString &format, const QString &locale, const QString &keys, int field = 0)
{
    DateTyping typing(format, QLocale(locale));
    typing.Start(field, kShown);
    for (const QChar c : keys)
        typing.Type(c);
    return typing.Date();
}

} // namespace

class TestDateTyping : public QObject {
    Q_OBJECT
private slots:
    void typedDates_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QDate>("date");
        // A separator after a field that was full is the one the operator writes, not a skip.
        QTest::newRow("en_US full month and day") << "en_US" << "M/d/yyyy" << "12/31/2025" << QDate(2025, 12, 31);
        QTest::newRow("en_US without leading zeros") << "en_US" << "M/d/yyyy" << "1/1/2025" << QDate(2025, 1, 1);
        QTest::newRow("en_US leading zeros") << "en_US" << "M/d/yyyy" << "01/01/2025" << QDate(2025, 1, 1);
        QTest::newRow("en_US one digit that fills") << "en_US" << "M/d/yyyy" << "3/5/2025" << QDate(2025, 3, 5);
        QTest::newRow("en_US digits only") << "en_US" << "M/d/yyyy" << "12312025" << QDate(2025, 12, 31);
        QTest::newRow("de_DE") << "de_DE" << "dd.MM.yyyy" << "15.07.2025" << QDate(2025, 7, 15);
        QTest::newRow("de_DE without leading zeros") << "de_DE" << "dd.MM.yyyy" << "5.7.2025" << QDate(2025, 7, 5);
        QTest::newRow("de_DE digits only") << "de_DE" << "dd.MM.yyyy" << "15072025" << QDate(2025, 7, 15);
        QTest::newRow("C month name") << "C" << "d MMM yyyy" << "15 Jul 2025" << QDate(2025, 7, 15);
        QTest::newRow("C name in small letters") << "C" << "d MMM yyyy" << "5 jul 2025" << QDate(2025, 7, 5);
        QTest::newRow("C name in capitals, no blanks") << "C" << "d MMM yyyy" << "15JAN2025" << QDate(2025, 1, 15);
        QTest::newRow("sk_SK two-character separator") << "sk_SK" << "d. M. yyyy" << "5. 7. 2025" << QDate(2025, 7, 5);
        QTest::newRow("sk_SK its blank left out") << "sk_SK" << "d. M. yyyy" << "5.7.2025" << QDate(2025, 7, 5);
        QTest::newRow("hu_HU year first") << "hu_HU" << "yyyy. MM. dd." << "2025. 7. 31." << QDate(2025, 7, 31);
        QTest::newRow("typed blank for a no-break space")
            << "C" << QStringLiteral("d\u00a0MMM yyyy") << "5 may 2025" << QDate(2025, 5, 5);
        // The day is the one typed, whatever month was shown before the month is typed.
        QTest::newRow("day 31 before its month") << "de_DE" << "dd.MM.yyyy" << "31.12.2025" << QDate(2025, 12, 31);
        QTest::newRow("29 February before its year") << "en_US" << "M/d/yyyy" << "2/29/2024" << QDate(2024, 2, 29);
        QTest::newRow("31 Dec by name") << "C" << "d MMM yyyy" << "31 Dec 2025" << QDate(2025, 12, 31);
        // What no field can hold is dropped; the rest goes on.
        QTest::newRow("month 13: the 3 is dropped") << "en_US" << "M/d/yyyy" << "13/2/2025" << QDate(2025, 1, 2);
        QTest::newRow("day 32: the 2 is dropped") << "de_DE" << "dd.MM.yyyy" << "32.1.2025" << QDate(2025, 1, 3);
        QTest::newRow("letters in numbers dropped") << "de_DE" << "dd.MM.yyyy" << "1x.2.2025" << QDate(2025, 2, 1);
        QTest::newRow("a fifth year digit dropped") << "en_US" << "M/d/yyyy" << "1/2/20259" << QDate(2025, 1, 2);
        QTest::newRow("another locale's separator dropped") << "de_DE" << "dd.MM.yyyy" << "15-07-2025" << QDate(2025, 7, 15);
    }
    void typedDates()
    {
        QFETCH(QString, locale);
        QFETCH(QString, format);
        QFETCH(QString, keys);
        QFETCH(QDate, date);
        QCOMPARE(Typed(format, locale, keys), date);
    }

    // Typing over a later field keeps the fields before it.
    void typingFromALaterField()
    {
        QCOMPARE(Typed(QStringLiteral("M/d/yyyy"), QStringLiteral("en_US"), QStringLiteral("2030"), 2), QDate(2030, 4, 15));
        QCOMPARE(Typed(QStringLiteral("M/d/yyyy"), QStringLiteral("en_US"), QStringLiteral("9/2030"), 1), QDate(2030, 4, 9));
    }

    // What the picker shows while typing: the field being typed as typed, the others formatted;
    // a day past the month's end stays as typed in the text while the date waits on the month.
    void textAndCursorWhileTyping_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("cursorStart");
        QTest::addColumn<int>("cursorLength");
        QTest::addColumn<QDate>("date");
        QTest::newRow("nothing typed") << "" << "15.04.2025" << 0 << 0 << 2 << kShown;
        QTest::newRow("a day begun") << "3" << "3.04.2025" << 0 << 1 << 0 << QDate(2025, 4, 3);
        QTest::newRow("a day past April's end") << "31" << "31.04.2025" << 1 << 3 << 2 << QDate(2025, 4, 30);
        QTest::newRow("separator passed over") << "31." << "31.04.2025" << 1 << 3 << 2 << QDate(2025, 4, 30);
        QTest::newRow("month begun") << "31.1" << "31.1.2025" << 1 << 4 << 0 << QDate(2025, 1, 31);
        QTest::newRow("a lone zero") << "0" << "0.04.2025" << 0 << 1 << 0 << QDate();
        QTest::newRow("one digit that fills") << "5" << "05.04.2025" << 1 << 3 << 2 << QDate(2025, 4, 5);
        QTest::newRow("year begun") << "5.7.20" << "05.07.20" << 2 << 8 << 0 << QDate(20, 7, 5);
        QTest::newRow("all typed") << "5.7.2025" << "05.07.2025" << 2 << 10 << 0 << QDate(2025, 7, 5);
    }
    void textAndCursorWhileTyping()
    {
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(int, field);
        QFETCH(int, cursorStart);
        QFETCH(int, cursorLength);
        QFETCH(QDate, date);
        DateTyping typing(u"dd.MM.yyyy", QLocale(QStringLiteral("de_DE")));
        typing.Start(0, kShown);
        for (const QChar c : keys)
            QVERIFY(typing.Type(c));
        QCOMPARE(typing.Text(), text);
        QCOMPARE(typing.Field(), field);
        QCOMPARE(typing.Cursor().start, cursorStart);
        QCOMPARE(typing.Cursor().length, cursorLength);
        QCOMPARE(typing.Date(), date);
    }

    void nameBegunForSeveralMonths()
    {
        DateTyping typing(u"d MMM yyyy", QLocale::c());
        typing.Start(1, kShown);
        QVERIFY(typing.Type(u'J'));
        QVERIFY(typing.Type(u'u'));
        QCOMPARE(typing.Text(), QStringLiteral("15 Ju 2025"));
        QVERIFY(!typing.Date().isValid());
        QVERIFY(!typing.Type(u' '));   // a name begun does not end the field
        QVERIFY(typing.Type(u'n'));
        QCOMPARE(typing.Field(), 2);
        QCOMPARE(typing.Date(), QDate(2025, 6, 15));
    }

    // The fields that typing covers, read as Qt reads a display format; any other field leaves
    // the picker to Qt.
    void formats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("supported");
        QTest::addColumn<int>("fields");
        QTest::newRow("short date") << "M/d/yyyy" << "en_US" << true << 3;
        QTest::newRow("quoted text and a lone y") << "d.MM.yyyy 'г'. 'dMy' y" << "bg_BG" << true << 3;
        QTest::newRow("long month name") << "d MMMM yyyy" << "C" << true << 3;
        QTest::newRow("two-digit year") << "M/d/yy" << "en_US" << false << 3;
        QTest::newRow("weekday") << "ddd d MMM yyyy" << "C" << false << 4;
        QTest::newRow("time of day") << "dd.MM.yyyy HH:mm" << "de_DE" << false << 5;
        QTest::newRow("other digits") << "d/M/yyyy" << "ar_EG" << false << 3;
        QTest::newRow("no field") << "'date'" << "C" << false << 0;
    }
    void formats()
    {
        QFETCH(QString, format);
        QFETCH(QString, locale);
        QFETCH(bool, supported);
        QFETCH(int, fields);
        const DateTyping typing(format, QLocale(locale));
        QCOMPARE(typing.Supported(), supported);
        QCOMPARE(typing.FieldCount(), fields);
    }

    void quotedTextStaysInTheText()
    {
        DateTyping typing(u"d.MM.yyyy 'г'.", QLocale(QStringLiteral("bg_BG")));
        typing.Start(0, kShown);
        QCOMPARE(typing.Text(), QStringLiteral("15.04.2025 г."));
        QCOMPARE(typing.FieldSpan(2).start, 6);
    }
};

QTEST_GUILESS_MAIN(TestDateTyping)
#include "tst_datetyping.moc"
