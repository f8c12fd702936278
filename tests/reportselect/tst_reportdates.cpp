// Dates typed into the report dialog's pickers are the dates meant, under de_DE, en_US and C, and
// keep the time of day the pickers hold; the keys that step and move, Tab from one picker to the
// other and the calendar work as they did.
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "reportqueries/ReportFixture.h"
#include "reports/ReportSelHV_DB.h"
#include "reportselect/TypedDates.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QtTest>
#include <memory>

namespace {

QDateTimeEdit *Picker(const char *name)
{
    return ReportSelectHV->findChild<QDateTimeEdit *>(QLatin1String(name));
}

QDateTimeEdit *From()
{
    return Picker("FromDateTimePicker");
}

QDateTimeEdit *To()
{
    return Picker("ToDateTimePicker");
}

QDateTime AtTodaysTime(const QDate &day)
{
    return QDateTime(day, TypedDates::Today.time());
}

} // namespace

class TestReportDates : public QObject {
    Q_OBJECT
    std::unique_ptr<ScriptedResponder> m_dialogs;
    std::unique_ptr<ReportFixture::Setup> m_setup;

    // What the main window's "&Print" does, under a locale: both pickers on now, the dialog shown;
    // the From picker has the keyboard.
    void Open(const QString &locale)
    {
        TypedDates::UseLocale(locale);
        ReportSelectHV = new TReportSelectHV();
        ReportSelectHV->SetReportOutput(m_setup->Output());
        ReportSelectHV->SetDateRange(Clock::Now(), Clock::Now());
        ReportSelectHV->open();
        QVERIFY(QTest::qWaitForWindowActive(ReportSelectHV));
        QTRY_COMPARE(QApplication::focusWidget(), From());
    }

private slots:
    void init()
    {
        Clock::Fix(TypedDates::Today);
        m_dialogs = std::make_unique<ScriptedResponder>();
        m_setup = std::make_unique<ReportFixture::Setup>();
    }
    void cleanup()
    {
        delete ReportSelectHV;
        ReportSelectHV = nullptr;
        m_setup.reset();
        m_dialogs.reset();
        Clock::Release();
        TypedDates::UseSystemLocale();
    }

    // From typed, Tab, To typed: what "Print" reads is the dates meant at the pickers' time of day.
    void typedDatesAreTheDatesMeant_data() { TypedDates::AddRanges(); }
    void typedDatesAreTheDatesMeant()
    {
        QFETCH(QString, locale);
        QFETCH(QString, fromKeys);
        QFETCH(QString, toKeys);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        Open(locale);

        TypedDates::Press(fromKeys + QStringLiteral("{Tab}"));
        QCOMPARE(QApplication::focusWidget(), To());
        TypedDates::Press(toKeys + QStringLiteral("{Tab}"));

        QCOMPARE(ReportSelectHV->CurrentChoice().From, AtTodaysTime(from));
        QCOMPARE(ReportSelectHV->CurrentChoice().To, AtTodaysTime(to));
        QCOMPARE(From()->text(), QLocale().toString(from, From()->displayFormat()));
        QCOMPARE(To()->text(), QLocale().toString(to, To()->displayFormat()));
        QVERIFY(m_dialogs->Records().isEmpty());
    }

