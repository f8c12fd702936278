#pragma once
// Date ranges as an operator types them under three locales, with the dates meant, for the tests
// that type them into the report dialog's and the record-clearing dialog's pickers. The pickers
// start on today, the 15th of April 2025: a month of 30 days in a year without a 29 February.
#include <QApplication>
#include <QDate>
#include <QLocale>
#include <QtTest>

namespace TypedDates {

inline const QDateTime Today(QDate(2025, 4, 15), QTime(14, 20, 5));

// Columns: the locale, From and To as typed, and the dates meant.
inline void AddRanges()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("fromKeys");
    QTest::addColumn<QString>("toKeys");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::newRow("en_US, no leading zeros") << "en_US" << "1/1/2025" << "12/31/2025" << QDate(2025, 1, 1) << QDate(2025, 12, 31);
    QTest::newRow("en_US, leading zeros") << "en_US" << "01/01/2025" << "06/30/2025" << QDate(2025, 1, 1) << QDate(2025, 6, 30);
    QTest::newRow("en_US, digits only") << "en_US" << "07152025" << "12312025" << QDate(2025, 7, 15) << QDate(2025, 12, 31);
    QTest::newRow("en_US, 29 February") << "en_US" << "2/29/2024" << "3/5/2025" << QDate(2024, 2, 29) << QDate(2025, 3, 5);
    QTest::newRow("de_DE, leading zeros") << "de_DE" << "15.07.2025" << "31.12.2025" << QDate(2025, 7, 15) << QDate(2025, 12, 31);
    QTest::newRow("de_DE, no leading zeros") << "de_DE" << "5.7.2025" << "9.9.2025" << QDate(2025, 7, 5) << QDate(2025, 9, 9);
    QTest::newRow("de_DE, digits only") << "de_DE" << "01012025" << "31122025" << QDate(2025, 1, 1) << QDate(2025, 12, 31);
    QTest::newRow("de_DE, 29 February") << "de_DE" << "29.02.2024" << "1.3.2024" << QDate(2024, 2, 29) << QDate(2024, 3, 1);
    QTest::newRow("C, month names") << "C" << "15 Jul 2025" << "31 Dec 2025" << QDate(2025, 7, 15) << QDate(2025, 12, 31);
    QTest::newRow("C, small letters") << "C" << "5 jul 2025" << "9 sep 2025" << QDate(2025, 7, 5) << QDate(2025, 9, 9);
    QTest::newRow("C, no blanks") << "C" << "01Jan2025" << "30Jun2025" << QDate(2025, 1, 1) << QDate(2025, 6, 30);
    QTest::newRow("C, 29 February") << "C" << "29 Feb 2024" << "1 Mar 2024" << QDate(2024, 2, 29) << QDate(2024, 3, 1);
}

// The pickers take the default locale, which is the system's unless a program sets another; set
// before the dialogs are made.
inline void UseLocale(const QString &name)
{
    QLocale::setDefault(QLocale(name));
}

inline void UseSystemLocale()
{
    QLocale::setDefault(QLocale::system());
}

// Keys to the widget that has the keyboard focus, one at a time as a keyboard sends them; a name
// in braces is that key: {Tab}, {Backtab}, {Up}, {Down}, {Return}.
inline void Press(const QString &keys)
{
    static const QMap<QString, Qt::Key> named{{"Tab", Qt::Key_Tab},   {"Backtab", Qt::Key_Backtab},
                                              {"Up", Qt::Key_Up},     {"Down", Qt::Key_Down},
                                              {"Return", Qt::Key_Return}};
    for (qsizetype i = 0; i < keys.size(); ++i) {
        QWidget *target = QApplication::focusWidget();
        QVERIFY2(target, "no widget has the keyboard focus");
        if (keys[i] == u'{') {
            const qsizetype end = keys.indexOf(u'}', i);
            const QString name = keys.mid(i + 1, end - i - 1);
            QVERIFY2(named.contains(name), qPrintable(name));
            QTest::keyClick(target, named.value(name), name == u"Backtab" ? Qt::ShiftModifier : Qt::NoModifier);
            i = end;
        } else {
            QTest::keyClicks(target, QString(keys[i]));
        }
    }
}

} // namespace TypedDates
