// "Clear Old Records" as one unit of work: a real child process killed part-way (in the batch
// delete, between the two deletes, at the first message) leaves the file either as it was or
// wholly cleared, and the next clearing of the range finds what is left; a clearing that meets
// another program's lock says why; its boxes open centred over the dialog.
#include "clearrecords/ProgramWindows.h"
#include "mainwindow/MainFormStartup.h"
#include "platform/Dialogs.h"
#include "platform/Volumes.h"
#include "platform/dialogs/MessageBoxes.h"
#include "support/DatabaseFixture.h"

#include <QApplication>
#include <QDateEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <memory>
#include <sqlite3.h>

namespace {

// Downloads 1 and 2 hold the batches of March 2024, download 3 one of June; download 4 is an
// import that never stored a batch. Each batch is named by its TruckID.
const QStringList kRows = {
    "INSERT INTO DownloadReqTable (DownLoad, DovraID, DateTime) VALUES "
    "(1, '1000', '2024-03-31 17:00:00'), (2, '1001', '2024-03-31 18:00:00'), "
    "(3, '1002', '2024-06-30 17:00:00'), (4, '1003', '2024-06-30 18:00:00')",
    "INSERT INTO EventTable (DownLoad, DateTime, TruckID) VALUES "
    "(1, '2024-03-02 08:00:00', 'a'), (1, '2024-03-03 08:00:00', 'b'), "
    "(2, '2024-03-04 08:00:00', 'c'), (3, '2024-06-01 08:00:00', 'd')"};
const QDate kFrom(2024, 3, 1);
const QDate kTo(2024, 3, 31);
const QStringList kClearedMessages = {"3 Event Records Deleted!", "3 Downloads Records Deleted!"};

// What the file holds: its batches and its downloads, read outside the program.
QString Rows(const QString &file)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    QStringList parts;
    for (const char *sql : {"select group_concat(TruckID, ' ') from (select TruckID from EventTable order by TruckID)",
                            "select group_concat(DownLoad, ' ') from (select DownLoad from DownloadReqTable order by DownLoad)"}) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        parts << (sqlite3_step(st) == SQLITE_ROW ? QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)))
                                                 : QStringLiteral("?"));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return parts.join(QStringLiteral(" / "));
}

const QString kUntouched = QStringLiteral("a b c d / 1 2 3 4");
const QString kCleared = QStringLiteral("d / 3");

void ProgramUp(const QString &file)
{
    Info->RegPath = QLatin1String(ProgramRegPath);
    const QByteArray mounts = "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n";
    Volumes::VolumeMonitor::Instance().SetMountTableSource([mounts] { return mounts; });
    ProgramWindowsUp(file);
}

template <typename T>
T *Part(const char *name)
{
    return ClearRecrds->findChild<T *>(QLatin1String(name));
}

void PressDeleteOnTheRange()
{
    Part<QDateEdit>("FromDateTimePicker")->setDate(kFrom);
    Part<QDateEdit>("ToDateTimePicker")->setDate(kTo);
    QTest::mouseClick(Part<QPushButton>("DeleteRecordsGB"), Qt::LeftButton);
}

// Says once on stdout that the clearing got there, then waits there to be killed.
void StallHere()
{
    std::fputs("stalled\n", stdout);
    std::fflush(stdout);
    QThread::sleep(60);
}

void StallFunction(sqlite3_context *ctx, int, sqlite3_value **)
{
    StallHere();
    sqlite3_result_null(ctx);
}

// The child: the program's windows on the file and the operator's Delete on March 2024, stalled
// at killAt: "batch delete" (its first row), "between the deletes" (the first download row) or
// "first message".
int ClearInChild(const QString &file, const QString &killAt)
{
    ProgramUp(file);
    sqlite3 *db = dmDataBase->L3ADOConnection->Handle();
    sqlite3_create_function(db, "Stall", 0, SQLITE_UTF8, nullptr, &StallFunction, nullptr, nullptr);
    const char *table = killAt == QLatin1String("batch delete")          ? "EventTable"
                        : killAt == QLatin1String("between the deletes") ? "DownloadReqTable"
                                                                         : nullptr;
    if (table)
        sqlite3_exec(db, QByteArray("CREATE TEMP TRIGGER Stall BEFORE DELETE ON main.").append(table).append(
                             " BEGIN SELECT Stall(); END").constData(),
                     nullptr, nullptr, nullptr);
    Dialogs::SetResponder([&](const DialogRecord &) {
        if (killAt == QLatin1String("first message"))
            StallHere();
        return int(mrOk);
    });
    PressDeleteOnTheRange();
    return 3;  // never reached: the parent kills the child where it stalls
}

} // namespace

class TestClearingUnit : public QObject {
    Q_OBJECT

    // The operator's clearing of the range in this process: the messages it shows.
    static QStringList ClearAgain(const QString &file)
    {
        ScriptedResponder dialogs;
        ProgramUp(file);
        PressDeleteOnTheRange();
        ProgramWindowsDown();
        return dialogs.Texts();
    }

private slots:
    // Also after a failed check part-way.
    void cleanup()
    {
        Dialogs::SetPresenter(nullptr);
        ProgramWindowsDown();
    }

