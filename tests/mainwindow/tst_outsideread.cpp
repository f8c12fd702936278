// Another program reading the database between the operator's actions: after each action the
// program holds no read, so an outside read and a checkpoint go through, and the next import and
// clearing still write.
#include "clearrecords/ProgramWindows.h"
#include "mainwindow/FileListControls.h"
#include "mainwindow/LogImportPage.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/MainFormStartup.h"
#include "mainwindow/MainWindowTestSupport.h"
#include "mainwindow/ViewerPage.h"
#include "platform/Dialogs.h"
#include "platform/Volumes.h"
#include "reports/ClearRecords.h"
#include "store/L3Data.h"
#include "store/L3Registry.h"
#include "support/DatabaseFixture.h"
#include "support/LogFileWriter.h"

#include <QDateEdit>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <memory>
#include <sqlite3.h>

namespace {

// A reporting script on the file: a read, then a checkpoint; gives the checkpoint's busy column.
// A commit of its own comes first, so that a read of ours on an older state would be seen.
qint64 OutsideReadAndCheckpoint(const QString &file)
{
    // The script opens its own connection, apart from the program's, so a read or lock the program
    // still holds shows up here.
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // A lock held elsewhere makes each statement wait at most 100 ms and then fail, so a held read
    // gives -1 rather than a hang.
    sqlite3_busy_timeout(db, 100);
    qint64 busy = -1;
    // If the write or the read fails, busy stays -1, and the caller's comparison with 0 fails.
    if (sqlite3_exec(db, "PRAGMA user_version = 7", nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, "select count(*) from EventTable", nullptr, nullptr, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        // A TRUNCATE checkpoint returns one row whose first column is 1 when a reader or writer
        // kept it from finishing, so 0 means nothing was held.
        sqlite3_prepare_v2(db, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW)
            busy = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return busy;
}

// Batch i runs from LogWords::Time(9, i, 0) to LogWords::Time(9, i, 40), so with three batches the
// second argument goes 0, 1, 2 and no two batches share a time.
QByteArray LogWith(int batches)
{
    LogFileWriter w;
    for (int i = 0; i < batches; ++i) {
        LogBatch b;
        b.StartTime = LogWords::Time(9, i, 0);
        b.EndTime = LogWords::Time(9, i, 40);
        w.Batch(b);
    }
    return w.Bytes();
}

// The name is read from the program's connection, so after a database load it follows the new
// file.
QString CurrentFile()
{
    return dmDataBase->L3ADOConnection->FileName();
}

// A read-only connection of its own is opened and closed on each call, so counting leaves no read
// behind; without a result row it gives -1.
qint64 Count(const char *table)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(CurrentFile().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, (QByteArray("select count(*) from ") + table).constData(), -1, &st, nullptr);
    const qint64 n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

// The page change handler is called after the page is put in front, so it sets up the panel for
// that page.
void ShowPage(const char *page)
{
    Pages()->setCurrentWidget(Child(page));
    MainFrm->PageCtrlChange();
}

} // namespace

class TestOutsideRead : public QObject {
    Q_OBJECT
    std::unique_ptr<ScriptedResponder> m_dialogs;
    QString m_folder;   // where the log files lie
    // This counts the imports of one test so that each import writes a new file name; init resets
    // it.
    int m_files = 0;

    // "Read Log File" on one new file of three batches.
    void Import()
    {
        // The number is padded to five digits, so the first import of a test names its file
        // HALV01001_240514.hvs and the second HALV01002_240514.hvs, which is new to the folder
        // each time.
        const QString name = QStringLiteral("HALV%1_240514.hvs").arg(1000 + ++m_files, 5, 10, QLatin1Char('0'));
        QFile f(m_folder + u'/' + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(LogWith(3));
        f.close();
        ShowPage("LogFileListSHT");
        auto *list = Child<TCheckFileListBoxEx>("CheckFileListBox");
        // The mask "*hvs;" lets the list show the written .hvs files.
        list->SetMask(QStringLiteral("*hvs;"));
        Child<TDirectoryListBoxEx>("DirectoryListBox")->SetDirectory(m_folder);
        // Only the file just written is checked, so files from earlier imports in the folder are
        // not read again.
        for (int i = 0; i < list->count(); ++i)
            list->SetChecked(i, list->item(i)->text() == name);
        MainFrm->ImportPart().ReadLogFileBTNClick();
    }
    // "Clear Old Records" over every batch of the fixtures.
    void Clear()
    {
        // The range must hold every event in the database, because the test expects EventTable to
        // be empty after a clearing.
        ClearRecrds->findChild<QDateEdit *>(QStringLiteral("FromDateTimePicker"))->setDate(QDate(2019, 1, 1));
        ClearRecrds->findChild<QDateEdit *>(QStringLiteral("ToDateTimePicker"))->setDate(QDate(2024, 12, 31));
        QTest::mouseClick(ClearRecrds->findChild<QPushButton *>(QStringLiteral("DeleteRecordsGB")), Qt::LeftButton);
    }
    void ViewerNavigation()
    {
        ShowPage("DBViewerSHT");
        for (const char *button : {"Last", "Prior", "Prior", "First", "Next"})
            QTest::mouseClick(MainFrm->findChild<QToolButton *>(QStringLiteral("MainDBNav") + QLatin1String(button)),
                              Qt::LeftButton);
        auto *grid = Child<QTableView>("EventDBGrid");
        // The click lands on the cell in row 1, column 2, which needs at least two rows in the
        // grid.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 2)).center());
        Child<QRadioButton>("DBGridDataSetRGEventData")->setChecked(true);
        // The handler is run directly, so the grid switches to the chosen data set.
        MainFrm->ViewerPart().DBGridDataSetRGClick();
        grid->scrollToBottom();
        grid->repaint();
        Child<QRadioButton>("DBGridDataSetRGDownLoads")->setChecked(true);
        MainFrm->ViewerPart().DBGridDataSetRGClick();
        grid->repaint();
    }
    void UnitRegisterEdit()
    {
        ShowPage("UnitRegisterSHT");
        auto *edit = Child<QLineEdit>("DBAdvEdit1");
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("Front Loader"));
        QTest::mouseClick(MainFrm->findChild<QToolButton *>(QStringLiteral("UnitRegisterNavigatorPost")),
                          Qt::LeftButton);
        QTest::mouseClick(MainFrm->findChild<QToolButton *>(QStringLiteral("UnitRegisterNavigatorNext")),
                          Qt::LeftButton);
    }
    void LoadDatabaseFile(const QString &file)
    {
        // The lambda is queued before the action runs, so it fires once the action waits in an
        // event loop on RegistryBrowse, picks the file and accepts.
        QTimer::singleShot(0, MainFrm, [file] {
            QFileDialog *dialog = MainFrm->RegistryBrowse;
            dialog->selectFile(file);
            static_cast<QDialog *>(dialog)->accept();
        });
        Child<QAction>("LoadDatabaseFile1")->trigger();
    }

private slots:
    void initTestCase()
    {
        Info->RegPath = QLatin1String(ProgramRegPath);
        UseMountTable(QString());
    }
    void init()
    {
        const QString file = DatabaseFixture::MakeProgramDatabase();
        DatabaseFixture::Fill(file, 40, 3000);
        // Every unit registered: the unit look-up of the viewer then has a row to hold.
        DatabaseFixture::Exec(file, QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1000 UNION ALL SELECT x + 1 FROM n "
                                                   "WHERE x < 1049) INSERT INTO EquipmentTable (SerialNumber, "
                                                   "Description) SELECT CAST(x AS TEXT), 'Loader ' || x FROM n"));
        m_folder = DatabaseFixture::TempDir();
        m_files = 0;
        Info->SetVariable(ivBACKUPONREADLOGFILE, false);
        Info->SetVariable(ivDELETEONREADLOGFILE, false);
        m_dialogs = std::make_unique<ScriptedResponder>();
        ProgramWindowsUp(file);
        // Starting up must raise no dialog; on failure, the texts of any dialogs are printed.
        QVERIFY2(m_dialogs->Records().isEmpty(), qPrintable(m_dialogs->Texts().join(u'\n')));
    }
    void cleanup()
    {
        // The windows go down while the responder still exists, so a dialog raised during shutdown
        // still gets a scripted answer.
        ProgramWindowsDown();
        m_dialogs.reset();
        QDir(m_folder).removeRecursively();
    }

    void nothingHeldAfterEachAction_data()
    {
        QTest::addColumn<QString>("action");
        // The "start" row runs no action and checks the state right after startup.
        QTest::newRow("start") << "start";
        QTest::newRow("import") << "import";
        QTest::newRow("viewer navigation") << "viewer";
        QTest::newRow("unit register edit") << "unit register";
        QTest::newRow("clearing") << "clearing";
        QTest::newRow("load database file") << "load";
    }
    void nothingHeldAfterEachAction()
    {
        QFETCH(QString, action);
        if (action == QLatin1String("import")) {
            Import();
        } else if (action == QLatin1String("viewer")) {
            ViewerNavigation();
        } else if (action == QLatin1String("unit register")) {
            UnitRegisterEdit();
        } else if (action == QLatin1String("clearing")) {
            Clear();
        } else if (action == QLatin1String("load")) {
            // The other database gets its own unit row, and the later checks run on it, because
            // CurrentFile follows the connection.
            const QString other = DatabaseFixture::MakeDatabase(DatabaseFixture::TempDir() + QStringLiteral("/Site.mdb"));
            DatabaseFixture::Fill(other, 10, 500);
            DatabaseFixture::Exec(other, QStringLiteral("INSERT INTO EquipmentTable (SerialNumber, Description) "
                                                        "VALUES ('1009', 'Site Loader')"));
            LoadDatabaseFile(other);
            QCOMPARE(CurrentFile(), other);
        }
        // "rror" matches both "Error" and "error" in any dialog text.
        QVERIFY2(!m_dialogs->Texts().join(u'\n').contains(QLatin1String("rror")),
                 qPrintable(m_dialogs->Texts().join(u'\n')));
        // The action has ended once control is back in the event loop.
        QCoreApplication::processEvents();
        // The program's connection must report no open read before the outside read is tried.
        QVERIFY(!dmDataBase->L3ADOConnection->ReadOpen());
        QCOMPARE(OutsideReadAndCheckpoint(CurrentFile()), qint64(0));

        // An import and a clearing after the outside read both write.
        m_dialogs->Clear();
        // A single import adds one row to DownloadReqTable, even though the file holds three
        // batches.
        const qint64 downloads = Count("DownloadReqTable");
        Import();
        QCOMPARE(Count("DownloadReqTable"), downloads + 1);
        QCoreApplication::processEvents();
        QCOMPARE(OutsideReadAndCheckpoint(CurrentFile()), qint64(0));
        Clear();
        // The clearing must also remove the batches imported just before it.
        QCOMPARE(Count("EventTable"), qint64(0));
        QVERIFY2(!m_dialogs->Texts().join(u'\n').contains(QLatin1String("rror")),
                 qPrintable(m_dialogs->Texts().join(u'\n')));
        QCoreApplication::processEvents();
        QCOMPARE(OutsideReadAndCheckpoint(CurrentFile()), qint64(0));
    }
};

int main(int argc, char **argv)
{
    // TApplication sets up the application the widgets need, and then qExec runs each private slot
    // in turn.
    TApplication app(argc, argv);
    TestOutsideRead test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_outsideread.moc"
