// Record clearing: batch rows deleted by the day they started, then the downloads left without
// batches; the messages, the failures of either delete (each leaving every row), the reopened
// tables and batch count, the counts past 16 bits, the busy cursor, the modal show on today and
// the older DeleteRecords.
#include "clearrecords/ProgramWindows.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/MainFormStartup.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Volumes.h"
#include "reports/ClearRecords.h"
#include "reports/ReportSelHV_DB.h"
#include "store/L3Data.h"
#include "store/L3Registry.h"
#include "support/DatabaseFixture.h"

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <sqlite3.h>

using DataAccess::DataSet;
using DataAccess::Query;

namespace {

// Downloads 1 to 3 hold the batches of January, February and March 2024; download 4 is an import
// that never stored a batch. Each batch is named by its TruckID. Batch e started on 29 February
// and ended on 1 March; batch h, of download 3, likewise.
const QStringList kRows = {
    "INSERT INTO DownloadReqTable (DownLoad, DovraID, DateTime) VALUES "
    "(1, '1000', '2024-01-31 17:00:00'), (2, '1001', '2024-02-29 17:00:00'), "
    "(3, '1002', '2024-03-31 17:00:00'), (4, '1003', '2023-12-01 17:00:00')",
    "INSERT INTO EventTable (DownLoad, DateTime, EndDateTime, TruckID) VALUES "
    "(1, '2024-01-15 08:00:00', '2024-01-15 08:20:00', 'a'), "
    "(1, '2024-01-31 23:59:59', '2024-02-01 00:10:00', 'b'), "
    "(2, '2024-02-01 00:00:00', '2024-02-01 00:10:00', 'c'), "
    "(2, '2024-02-14 10:00:00', '2024-02-14 10:10:00', 'd'), "
    "(2, '2024-02-29 23:30:00', '2024-03-01 00:30:00', 'e'), "
    "(3, '2024-03-01 06:00:00', '2024-03-01 06:10:00', 'f'), "
    "(3, '2024-03-31 12:00:00', '2024-03-31 12:10:00', 'g'), "
    "(3, '2024-02-29 23:50:00', '2024-03-01 00:20:00', 'h')"};

// Aborts the whole DELETE as soon as it reaches batch d, which started in February, so a February
// range fails part-way through its rows.
const QString kRefuseBatchDelete =
    QStringLiteral("CREATE TRIGGER Refuse BEFORE DELETE ON EventTable WHEN old.TruckID = 'd' "
                   "BEGIN SELECT RAISE(ABORT, 'batch delete refused'); END");
// Refuses every delete on the download table, whatever rows the range selects.
const QString kRefuseDownloadDelete =
    QStringLiteral("CREATE TRIGGER RefuseDownloads BEFORE DELETE ON DownloadReqTable "
                   "BEGIN SELECT RAISE(ABORT, 'download delete refused'); END");

template <typename T>
T *Part(const char *name)
{
    // Searches every descendant of the clearing dialog by type and object name. It yields nullptr
    // when nothing matches, and the callers use the result without a check.
    return ClearRecrds->findChild<T *>(QLatin1String(name));
}

QDateEdit *FromPicker()
{
    return Part<QDateEdit>("FromDateTimePicker");
}

QDateEdit *ToPicker()
{
    return Part<QDateEdit>("ToDateTimePicker");
}

QPushButton *Button(const char *name)
{
    return Part<QPushButton>(name);
}

QDate Day(int y, int m, int d)
{
    return QDate(y, m, d);
}

// The first column of every row of a statement, as text, in its order.
QString Column(const QString &sql)
{
    // Reads through the program's own connection, so each check sees the rows as the program left
    // them.
    Query query(dmDataBase->L3ADOConnection);
    query.SQL().Add(sql);
    query.Open();
    QStringList values;
    for (query.First(); !query.Eof(); query.Next())
        values << query.Fields(0)->AsString();
    // Values are joined by single spaces, and no rows give an empty string, which the tests
    // compare with "".
    return values.join(u' ');
}

QString BatchesLeft()
{
    // Ordered by name, so the expected strings do not depend on the order the rows are stored in.
    return Column(QStringLiteral("select TruckID from EventTable order by TruckID"));
}

QString DownloadsLeft()
{
    return Column(QStringLiteral("select DownLoad from DownloadReqTable order by DownLoad"));
}

QString NumEvents()
{
    return MainFrm->findChild<QLabel *>(QStringLiteral("NumEvents"))->text();
}

void SetRange(const QDate &from, const QDate &to)
{
    FromPicker()->setDate(from);
    ToPicker()->setDate(to);
}

void PressDelete()
{
    // A real mouse click, so the press reaches the button as an operator's would.
    QTest::mouseClick(Button("DeleteRecordsGB"), Qt::LeftButton);
}

QString ErrorLogText()
{
    QFile f(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
            QStringLiteral("/HalverinLogger/HalverinLog Error.log"));
    // A missing or unreadable log reads as empty, so a contains() check on it simply fails.
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

// The cursor shape at the moment a SQL function runs (called from a trigger inside a delete).
QList<int> g_cursorDuringStatement;
// Registered as a zero-argument SQL function. Each call appends the override cursor's shape, or -1
// when none is set, and returns NULL so the trigger's SELECT changes nothing.
void ProbeCursor(sqlite3_context *ctx, int, sqlite3_value **)
{
    const QCursor *cursor = QApplication::overrideCursor();
    g_cursorDuringStatement << (cursor ? int(cursor->shape()) : -1);
    sqlite3_result_null(ctx);
}

} // namespace

// Each test function starts the windows with Start on freshly filled rows, and cleanup takes them
// down again, so neither data nor spies carry from one function or data row to the next.
class TestClearRecords : public QObject {
    Q_OBJECT
    std::unique_ptr<ScriptedResponder> m_dialogs;
    // These count AfterOpen on the batch and download data sets from the end of Start onward.
    std::unique_ptr<QSignalSpy> m_batchTableOpens;
    std::unique_ptr<QSignalSpy> m_downloadTableOpens;