    void uninterruptedClearing()
    {
        const QString file = DatabaseFixture::MakeProgramDatabase();
        for (const QString &sql : kRows)
            DatabaseFixture::Exec(file, sql);
        QCOMPARE(ClearAgain(file), kClearedMessages);
        QCOMPARE(Rows(file), kCleared);
    }

    // SIGKILL where the child stalls: no clean-up of any kind runs. Before the commit nothing of
    // the clearing is in the file, after it all of it; the next clearing of the range then finds
    // the batch rows (and with them the downloads) still there, or nothing left to do.
    void killedClearing_data()
    {
        QTest::addColumn<QString>("killAt");
        QTest::addColumn<QString>("rowsAfterKill");
        QTest::addColumn<QStringList>("nextClearing");
        QTest::newRow("in the batch delete") << "batch delete" << kUntouched << kClearedMessages;
        QTest::newRow("between the deletes") << "between the deletes" << kUntouched << kClearedMessages;
        QTest::newRow("at the first message") << "first message" << kCleared
                                              << QStringList{"0 Event Records Deleted!"};
    }
    void killedClearing()
    {
        QFETCH(QString, killAt);
        QFETCH(QString, rowsAfterKill);
        QFETCH(QStringList, nextClearing);
        const QString file = DatabaseFixture::MakeProgramDatabase();
        for (const QString &sql : kRows)
            DatabaseFixture::Exec(file, sql);

        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--clearing-child"), file, killAt});
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start();
        QVERIFY(child.waitForStarted(10000));
        QByteArray said;
        while (!said.contains('\n') && child.waitForReadyRead(60000))
            said += child.readAllStandardOutput();
        QVERIFY2(said == "stalled\n", (said + child.readAllStandardError()).constData());
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        QCOMPARE(Rows(file), rowsAfterKill);
        QCOMPARE(ClearAgain(file), nextClearing);
        QCOMPARE(Rows(file), kCleared);
    }

    // Another program's write lock: the operator learns why, and nothing is deleted; once the
    // other program is done, the same press clears.
    void anotherProgramsLockIsNamed()
    {
        const QString file = DatabaseFixture::MakeProgramDatabase();
        for (const QString &sql : kRows)
            DatabaseFixture::Exec(file, sql);
        ScriptedResponder dialogs;
        ProgramUp(file);
        dmDataBase->L3ADOConnection->SetBusyTimeout(100);
        sqlite3 *other = nullptr;
        const auto closeOther = qScopeGuard([&] { sqlite3_close(other); });
        QCOMPARE(sqlite3_open(file.toUtf8().constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE; DELETE FROM EventTable WHERE TruckID = 'd'", nullptr, nullptr,
                              nullptr),
                 SQLITE_OK);

        PressDeleteOnTheRange();

        QCOMPARE(dialogs.Texts(), QStringList{"Error Deleting Event Records!\nThe database is in use by another "
                                              "program and could not be written (database is locked)."});
        QCOMPARE(dialogs.Records().first().type, MsgDlgType::Information);
        QCOMPARE(dialogs.Records().first().buttons, MsgDlgButtons(mbOK));
        QCOMPARE(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
        QCOMPARE(Rows(file), kUntouched);

        dialogs.Clear();
        PressDeleteOnTheRange();
        QCOMPARE(dialogs.Texts(), kClearedMessages);
        QCOMPARE(Rows(file), kCleared);
    }

    // The boxes after Delete open centred over the dialog, also while no window is active (a
    // window manager activates a window some time after it is shown, and again after a box).
    void boxesAreCentredOverTheDialog()
    {
        const QString file = DatabaseFixture::MakeProgramDatabase();
        for (const QString &sql : kRows)
            DatabaseFixture::Exec(file, sql);
        ProgramUp(file);
        Dialogs::InstallMessageBoxes();
        // Away from the screen's centre, where a box without an owner would open.
        MainFrm->move(0, 0);
        QList<QPoint> offsets;   // box centre less dialog centre
        QStringList texts;
        // Looks at each box as it comes up and presses Enter on it.
        QTimer boxes;
        boxes.setInterval(10);
        connect(&boxes, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            offsets << box->frameGeometry().center() - ClearRecrds->frameGeometry().center();
            texts << box->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        QTimer::singleShot(0, ClearRecrds, [&] {
            ClearRecrds->move(20, 20);
            QApplication::setActiveWindow(nullptr);
            boxes.start();
            PressDeleteOnTheRange();
            boxes.stop();
            QTest::mouseClick(Part<QPushButton>("CloseDeleteRecsGB"), Qt::LeftButton);
        });

        ClearRecrds->ShowForToday();

        QCOMPARE(texts, kClearedMessages);
        for (const QPoint &offset : std::as_const(offsets))
            QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--clearing-child") == 0)
        return ClearInChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestClearingUnit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clearingunit.moc"