    // Up and Down step the part they are on, Tab and Backtab go from part to part, also between
    // typed parts, and typing takes over the part that is selected.
    void keysThatStepAndMove_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QDate>("from");
        QTest::newRow("en_US Up on the month") << "en_US" << "{Up}" << QDate(2025, 5, 15);
        QTest::newRow("en_US Down on the day") << "en_US" << "{Tab}{Down}" << QDate(2025, 4, 14);
        QTest::newRow("en_US the year by Tab") << "en_US" << "{Tab}{Tab}2026" << QDate(2026, 4, 15);
        QTest::newRow("en_US Up after a typed date") << "en_US" << "12/31/2025{Up}" << QDate(2026, 12, 31);
        QTest::newRow("en_US Down on the part typing moved to") << "en_US" << "12{Down}" << QDate(2025, 12, 14);
        QTest::newRow("en_US Tab from a part begun") << "en_US" << "1{Tab}9/2025" << QDate(2025, 1, 9);
        QTest::newRow("de_DE Up on the day") << "de_DE" << "{Up}" << QDate(2025, 4, 16);
        QTest::newRow("de_DE back to the day") << "de_DE" << "1{Tab}12{Backtab}{Backtab}5" << QDate(2025, 12, 5);
        QTest::newRow("C Up on the month") << "C" << "{Tab}{Up}" << QDate(2025, 5, 15);
        QTest::newRow("C month by its name") << "C" << "{Tab}dec{Return}" << QDate(2025, 12, 15);
    }
    void keysThatStepAndMove()
    {
        QFETCH(QString, locale);
        QFETCH(QString, keys);
        QFETCH(QDate, from);
        Open(locale);

        TypedDates::Press(keys);

        QCOMPARE(ReportSelectHV->CurrentChoice().From, AtTodaysTime(from));
        QCOMPARE(To()->dateTime(), TypedDates::Today);
    }

    // Tab goes through the From picker's parts and then on to the To picker; Backtab comes back.
    void tabFromPickerToPicker()
    {
        Open(QStringLiteral("en_US"));
        TypedDates::Press(QStringLiteral("{Tab}{Tab}"));
        QCOMPARE(QApplication::focusWidget(), From());
        TypedDates::Press(QStringLiteral("{Tab}"));
        QCOMPARE(QApplication::focusWidget(), To());
        TypedDates::Press(QStringLiteral("{Backtab}"));
        QCOMPARE(QApplication::focusWidget(), From());
    }

    // A click puts the cursor in a part of a picker; typing fills that part, as after Tab.
    void clickIntoAPartThenType()
    {
        Open(QStringLiteral("en_US"));
        auto *toText = To()->findChild<QLineEdit *>();
        QTest::mouseClick(toText, Qt::LeftButton, {}, QPoint(3, toText->height() / 2));
        QCOMPARE(QApplication::focusWidget(), To());
        TypedDates::Press(QStringLiteral("12/31/2025"));
        QCOMPARE(ReportSelectHV->CurrentChoice().To, AtTodaysTime(QDate(2025, 12, 31)));

        // Right of the text: the year.
        auto *fromText = From()->findChild<QLineEdit *>();
        QTest::mouseClick(fromText, Qt::LeftButton, {}, QPoint(fromText->width() - 3, fromText->height() / 2));
        TypedDates::Press(QStringLiteral("2030"));
        QCOMPARE(ReportSelectHV->CurrentChoice().From, AtTodaysTime(QDate(2030, 4, 15)));
    }

    // The calendar drops down from the picker's arrow and takes the day chosen by its keys; a part
    // selected afterwards takes typing as before.
    void calendarPicksADay()
    {
        Open(QStringLiteral("de_DE"));
        QStyleOptionComboBox arrow;
        arrow.initFrom(From());
        arrow.editable = true;
        const QRect button = From()->style()->subControlRect(QStyle::CC_ComboBox, &arrow, QStyle::SC_ComboBoxArrow, From());
        QTest::mouseClick(From(), Qt::LeftButton, {}, button.center());
        QTRY_VERIFY(QApplication::activePopupWidget());
        QVERIFY(QApplication::activePopupWidget()->findChild<QCalendarWidget *>());

        TypedDates::Press(QStringLiteral("{Down}{Return}"));

        QTRY_VERIFY(!QApplication::activePopupWidget());
        QCOMPARE(ReportSelectHV->CurrentChoice().From, AtTodaysTime(QDate(2025, 4, 22)));
        for (int part = 0; part < 3 && QApplication::focusWidget() == From(); ++part)
            TypedDates::Press(QStringLiteral("{Tab}"));
        QCOMPARE(QApplication::focusWidget(), To());
        TypedDates::Press(QStringLiteral("{Backtab}2026"));
        QCOMPARE(ReportSelectHV->CurrentChoice().From, AtTodaysTime(QDate(2026, 4, 22)));
    }
};

QTEST_MAIN(TestReportDates)
#include "tst_reportdates.moc"