    // The program's windows on a fixture database: main window, data module, the dialog.
    void Start(const QStringList &rows)
    {
        // A fresh database file for each start; the extra rows go straight into the file before
        // any window opens it.
        const QString file = DatabaseFixture::MakeProgramDatabase();
        for (const QString &sql : rows)
            DatabaseFixture::Exec(file, sql);
        m_dialogs = std::make_unique<ScriptedResponder>();
        ProgramWindowsUp(file);
        // No box may appear during startup; if one does, its texts are printed with the failure.
        QVERIFY2(m_dialogs->Records().isEmpty(), qPrintable(m_dialogs->Texts().join(u'\n')));
        // The spies are created only after the windows are up, so the opens at startup are not
        // counted.
        m_batchTableOpens = std::make_unique<QSignalSpy>(dmDataBase->L3HalvernEventTbl, &DataSet::AfterOpen);
        m_downloadTableOpens = std::make_unique<QSignalSpy>(dmDataBase->L3DownLoadTbl, &DataSet::AfterOpen);
    }

    // Every box of this dialog is an information box with one OK button.
    void CheckMessages(const QStringList &expected)
    {
        // Texts are compared in the order the boxes were shown, then each box's kind, icon and
        // buttons.
        QCOMPARE(m_dialogs->Texts(), expected);
        for (const DialogRecord &r : m_dialogs->Records()) {
            QCOMPARE(r.kind, DialogKind::MessageDlg);
            QCOMPARE(r.type, MsgDlgType::Information);
            QCOMPARE(r.buttons, MsgDlgButtons(mbOK));
        }
    }

    bool TablesReopened() const
    {
        // Exactly one open on each table, the reopen after the delete, and both tables still
        // active.
        return m_batchTableOpens->count() == 1 && m_downloadTableOpens->count() == 1 &&
               dmDataBase->L3HalvernEventTbl->Active() && dmDataBase->L3DownLoadTbl->Active();
    }

private slots:
    void initTestCase()
    {
        Info->RegPath = QLatin1String(ProgramRegPath);
        const QByteArray mounts = "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n";
        // A fixed mount table with one ext4 root volume, so the volume monitor sees the same
        // volumes on every machine.
        Volumes::VolumeMonitor::Instance().SetMountTableSource([mounts] { return mounts; });
    }

    void cleanup()
    {
        m_batchTableOpens.reset();
        m_downloadTableOpens.reset();
        ProgramWindowsDown();
        m_dialogs.reset();
        // Releases any time set with Clock::Fix, as showForTodayIsModalUntilClose sets one.
        Clock::Release();
    }

