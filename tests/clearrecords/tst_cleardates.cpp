// Dates typed into the record-clearing dialog's pickers are the dates meant, under de_DE, en_US
// and C, and Delete removes the batches of exactly that range.
#include "clearrecords/ProgramWindows.h"
#include "mainwindow/MainFormStartup.h"
#include "mainwindow/MainWindowTestSupport.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "reportselect/TypedDates.h"
#include "support/DatabaseFixture.h"

#include <QDateEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <memory>

using DataAccess::Query;

namespace {

// One batch at noon on each of these days, all of download 1; a second download has none.
const QList<QDate> kBatchDays{QDate(2024, 2, 28), QDate(2024, 2, 29), QDate(2024, 3, 1),  QDate(2024, 3, 2),
                              QDate(2024, 12, 31), QDate(2025, 1, 1), QDate(2025, 3, 5),  QDate(2025, 3, 6),
                              QDate(2025, 6, 30), QDate(2025, 7, 1),  QDate(2025, 7, 5),  QDate(2025, 7, 15),
                              QDate(2025, 9, 9),  QDate(2025, 9, 10), QDate(2025, 12, 31), QDate(2026, 1, 1),
                              QDate(2027, 6, 1)};

// Builds two statements: two downloads, then one EventTable row per kBatchDays entry, all on
// download 1 with TruckID 'T'. For example, 2024-02-29 becomes (1, '2024-02-29 12:00:00', 'T').
QStringList Rows()
{
    QStringList batches;
    for (const QDate &day : kBatchDays)
        batches << QStringLiteral("(1, '%1 12:00:00', 'T')").arg(day.toString(Qt::ISODate));
    return {"INSERT INTO DownloadReqTable (DownLoad, DovraID, DateTime) VALUES (1, '1000', '2025-04-01 08:00:00'), "
            "(2, '1001', '2025-04-02 08:00:00')",
            QStringLiteral("INSERT INTO EventTable (DownLoad, DateTime, TruckID) VALUES ") + batches.join(u", ")};
}

// The days of the batches left, in order.
QList<QDate> BatchDaysLeft()
{
    // Reads through the program's own connection, so ProgramWindowsUp must run first. Ordering by
    // DateTime keeps the result comparable with kBatchDays, which is listed in ascending order.
    Query query(dmDataBase->L3ADOConnection);
    query.SQL().Add(QStringLiteral("select DateTime from EventTable order by DateTime"));
    query.Open();
    QList<QDate> days;
    for (query.First(); !query.Eof(); query.Next())
        days << query.Fields(0)->AsDateTime().date();
    return days;
}

template <typename T>
T *Part(const char *name)
{
    // Finds a widget of the dialog by its object name; this needs ClearRecrds to exist.
    return ClearRecrds->findChild<T *>(QLatin1String(name));
}

} // namespace

class TestClearDates : public QObject {
    Q_OBJECT
    std::unique_ptr<ScriptedResponder> m_dialogs;

private slots:
    void initTestCase()
    {
        Info->RegPath = QLatin1String(ProgramRegPath);
        UseMountTable(QString());
    }
    // Tears down in this order even after a failed check, so the next data row starts with no
    // windows, no scripted dialogs, the real clock and the system locale.
    void cleanup()
    {
        ProgramWindowsDown();
        m_dialogs.reset();
        Clock::Release();
        TypedDates::UseSystemLocale();
    }

    // "Clear Old Records" opens the dialog on today with From taking the keys: From typed, Tab,
    // To typed, Delete, Close.
    void deletesTheRangeTyped_data() { TypedDates::AddRanges(); }
    void deletesTheRangeTyped()
    {
        QFETCH(QString, locale);
        QFETCH(QString, fromKeys);
        QFETCH(QString, toKeys);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        TypedDates::UseLocale(locale);
        const QString file = DatabaseFixture::MakeProgramDatabase();
        for (const QString &sql : Rows())
            DatabaseFixture::Exec(file, sql);
        m_dialogs = std::make_unique<ScriptedResponder>();
        // The clock is fixed so that the dialog opens on the same known day that the typed keys
        // are written against.
        Clock::Fix(TypedDates::Today);
        ProgramWindowsUp(file);
        QCOMPARE(BatchDaysLeft(), kBatchDays);
        QDate typedFrom, typedTo;
        // The zero-delay timer runs once the dialog is showing. The checks after ShowForToday rely
        // on it returning only after the dialog closes.
        QTimer::singleShot(0, ClearRecrds, [&] {
            // The dialog is closed even if a check inside the lambda fails and returns early;
            // otherwise ShowForToday would not return.
            const auto closeAnyway = qScopeGuard([] { ClearRecrds->close(); });
            auto *fromPicker = Part<QDateEdit>("FromDateTimePicker");
            auto *toPicker = Part<QDateEdit>("ToDateTimePicker");
            // This waits until focus actually reaches the From picker before any key is sent.
            QTRY_COMPARE(QApplication::focusWidget(), fromPicker);
            TypedDates::Press(fromKeys + QStringLiteral("{Tab}"));
            QCOMPARE(QApplication::focusWidget(), toPicker);
            TypedDates::Press(toKeys);
            // The dates are read before Delete, so the check is on what the keys produced.
            typedFrom = fromPicker->date();
            typedTo = toPicker->date();
            QTest::mouseClick(Part<QPushButton>("DeleteRecordsGB"), Qt::LeftButton);
            QTest::mouseClick(Part<QPushButton>("CloseDeleteRecsGB"), Qt::LeftButton);
        });

        ClearRecrds->ShowForToday();

        QVERIFY(!ClearRecrds->isVisible());
        QCOMPARE(typedFrom, from);
        QCOMPARE(typedTo, to);
        QList<QDate> left = kBatchDays;
        // Both ends are inclusive. For example, a range of 2025-03-05 to 2025-03-06 would remove
        // those two days and leave 15 of the 17.
        left.removeIf([&](const QDate &day) { return day >= from && day <= to; });
        QCOMPARE(BatchDaysLeft(), left);
    }
};

// QTEST_MAIN creates the widget application that the pickers, focus and mouse clicks need.
QTEST_MAIN(TestClearDates)
#include "tst_cleardates.moc"