    void deleteRange_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("batchesLeft");
        // Worked case for the first row: February 1 to 29 takes c, d, e and, from download 3, h,
        // since all of them started in February, and leaves a b f g. Download 2 then has no batch
        // and download 4 never had one, so 2 downloads go and 1 3 stay.
        QTest::addColumn<QString>("downloadsLeft");

        // Download 4 never had a batch and lies outside every range: it is still counted.
        QTest::newRow("a month, both end days included")
            << Day(2024, 2, 1) << Day(2024, 2, 29)
            << QStringList{"4 Event Records Deleted!", "2 Downloads Records Deleted!"} << "a b f g" << "1 3";
        // Batch b started at 23:59:59 on the To day and goes. Download 1 keeps batch a, so only
        // download 4 is counted.
        QTest::newRow("same day, up to its last second")
            << Day(2024, 1, 31) << Day(2024, 1, 31)
            << QStringList{"1 Event Records Deleted!", "1 Downloads Records Deleted!"} << "a c d e f g h" << "1 2 3";
        // Batches e and h started on 29 February, so they stay, and h keeps download 3. Only f and
        // g go, and only download 4 is counted.
        QTest::newRow("batches that started the day before stay")
            << Day(2024, 3, 1) << Day(2024, 3, 31)
            << QStringList{"2 Event Records Deleted!", "1 Downloads Records Deleted!"} << "a b c d e h" << "1 2 3";
        // All 8 batches go, then all 4 downloads, since none has a batch left.
        QTest::newRow("everything") << Day(2023, 1, 1) << Day(2024, 12, 31)
                                    << QStringList{"8 Event Records Deleted!", "4 Downloads Records Deleted!"}
                                    << "" << "";
        // Download 4 stays although it has no batch: with no batch deleted, only the event message
        // appears and the download delete does not run.
        QTest::newRow("From after To deletes nothing")
            << Day(2024, 2, 29) << Day(2024, 2, 1) << QStringList{"0 Event Records Deleted!"}
            << "a b c d e f g h" << "1 2 3 4";
        // June holds no batch at all, which gives the same single message and leaves every row.
        QTest::newRow("range without batches") << Day(2024, 6, 1) << Day(2024, 6, 30)
                                               << QStringList{"0 Event Records Deleted!"} << "a b c d e f g h"
                                               << "1 2 3 4";
    }
    void deleteRange()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, messages);
        QFETCH(QString, batchesLeft);
        QFETCH(QString, downloadsLeft);
        Start(kRows);
        SetRange(from, to);

        PressDelete();

        CheckMessages(messages);
        QCOMPARE(BatchesLeft(), batchesLeft);
        QCOMPARE(DownloadsLeft(), downloadsLeft);
        // Two messages mean both deletes ran and the tables were reopened; one message means
        // neither table was reopened.
        const bool deleted = messages.size() > 1;
        QCOMPARE(TablesReopened(), deleted);
        // Splitting an empty string yields one empty part, hence the explicit 0 for "".
        QCOMPARE(NumEvents(), QString::number(batchesLeft.isEmpty() ? 0 : batchesLeft.split(u' ').size()));
        QCOMPARE(dmDataBase->L3DownLoadTbl->RecordCount(), qint64(downloadsLeft.isEmpty() ? 0 : downloadsLeft.split(u' ').size()));
        // Both data sources end enabled and both tables open, whether or not a delete ran.
        QVERIFY(dmDataBase->EventDS->Enabled() && dmDataBase->L3HalvernEventTbl->Active());
        QVERIFY(dmDataBase->DownLoadDS->Enabled() && dmDataBase->L3DownLoadTbl->Active());
    }

    // The statement is one unit: the rows it deleted before the refusal come back, and nothing
    // else runs. The cause reaches the error log.
    void failingBatchDeleteChangesNothing()
    {
        // Turns on the error log, so the refusal's text is written to the file checked below.
        Info->SetVariable(ivLOGFILE, true);
        Start(kRows + QStringList{kRefuseBatchDelete});
        SetRange(Day(2024, 2, 1), Day(2024, 2, 29));

        PressDelete();

        // The text raised by the trigger follows the dialog's own message on a second line.
        CheckMessages({"Error Deleting Event Records!\nbatch delete refused"});
        // Rows of the range removed before d was reached return with the aborted statement, so all
        // eight remain.
        QCOMPARE(BatchesLeft(), QStringLiteral("a b c d e f g h"));
        QCOMPARE(DownloadsLeft(), QStringLiteral("1 2 3 4"));
        QVERIFY(!TablesReopened());
        QCOMPARE(NumEvents(), QStringLiteral("8"));
        QVERIFY(ErrorLogText().contains(QStringLiteral("batch delete refused")));
        // Logging is turned off again for the tests that follow.
        Info->SetVariable(ivLOGFILE, false);
    }

    // Both deletes are one transaction: when the second fails, the batch rows stay too, and the
    // operator is told which delete failed and why.
    void failingDownloadDeleteKeepsTheBatches()
    {
        Start(kRows + QStringList{kRefuseDownloadDelete});
        SetRange(Day(2024, 2, 1), Day(2024, 2, 29));

        PressDelete();

        CheckMessages({"Error Deleting Download Records!\ndownload delete refused"});
        QCOMPARE(BatchesLeft(), QStringLiteral("a b c d e f g h"));
        QCOMPARE(DownloadsLeft(), QStringLiteral("1 2 3 4"));
        QCOMPARE(NumEvents(), QStringLiteral("8"));
        // The open batch data set still counts all eight rows after the failed transaction.
        QCOMPARE(dmDataBase->L3HalvernEventTbl->RecordCount(), 8);
    }

    // Counts once held in 16 bits: 65,536 gave 0 and skipped the orphans, 70,000 gave 4,464.
    void countsPastSixteenBits_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("65536") << 65536;
        QTest::newRow("70000") << 70000;
    }
    void countsPastSixteenBits()
    {
        QFETCH(int, rows);
        // Download 1 gets all the generated May rows, download 2 none, and download 3 a single
        // June batch y.
        Start({"INSERT INTO DownloadReqTable (DownLoad, DovraID, DateTime) VALUES "
               "(1, '1000', '2024-05-20 17:00:00'), (2, '1001', '2024-05-21 17:00:00'), "
               "(3, '1002', '2024-06-20 17:00:00')",
               QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                              "INSERT INTO EventTable (DownLoad, DateTime, TruckID) "
                              "SELECT 1, '2024-05-10 08:00:00', 'x' FROM n")
                   .arg(rows),
               "INSERT INTO EventTable (DownLoad, DateTime, TruckID) VALUES (3, '2024-06-01 08:00:00', 'y')"});
        // May takes every x. Downloads 1 and 2 are then without batches and go, while 3 keeps y.
        SetRange(Day(2024, 5, 1), Day(2024, 5, 31));

        PressDelete();

        // The message must carry the full count.
        CheckMessages({QString::number(rows) + QStringLiteral(" Event Records Deleted!"),
                       QStringLiteral("2 Downloads Records Deleted!")});
        QCOMPARE(DownloadsLeft(), QStringLiteral("3"));
        QCOMPARE(NumEvents(), QStringLiteral("1"));
    }

    // The dialog stays open, and each press takes the dates shown at that moment.
    void deleteStaysOpenForAnotherRange()
    {
        // Worked case: January takes a and b, which empties download 1, so downloads 1 and 4 go.
        // March then takes f and g, while h keeps download 3 and 4 is already gone, hence 0.
        Start(kRows);
        // Shown non-modally, so its visibility can be checked after each press.
        ClearRecrds->show();
        SetRange(Day(2024, 1, 1), Day(2024, 1, 31));
        PressDelete();
        QVERIFY(ClearRecrds->isVisible());
        SetRange(Day(2024, 3, 1), Day(2024, 3, 31));
        PressDelete();

        QVERIFY(ClearRecrds->isVisible());
        CheckMessages({"2 Event Records Deleted!", "2 Downloads Records Deleted!", "2 Event Records Deleted!",
                       "0 Downloads Records Deleted!"});
        QCOMPARE(BatchesLeft(), QStringLiteral("c d e h"));
        QCOMPARE(NumEvents(), QStringLiteral("4"));
    }

    // Enter in a picker must not press Delete: no button of the dialog is a default button.
    void enterInAPickerDeletesNothing()
    {
        Start(kRows);
        ClearRecrds->show();
        // Waited for, so the key press goes to a window that is shown and can take focus.
        QVERIFY(QTest::qWaitForWindowExposed(ClearRecrds));
        SetRange(Day(2024, 1, 1), Day(2024, 12, 31));
        FromPicker()->setFocus();
        QTest::keyClick(FromPicker(), Qt::Key_Return);

        QVERIFY(ClearRecrds->isVisible());
        // No box shown means no delete step ran.
        QVERIFY(m_dialogs->Records().isEmpty());
        QCOMPARE(BatchesLeft(), QStringLiteral("a b c d e f g h"));
    }

    // The cursor is busy while a statement runs and back before its message box is shown.
    void busyCursorOnlyWhileTheStatementRuns()
    {
        // Each row a delete removes fires its trigger once, calling Probe.
        Start(kRows + QStringList{"CREATE TRIGGER Probe BEFORE DELETE ON EventTable BEGIN SELECT Probe(); END",
                                  "CREATE TRIGGER ProbeDownloads BEFORE DELETE ON DownloadReqTable "
                                  "BEGIN SELECT Probe(); END"});
        // The triggers name Probe before it exists; it only has to be registered on the program's
        // connection before the delete runs.
        sqlite3_create_function(dmDataBase->L3ADOConnection->Handle(), "Probe", 0, SQLITE_UTF8, nullptr, &ProbeCursor,
                                nullptr, nullptr);
        g_cursorDuringStatement.clear();
        QList<int> cursorAtMessage;
        // Answers every box with OK and notes the cursor at the moment each box is shown.
        Dialogs::SetResponder([&](const DialogRecord &) {
            cursorAtMessage << (QApplication::overrideCursor() ? int(QApplication::overrideCursor()->shape()) : -1);
            return int(mrOk);
        });
        SetRange(Day(2024, 3, 1), Day(2024, 3, 31));

        PressDelete();

        // March deletes f and g, which makes two probes, then download 4, which makes one: three
        // calls, all under the wait cursor.
        QCOMPARE(g_cursorDuringStatement, (QList<int>{Qt::WaitCursor, Qt::WaitCursor, Qt::WaitCursor}));
        // Two boxes, one for each count, both shown with no override cursor set.
        QCOMPARE(cursorAtMessage, (QList<int>{-1, -1}));
        QVERIFY(!QApplication::overrideCursor());
    }

    // The menu item's part: both pickers on today, the dialog modal until Close; nothing deleted.
    void showForTodayIsModalUntilClose()
    {
        Start(kRows);
        // The fixed day differs from the pickers' earlier values, so finding it in both pickers
        // shows that ShowForToday set them.
        Clock::Fix(QDateTime(Day(2024, 7, 4), QTime(15, 30)));
        SetRange(Day(2020, 1, 1), Day(2020, 2, 1));
        bool modal = false;
        QDate from, to;
        // Fires inside the event loop that ShowForToday runs until the dialog closes. It reads the
        // modal state and the dates, then presses Close, which lets ShowForToday return.
        QTimer::singleShot(0, ClearRecrds, [&] {
            modal = QApplication::activeModalWidget() == ClearRecrds;
            from = FromPicker()->date();
            to = ToPicker()->date();
            QTest::mouseClick(Button("CloseDeleteRecsGB"), Qt::LeftButton);
        });

        ClearRecrds->ShowForToday();

        QVERIFY(modal);
        QCOMPARE(from, Day(2024, 7, 4));
        QCOMPARE(to, Day(2024, 7, 4));
        QVERIFY(!ClearRecrds->isVisible());
        QVERIFY(m_dialogs->Records().isEmpty());
        QCOMPARE(BatchesLeft(), QStringLiteral("a b c d e f g h"));
    }

    void dialogHasNoBorderAndItsTexts()
    {
        Start(kRows);
        // The dialog is drawn without a window frame.
        QVERIFY(ClearRecrds->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(Part<QGroupBox>("AdvGroupBox1")->title(),
                 QStringLiteral("Delete Data Date Range..."));
        QCOMPARE(Part<QLabel>("Label1")->text(), QStringLiteral("To Date:"));
        QCOMPARE(Button("DeleteRecordsGB")->text(), QStringLiteral("Delete"));
        QCOMPARE(Button("CloseDeleteRecsGB")->text(), QStringLiteral("Close"));
    }

    // Under the operator's locale the clearing dialog's pickers show the year with four digits,
    // as the report dialog's do: a child program runs under each locale.
    void pickersShowTheFourDigitYear_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        // Order and separators differ between the locales, but every expected text carries the
        // year as 2026.
        QTest::newRow("German") << "de_DE.UTF-8" << "13.12.2026";
        QTest::newRow("American") << "en_US.UTF-8" << "12/13/2026";
        QTest::newRow("British") << "en_GB.UTF-8" << "13/12/2026";
    }
    void pickersShowTheFourDigitYear()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LC_ALL is set for the child, whose locale is fixed when it starts; the expected text
        // travels through the environment.
        env.insert(QStringLiteral("LC_ALL"), locale);
        env.insert(QStringLiteral("HV_PICKER_TEXT"), text);
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The same test binary, told to run only pickerTextsInThisLocale.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("pickerTextsInThisLocale")});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        // The PASS line is required because the child also exits with 0 when it skips for want of
        // HV_PICKER_TEXT.
        QVERIFY2(output.contains("PASS   : TestClearRecords::pickerTextsInThisLocale()"), output.constData());
    }
    // The child's part of pickersShowTheFourDigitYear.
    void pickerTextsInThisLocale()
    {
        const QString expected = qEnvironmentVariable("HV_PICKER_TEXT");
        // In the normal run the variable is unset, so this function skips.
        if (expected.isEmpty())
            QSKIP("runs in the child program of pickersShowTheFourDigitYear");
        const QDate day(2026, 12, 13);
        TClearRecrds clearing;
        TReportSelectHV report;
        // The report dialog's pickers take their dates from SetDateRange, here 10:00 on the same
        // day.
        report.SetDateRange(QDateTime(day, QTime(10, 0)), QDateTime(day, QTime(10, 0)));
        for (const char *name : {"FromDateTimePicker", "ToDateTimePicker"}) {
            auto *picker = clearing.findChild<QDateEdit *>(QLatin1String(name));
            picker->setDate(day);
            QCOMPARE(picker->text(), expected);
            // The report's pickers, found under the same names, must show the same text.
            QCOMPARE(report.findChild<QDateTimeEdit *>(QLatin1String(name))->text(), expected);
        }
    }

    // The older delete takes downloads by their own import day, each delete on its own, and
    // reopens and counts whatever happened.
    void deleteRecords_data()
    {
        QTest::addColumn<QStringList>("triggers");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("batchesLeft");
        QTest::addColumn<QString>("downloadsLeft");
        // Worked case: only download 2 has a February import day, 29 February at 17:00, while the
        // batch delete takes c d e h as in deleteRange.
        QTest::newRow("both deletes") << QStringList{}
                                      << QStringList{"4 Event Records Deleted!", "1 Download Records Deleted!"}
                                      << "a b f g" << "1 3 4";
        // Download 2 goes even though its batches c, d and e stay.
        QTest::newRow("batch delete fails, downloads still go")
            << QStringList{kRefuseBatchDelete} << QStringList{"Error Deleting Records!", "1 Download Records Deleted!"}
            << "a b c d e f g h" << "1 3 4";
        QTest::newRow("both fail")
            << QStringList{kRefuseBatchDelete, kRefuseDownloadDelete}
            << QStringList{"Error Deleting Records!", "Error Deleting Records!"} << "a b c d e f g h" << "1 2 3 4";
    }
    void deleteRecords()
    {
        QFETCH(QStringList, triggers);
        QFETCH(QStringList, messages);
        QFETCH(QString, batchesLeft);
        QFETCH(QString, downloadsLeft);
        Start(kRows + triggers);
        SetRange(Day(2024, 2, 1), Day(2024, 2, 29));

        // Called directly, not through the Delete button.
        ClearRecrds->DeleteRecords();

        CheckMessages(messages);
        QCOMPARE(BatchesLeft(), batchesLeft);
        QCOMPARE(DownloadsLeft(), downloadsLeft);
        // Both tables are reopened in every row, failures included.
        QVERIFY(TablesReopened());
        // batchesLeft is never empty in these rows, so the number of parts is the count.
        QCOMPARE(NumEvents(), QString::number(batchesLeft.split(u' ').size()));
    }
};

// Runs every private slot in order. The child of pickersShowTheFourDigitYear starts this same
// binary with a function name, so only that function runs there.
QTEST_MAIN(TestClearRecords)
#include "tst_clearrecords.moc"
