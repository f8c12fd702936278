// "Read Log File" end to end: ticked files in a folder become download and batch rows in a real
// database file, and are then backed up, deleted or left as the settings say.
#include "core/LogImport.h"
#include "core/LogRecords.h"
#include "mainwindow/FileListControls.h"
#include "mainwindow/LogImportPage.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/MainFormStartup.h"
#include "mainwindow/MainWindowTestSupport.h"
#include "platform/Dialogs.h"
#include "platform/Volumes.h"
#include "store/L3Data.h"
#include "store/L3Registry.h"
#include "support/DatabaseFixture.h"
#include "support/LogFileWriter.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>
#include <cmath>

using DataAccess::Connection;
using DataAccess::DataSet;
using DataAccess::Query;

namespace {

// The checkable file list the import takes its ticked files from.
TCheckFileListBoxEx *List()
{
    return Child<TCheckFileListBoxEx>("CheckFileListBox");
}

QString Documents()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Backups land here; cleanup removes the documents location, so each test starts without backups.
QString BackupDir()
{
    return Documents() + QStringLiteral("/HalverinLogger/__backup");
}

// A log file with the given number of complete batches, each a minute apart.
QByteArray LogWith(int batches, int buckets = 4)
{
    LogFileWriter w;
    for (int i = 0; i < batches; ++i) {
        LogBatch b;
        // Batch i starts at minute i and ends 40 s later.
        b.StartTime = LogWords::Time(9, i, 0);
        b.EndTime = LogWords::Time(9, i, 40);
        b.Buckets = std::uint16_t(buckets);
        w.Batch(b);
    }
    return w.Bytes();
}

// A failing QVERIFY or QCOMPARE returns only from this helper; the calling test goes on.
void Write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Row whose text equals the name exactly, or -1 when the list does not show it.
int Row(const QString &name)
{
    for (int i = 0; i < List()->count(); ++i)
        if (List()->item(i)->text() == name)
            return i;
    return -1;
}

// Fails, naming the file, when it is not in the list; otherwise ticks its row.
void Tick(const QStringList &names)
{
    for (const QString &n : names) {
        const int row = Row(n);
        QVERIFY2(row >= 0, qPrintable(n));
        List()->SetChecked(row, true);
    }
}

// What the dialogs showed, one line each: kind letter and text.
QStringList Shown(const QList<DialogRecord> &records)
{
    QStringList out;
    for (const DialogRecord &r : records)
        out << (r.kind == DialogKind::ShowMessage ? QStringLiteral("msg: ") : QStringLiteral("dlg: ")) + r.text;
    return out;
}

// The count message expected for a file of n batches; Counted(2) is what a file from LogWith(2)
// produces.
QString Counted(int n)
{
    return QStringLiteral("msg: ") + RecordsReadMessage(n);
}

// The error box of a file that was not read.
QString NotRead(const QString &name, const QString &reason)
{
    // Text of the Error-type dialog for a file that was not read, built from its name and the
    // reason.
    return QStringLiteral("dlg: The log file \"%1\" was not read:\n%2\n\n"
                          "Nothing of it was stored; the file stays where it is.")
        .arg(name, reason);
}

} // namespace

// init gives each test a fresh database file, log folder and window, with backup and delete both
// off.
class TestImport : public QObject {
    Q_OBJECT
    QString m_dbFile;
    QString m_folder;   // where the log files lie

    // Rows of a statement on the database file, read on a connection of its own.
    QList<QStringList> Rows(const QString &sql)
    {
        // A connection of its own, so reading rows does not depend on the window's connection,
        // which some tests close and reopen.
        Connection c;
        c.SetConnectionString(TdmDataBase::ConnectionStringFor(m_dbFile));
        c.Open();
        Query q(&c);
        q.SQL().Add(sql);
        q.Open();
        QList<QStringList> rows;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList row;
            for (int i = 0; i < q.FieldCount(); ++i)
                row << q.Fields(i)->AsString();
            rows << row;
        }
        return rows;
    }
    // DovraID of each download row, in order of the DownLoad column.
    QStringList Downloads()
    {
        QStringList out;
        for (const QStringList &r : Rows(QStringLiteral("select DovraID from DownloadReqTable order by DownLoad")))
            out << r[0];
        return out;
    }
    // Batch rows per download, in download order, as "serial:count".
    QStringList BatchesPerDownload()
    {
        // The left join keeps a download with no batch rows, as "serial:0".
        QStringList out;
        for (const QStringList &r :
             Rows(QStringLiteral("select d.DovraID, count(e.DownLoad) from DownloadReqTable d left join EventTable e "
                                 "on e.DownLoad = d.DownLoad group by d.DownLoad order by d.DownLoad")))
            out << r[0] + QLatin1Char(':') + r[1];
        return out;
    }
    // Backup and delete after a read; afterTheRead shows that backup wins when both are set.
    void Settings(bool backup, bool remove)
    {
        Info->SetVariable(ivBACKUPONREADLOGFILE, backup);
        Info->SetVariable(ivDELETEONREADLOGFILE, remove);
    }
    void ShowFolder()
    {
        // The mask lists only names ending in hvs, so backups ending in hv~ never show.
        List()->SetMask(QStringLiteral("*hvs;"));
        Child<TDirectoryListBoxEx>("DirectoryListBox")->SetDirectory(m_folder);
    }
    // The state after any import: caption and button restored, reading label hidden, list enabled
    // again. loadingCaptionShowsWhileReading checks the state during the import.
    void ControlsGivenBack()
    {
        auto *button = Child<QPushButton>("ReadLogFileBTN");
        QCOMPARE(button->text(), QStringLiteral("Read Log File"));
        QVERIFY(button->isEnabled());
        QVERIFY(Child("ReadingFileLBL")->isHidden());
        QVERIFY(List()->isEnabled());
    }

private slots:
    void initTestCase()
    {
        Info->RegPath = QLatin1String(ProgramRegPath);
        Volumes::VolumeMonitor::Instance().SetMountTableSource([] { return QByteArray("1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"); });
    }
    void init()
    {
        const QString dbFolder = DatabaseFixture::TempDir();
        m_dbFile = DatabaseFixture::MakeDatabase(dbFolder + QStringLiteral("/HVLLoggerDB.mdb"));
        Info->SetVariable(ivDATABASEPATH, dbFolder);
        Info->SetVariable(ivDATABASENAME, QStringLiteral("HVLLoggerDB.mdb"));
        Settings(false, false);
        m_folder = DatabaseFixture::TempDir();

        ScriptedResponder quiet;
        MainFrm = new TMainFrm();
        MainFrm->FormCreate();
        dmDataBase = new TdmDataBase();
        dmDataBase->DataModuleCreate(dmDataBase);
        QVERIFY(dmDataBase->L3ADOConnection->Connected());
        // Startup must raise no dialog at all; on failure the texts are printed.
        QVERIFY2(quiet.Records().isEmpty(), qPrintable(quiet.Texts().join('\n')));
    }
    void cleanup()
    {
        delete dmDataBase;
        dmDataBase = nullptr;
        delete MainFrm;
        MainFrm = nullptr;
        QDir(Documents()).removeRecursively();
        QDir(m_folder).removeRecursively();
    }

    // The files are ticked in the order 44, 42, 43 but read in list order, 42, 43, 44. That is why
    // the count messages come as 2, 1, 3.
    void tickedFilesBecomeDownloadsInListOrder()
    {
        Write(m_folder + "/HALV00044_240516.hvs", LogWith(3));
        Write(m_folder + "/HALV00042_240514.hvs", LogWith(2));
        Write(m_folder + "/HALV00050_240517.hvs", LogWith(5));   // not ticked
        Write(m_folder + "/HALV00043_240515.hvs", LogWith(1));
        ShowFolder();
        Tick({"HALV00044_240516.hvs", "HALV00042_240514.hvs", "HALV00043_240515.hvs"});

        ScriptedResponder dialogs;
        Child<QPushButton>("ReadLogFileBTN")->click();

        QCOMPARE(Shown(dialogs.Records()), (QStringList{Counted(2), Counted(1), Counted(3)}));
        QCOMPARE(BatchesPerDownload(), (QStringList{"0042:2", "0043:1", "0044:3"}));
        QCOMPARE(Child<QLabel>("NumEvents")->text(), QStringLiteral("3"));
        ControlsGivenBack();
        // Both settings off: every file stays, and stays in the list.
        QCOMPARE(List()->count(), 4);
        QVERIFY(QDir(BackupDir()).isEmpty());
        // No stick: back to the viewer, the log file list tab hidden.
        auto *pages = Child<QTabWidget>("PageCtrl");
        QCOMPARE(pages->currentWidget(), Child("DBViewerSHT"));
        QVERIFY(!pages->isTabVisible(pages->indexOf(Child("LogFileListSHT"))));
    }

    void batchRowHoldsTheBatch()
    {
        LogBatch b;
        b.Date = LogWords::Date(2024, 5, 14);
        b.StartTime = LogWords::Time(8, 1, 2);
        b.EndTime = LogWords::Time(8, 13, 14);
        b.TargetWeight = 1234;
        b.TotalWeight = 2480;
        b.Buckets = 40000;   // beyond the signed 16-bit range: -25536
        b.Product = "GRAVEL 20MM PLUS EXTRA";
        b.Truck = "TRUCK-0123456";
        Write(m_folder + "/HALV00042_240514.hvs", LogFileWriter().Event(3).Batch(b).Bytes());
        ShowFolder();
        Tick({"HALV00042_240514.hvs"});
        ScriptedResponder dialogs;
        MainFrm->ImportPart().ReadLogFileBTNClick();

        // The empty-string concatenation turns the stored date-times into text before they are
        // compared.
        const QList<QStringList> rows = Rows(QStringLiteral(
            "select '' || e.DateTime, '' || e.EndDateTime, e.StartWeight, e.TotalWeight, e.NoOfBuckets, e.Product, e.TruckID, "
            "d.DovraID from EventTable e join DownloadReqTable d on d.DownLoad = e.DownLoad"));
        QCOMPARE(rows.size(), 1);
        const QStringList &r = rows[0];
        QCOMPARE(r[0], QStringLiteral("2024-05-14 08:01:02"));
        QCOMPARE(r[1], QStringLiteral("2024-05-14 08:13:14"));
        // Weights are stored divided by 100 in a float: 1234 becomes 12.34 and 2480 becomes 24.80,
        // so the expected values carry the same float rounding.
        QCOMPARE(r[2].toDouble(), double(float(12.34)));
        QCOMPARE(r[3].toDouble(), double(float(24.80)));
        QCOMPARE(r[4], QStringLiteral("-25536"));
        // The product is cut to 15 characters ("GRAVEL 20MM PLU") and the truck to 9
        // ("TRUCK-012").
        QCOMPARE(r[5], QStringLiteral("GRAVEL 20MM PLU"));
        QCOMPARE(r[6], QStringLiteral("TRUCK-012"));
        QCOMPARE(r[7], QStringLiteral("0042"));
    }

    void serialNumberFromTheName()
    {
        // Characters 6 to 9 are the unit; only the first 15 characters of the name are kept.
        Write(m_folder + "/xxxxx0042_......hvs", LogWith(1));
        ShowFolder();
        Tick({"xxxxx0042_......hvs"});
        ScriptedResponder dialogs;
        MainFrm->ImportPart().ReadLogFileBTNClick();
        QCOMPARE(Downloads(), QStringList{"0042"});
        // The name kept is the first 15 characters, which drops the trailing "hvs".
        QCOMPARE(MainFrm->ImportPart().FileNameText(), QStringLiteral("xxxxx0042_....."));
    }

    void afterTheRead_data()
    {
        QTest::addColumn<bool>("backup");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("stays");
        QTest::addColumn<bool>("backedUp");
        QTest::newRow("backup") << true << false << false << true;
        QTest::newRow("delete") << false << true << false << false;
        QTest::newRow("both: backup wins") << true << true << false << true;
        QTest::newRow("neither") << false << false << true << false;
    }
    void afterTheRead()
    {
        QFETCH(bool, backup);
        QFETCH(bool, remove);
        QFETCH(bool, stays);
        QFETCH(bool, backedUp);
        Settings(backup, remove);
        const QByteArray bytes = LogWith(2);
        Write(m_folder + "/HALV00042_240514.hvs", bytes);
        ShowFolder();
        Tick({"HALV00042_240514.hvs"});
        ScriptedResponder dialogs;
        MainFrm->ImportPart().ReadLogFileBTNClick();

        QCOMPARE(BatchesPerDownload(), QStringList{"0042:2"});
        QCOMPARE(QFile::exists(m_folder + "/HALV00042_240514.hvs"), stays);
        QCOMPARE(List()->count(), stays ? 1 : 0);
        // The backup copy, ending in hv~, is never left in the source folder.
        QVERIFY(!QFile::exists(m_folder + "/HALV00042_240514.hv~"));
        // A backup moves the file out of the folder, so the list drops it too; with delete alone
        // it goes without a copy.
        QCOMPARE(QFile::exists(BackupDir() + "/HALV00042_240514.hv~"), backedUp);
        if (backedUp)
            QCOMPARE(DatabaseFixture::FileBytes(BackupDir() + "/HALV00042_240514.hv~"), bytes);
    }

    void backupNameTakenKeepsTheOlderBackup()
    {
        Settings(true, false);
        QVERIFY(QDir().mkpath(BackupDir()));
        // An existing backup of the same name is kept untouched; the new copy takes the name with
        // " (2)" added.
        Write(BackupDir() + "/HALV00042_240514.hv~", "older backup");
        const QByteArray bytes = LogWith(1);
        Write(m_folder + "/HALV00042_240514.hvs", bytes);
        ShowFolder();
        Tick({"HALV00042_240514.hvs"});
        ScriptedResponder dialogs;
        MainFrm->ImportPart().ReadLogFileBTNClick();

        QCOMPARE(DatabaseFixture::FileBytes(BackupDir() + "/HALV00042_240514.hv~"), QByteArray("older backup"));
        QCOMPARE(DatabaseFixture::FileBytes(BackupDir() + "/HALV00042_240514 (2).hv~"), bytes);
        QCOMPARE(QDir(m_folder).entryList(QDir::Files), QStringList());
    }

    void nothingTicked_data()
    {
        QTest::addColumn<bool>("stick");
        QTest::newRow("no stick") << false;
        QTest::newRow("stick attached") << true;
    }
    void nothingTicked()
    {
        QFETCH(bool, stick);
        // USBAttached decides what happens to the log file tab; the row with it set shows the tab
        // staying visible and current.
        MainFrm->USBAttached = stick;
        auto *pages = Child<QTabWidget>("PageCtrl");
        const int tab = pages->indexOf(Child("LogFileListSHT"));
        pages->setTabVisible(tab, true);
        pages->setCurrentIndex(tab);
        Write(m_folder + "/HALV00042_240514.hvs", LogWith(1));
        ShowFolder();

        ScriptedResponder dialogs;
        MainFrm->ImportPart().ReadLogFileBTNClick();

        // With nothing ticked, the import shows no dialog, stores nothing and leaves the file.
        QVERIFY(dialogs.Records().isEmpty());
        QVERIFY(Downloads().isEmpty());
        ControlsGivenBack();
        QCOMPARE(pages->isTabVisible(tab), stick);
        QCOMPARE(pages->currentWidget(), stick ? Child("LogFileListSHT") : Child("DBViewerSHT"));
        QVERIFY(QFile::exists(m_folder + "/HALV00042_240514.hvs"));
    }

    void noConnectionWarnsOncePerFileAndLeavesTheFile()
    {
        // Both settings are on, yet the files stay, because neither is read.
        Settings(true, true);
        // 3 end records among 40 records, the first end record the 10th.
        LogFileWriter w;
        // Four events, then three batches of six records each, whose last is the end record, so
        // the first end record is record 4 + 6 = 10. Events then pad the file to 40 records.
        for (int i = 0; i < 4; ++i)
            w.Event(3);
        for (int i = 0; i < 3; ++i)
            w.Batch();
        while (w.RecordCount() < 40)
            w.Event(7);
        QCOMPARE(w.RecordCount(), 40);
        Write(m_folder + "/HALV00042_240514.hvs", w.Bytes());
        Write(m_folder + "/HALV00043_240515.hvs", w.Bytes());
        ShowFolder();
        Tick({"HALV00042_240514.hvs", "HALV00043_240515.hvs"});

        // The connection drops right after each download row and is back once the file's error
        // box is answered.
        Connection *connection = dmDataBase->L3ADOConnection;
        // Closing the connection right after each download row is posted makes the rest of that
        // file fail.
        connect(dmDataBase->L3DownLoadTbl, &DataSet::AfterPost, this, [connection] { connection->Close(); });
        QList<DialogRecord> records;
        // Reopening on each Error dialog lets the second file start with a working connection.
        Dialogs::SetResponder([&](const DialogRecord &r) {
            records << r;
            if (r.type == MsgDlgType::Error)
                connection->Open();
            return int(mrOk);
        });
        MainFrm->ImportPart().ReadLogFileBTNClick();
        Dialogs::SetResponder(nullptr);

        // Once per file the warning, then the file's error box; no count claims a stored file.
        const QString warning = QStringLiteral("dlg: ") + QLatin1String(ConnectionFailedText);
        // Each file gets the warning and then its error box; no count message appears.
        QCOMPARE(Shown(records), (QStringList{warning, NotRead("HALV00042_240514.hvs", ConnectionFailedText), warning,
                                              NotRead("HALV00043_240515.hvs", ConnectionFailedText)}));
        QCOMPARE(records[0].type, MsgDlgType::Warning);
        QCOMPARE(records[0].buttons, MsgDlgButtons(mbOK));
        // Nothing of a file that was not read is stored, its download row neither.
        QCOMPARE(BatchesPerDownload(), QStringList());
        QCOMPARE(QDir(m_folder).entryList(QDir::Files), (QStringList{"HALV00042_240514.hvs", "HALV00043_240515.hvs"}));
        QVERIFY(QDir(BackupDir()).isEmpty());
    }

    void listReReadDuringTheImportChangesNothing()
    {
        Settings(true, false);
        Write(m_folder + "/HALV00042_240514.hvs", LogWith(1));
        Write(m_folder + "/HALV00043_240515.hvs", LogWith(2));
        Write(m_folder + "/HALV00044_240516.hvs", LogWith(3));
        ShowFolder();
        Tick({"HALV00042_240514.hvs", "HALV00044_240516.hvs"});

        // While the first count message is open a new file arrives in front and the list is read
        // again (its ticks gone), as a volume notice would do.
        QList<DialogRecord> records;
        // Only at the first dialog, the count message of file 42, a file that sorts first is
        // written and the list is read again, which clears its ticks.
        Dialogs::SetResponder([&](const DialogRecord &r) {
            if (records.isEmpty()) {
                Write(m_folder + "/HALV00001_240501.hvs", LogWith(9));
                List()->Update();
            }
            records << r;
            return int(mrOk);
        });
        MainFrm->ImportPart().ReadLogFileBTNClick();
        Dialogs::SetResponder(nullptr);

        // The import keeps to the files ticked when it started: 44 is still read and the new file
        // is not. The backups move 42 and 44 out, leaving 43 and the new file.
        QCOMPARE(Shown(records), (QStringList{Counted(1), Counted(3)}));
        QCOMPARE(BatchesPerDownload(), (QStringList{"0042:1", "0044:3"}));
        QCOMPARE(QDir(m_folder).entryList(QDir::Files), (QStringList{"HALV00001_240501.hvs", "HALV00043_240515.hvs"}));
    }

    // A file that cannot be read is named in an error box and left alone; the next files import.
    void unreadableFileIsReportedAndTheOthersImport()
    {
        Settings(true, false);
        Write(m_folder + "/HALV00042_240514.hvs", LogWith(1));
        Write(m_folder + "/HALV00043_240515.hvs", LogWith(2));
        Write(m_folder + "/HALV00044_240516.hvs", LogWith(3));
        ShowFolder();
        Tick({"HALV00042_240514.hvs", "HALV00043_240515.hvs", "HALV00044_240516.hvs"});

        // The second file goes away while the first count message is open.
        QList<DialogRecord> records;
        Dialogs::SetResponder([&](const DialogRecord &r) {
            records << r;
            // Each answered dialog removes the second file; the first dialog, file 42's count,
            // comes before 43 is read.
            QFile::remove(m_folder + "/HALV00043_240515.hvs");
            return int(mrOk);
        });
        MainFrm->ImportPart().ReadLogFileBTNClick();
        Dialogs::SetResponder(nullptr);

        ControlsGivenBack();
        QCOMPARE(records.size(), 3);
        QCOMPARE(Shown(records).at(0), Counted(1));
        QVERIFY2(Shown(records).at(1).startsWith(
                     QStringLiteral("dlg: The log file \"HALV00043_240515.hvs\" was not read:\nCannot open file")),
                 qPrintable(Shown(records).at(1)));
        QCOMPARE(records.at(1).type, MsgDlgType::Error);
        QCOMPARE(Shown(records).at(2), Counted(3));
        QCOMPARE(BatchesPerDownload(), (QStringList{"0042:1", "0044:3"}));
        QVERIFY(QFile::exists(BackupDir() + "/HALV00042_240514.hv~"));
        QVERIFY(QFile::exists(BackupDir() + "/HALV00044_240516.hv~"));
        // 42 and 44 were moved to backups and 43 was removed, so the folder and the list are
        // empty.
        QCOMPARE(QDir(m_folder).entryList(QDir::Files), QStringList());
        QCOMPARE(List()->count(), 0);
    }

    // A store that fails part way through a file leaves no row of it, not even its download; the
    // file stays, and reading it again stores it once.
    void failureMidFileRollsTheFileBack()
    {
        Settings(true, false);
        LogFileWriter w;
        for (int i = 0; i < 5; ++i) {
            LogBatch b;
            // The fourth batch carries truck "REFUSED", which the trigger below aborts part way
            // through the second file.
            b.Truck = i == 3 ? QByteArray("REFUSED") : QByteArray("TRK-07");
            w.Batch(b);
        }
        Write(m_folder + "/HALV00042_240514.hvs", LogWith(2));
        Write(m_folder + "/HALV00043_240515.hvs", w.Bytes());
        ShowFolder();
        Tick({"HALV00042_240514.hvs", "HALV00043_240515.hvs"});
        DatabaseFixture::Exec(m_dbFile, QStringLiteral("create trigger refuse before insert on EventTable "
                                                       "when new.TruckID = 'REFUSED' begin select raise(abort, 'refused row'); end"));
        ScriptedResponder first;
        MainFrm->ImportPart().ReadLogFileBTNClick();
        // One count message for the first file, then an error that carries the trigger's message;
        // nothing of the second file is stored and it stays.
        QCOMPARE(first.Texts().size(), 2);
        QCOMPARE(first.Texts().at(0), RecordsReadMessage(2));
        QVERIFY2(first.Texts().at(1).contains(QStringLiteral("refused row")), qPrintable(first.Texts().at(1)));
        QCOMPARE(BatchesPerDownload(), QStringList{"0042:2"});
        QCOMPARE(QDir(m_folder).entryList(QDir::Files), QStringList{"HALV00043_240515.hvs"});

        DatabaseFixture::Exec(m_dbFile, QStringLiteral("drop trigger refuse"));
        // It is ticked again for the second read, since the list no longer holds the tick.
        Tick({"HALV00043_240515.hvs"});
        ScriptedResponder again;
        MainFrm->ImportPart().ReadLogFileBTNClick();
        // With the trigger gone, all five batches are stored once and the file is taken away.
        QCOMPARE(again.Texts(), QStringList{RecordsReadMessage(5)});
        QCOMPARE(BatchesPerDownload(), (QStringList{"0042:2", "0043:5"}));
        QCOMPARE(QDir(m_folder).entryList(QDir::Files), QStringList());
    }

    // The stick is pulled part way: one box names the files not read and the import ends.
    void stickGoneEndsTheImportWithOneBox()
    {
        Settings(false, false);
        // Log files inside a subfolder that the responder deletes at the first dialog.
        const QString stick = m_folder + "/STICK";
        QVERIFY(QDir().mkpath(stick));
        for (const char *name : {"HALV00042_240514.hvs", "HALV00043_240515.hvs", "HALV00044_240516.hvs"})
            Write(stick + '/' + name, LogWith(1));
        List()->SetMask(QStringLiteral("*hvs;"));
        Child<TDirectoryListBoxEx>("DirectoryListBox")->SetDirectory(stick);
        Tick({"HALV00042_240514.hvs", "HALV00043_240515.hvs", "HALV00044_240516.hvs"});

        QStringList texts;
        // The first dialog is the count of file 42; removing the folder then leaves the next two
        // files unreadable.
        Dialogs::SetResponder([&](const DialogRecord &r) {
            texts << r.text;
            QDir(stick).removeRecursively();
            return int(mrOk);
        });
        MainFrm->ImportPart().ReadLogFileBTNClick();
        Dialogs::SetResponder(nullptr);

        ControlsGivenBack();
        // After the first count, a single box names the folder with a trailing slash and lists the
        // two files not read.
        QCOMPARE(texts,
                 (QStringList{RecordsReadMessage(1),
                              QStringLiteral("The folder \"%1/\" can no longer be read (was the stick removed?).\n"
                                             "These log files were not read:\nHALV00043_240515.hvs\nHALV00044_240516.hvs")
                                  .arg(stick)}));
        QCOMPARE(BatchesPerDownload(), QStringList{"0042:1"});
    }

    // A file the database holds already (read before with the file kept, or stored by a program
    // ended before the file's backup) adds no rows when read again; only the backup or deletion
    // the settings ask for is done, and the operator is told.
    void fileReadAgainIsNotStoredAgain_data()
    {
        QTest::addColumn<bool>("backup");
        QTest::newRow("kept again") << false;
        QTest::newRow("backed up now") << true;
    }
    void fileReadAgainIsNotStoredAgain()
    {
        QFETCH(bool, backup);
        const QByteArray bytes = LogWith(2);
        Write(m_folder + "/HALV00042_240514.hvs", bytes);
        Write(m_folder + "/HALV00043_240515.hvs", LogWith(1));
        ShowFolder();
        Tick({"HALV00042_240514.hvs"});
        ScriptedResponder first;
        MainFrm->ImportPart().ReadLogFileBTNClick();
        // The first read stores file 42 and keeps it, since both settings are off.
        QCOMPARE(Shown(first.Records()), QStringList{Counted(2)});

        Settings(backup, false);
        Tick({"HALV00042_240514.hvs", "HALV00043_240515.hvs"});
        ScriptedResponder again;
        MainFrm->ImportPart().ReadLogFileBTNClick();
        // The second read finds 42 already stored as download 1, says so and adds no rows. It then
        // backs the file up if asked and goes on to read 43.
        QCOMPARE(Shown(again.Records()),
                 (QStringList{QStringLiteral("msg: The log file \"HALV00042_240514.hvs\" is already stored (download 1); "
                                             "it was not stored again."),
                              Counted(1)}));
        QCOMPARE(BatchesPerDownload(), (QStringList{"0042:2", "0043:1"}));
        QCOMPARE(QFile::exists(m_folder + "/HALV00042_240514.hvs"), !backup);
        QCOMPARE(QFile::exists(BackupDir() + "/HALV00042_240514.hv~"), backup);
        if (backup)
            QCOMPARE(DatabaseFixture::FileBytes(BackupDir() + "/HALV00042_240514.hv~"), bytes);
    }

    // An error box about a file shows beside that file's name, never the one read before it.
    void readingLabelNamesTheFileOfTheBox_data()
    {
        QTest::addColumn<bool>("connectionLost");
        QTest::newRow("file gone") << false;
        QTest::newRow("connection lost") << true;
    }
    void readingLabelNamesTheFileOfTheBox()
    {
        QFETCH(bool, connectionLost);
        Write(m_folder + "/HALV00042_240514.hvs", LogWith(1));
        Write(m_folder + "/HALV00043_240515.hvs", LogWith(1));
        ShowFolder();
        Tick({"HALV00042_240514.hvs", "HALV00043_240515.hvs"});
        Connection *connection = dmDataBase->L3ADOConnection;
        QList<DialogRecord> records;
        QStringList labels, bars;
        Dialogs::SetResponder([&](const DialogRecord &r) {
            records << r;
            labels << Child<QLabel>("ReadingFileLBL")->text();
            bars << Child<QProgressBar>("ReadingFilePB")->text();
            // At the first dialog, file 42's count, either the connection is closed or file 43 is
            // removed; a later dialog reopens a closed connection.
            if (records.size() == 1) {
                if (connectionLost)
                    connection->Close();
                else
                    QFile::remove(m_folder + "/HALV00043_240515.hvs");
            } else if (!connection->Connected()) {
                connection->Open();
            }
            return int(mrOk);
        });
        MainFrm->ImportPart().ReadLogFileBTNClick();
        Dialogs::SetResponder(nullptr);

        QCOMPARE(records.size(), 2);
        QCOMPARE(records.at(1).type, MsgDlgType::Error);
        QVERIFY2(records.at(1).text.contains(QStringLiteral("\"HALV00043_240515.hvs\" was not read")),
                 qPrintable(records.at(1).text));
        QCOMPARE(labels, (QStringList{QStringLiteral("Reading File : HALV00042_240514.hvs"),
                                      QStringLiteral("Reading File : HALV00043_240515.hvs")}));
        // Nor the count of the file before.
        QCOMPARE(bars, (QStringList{QStringLiteral("6 of 6 records"), QString()}));
    }

    // The window repaints while a file is read and shows how far it is.
    void progressShowsRecordsReadOfTotal()
    {
        Write(m_folder + "/HALV00042_240514.hvs", LogWith(200));   // 1,200 records
        ShowFolder();
        Tick({"HALV00042_240514.hvs"});
        auto *bar = Child<QProgressBar>("ReadingFilePB");
        QVERIFY(bar->isHidden());
        QString shown;
        bool visible = false;
        // The bar is read while the file's count dialog is open, after the whole file has been
        // read.
        Dialogs::SetResponder([&](const DialogRecord &) {
            shown = bar->text();
            visible = !bar->isHidden();
            return int(mrOk);
        });
        MainFrm->ImportPart().ReadLogFileBTNClick();
        Dialogs::SetResponder(nullptr);
        QVERIFY(visible);
        QCOMPARE(shown, QStringLiteral("1200 of 1200 records"));
        QVERIFY(bar->isHidden());
    }

    void loadingCaptionShowsWhileReading()
    {
        Write(m_folder + "/HALV00042_240514.hvs", LogWith(1));
        ShowFolder();
        Tick({"HALV00042_240514.hvs"});
        QString caption, label;
        bool buttonEnabled = true, listEnabled = true, labelShown = false;
        Dialogs::SetResponder([&](const DialogRecord &) {
            caption = Child<QPushButton>("ReadLogFileBTN")->text();
            buttonEnabled = Child("ReadLogFileBTN")->isEnabled();
            listEnabled = List()->isEnabled();
            labelShown = !Child("ReadingFileLBL")->isHidden();
            label = Child<QLabel>("ReadingFileLBL")->text();
            return int(mrOk);
        });
        MainFrm->ImportPart().ReadLogFileBTNClick();
        Dialogs::SetResponder(nullptr);
        QCOMPARE(caption, QStringLiteral("Loading     Wait!!"));
        QVERIFY(!buttonEnabled && !listEnabled && labelShown);
        QVERIFY(label.endsWith(QStringLiteral("HALV00042_240514.hvs")));
        ControlsGivenBack();
    }

    // No event is handled while a file is read, so the window shows the import only when the
    // caption, the file's name and the list are painted at once, before the reading.
    void controlsArePaintedBeforeTheFileIsRead()
    {
        Write(m_folder + "/HALV00042_240514.hvs", LogWith(1));
        ShowFolder();
        Tick({"HALV00042_240514.hvs"});
        MainFrm->show();   // its first showing brings the viewer page forward
        QVERIFY(QTest::qWaitForWindowExposed(MainFrm));
        auto *pages = Child<QTabWidget>("PageCtrl");
        pages->setTabVisible(pages->indexOf(Child("LogFileListSHT")), true);
        pages->setCurrentWidget(Child("LogFileListSHT"));
        Child("LogFileGB")->setVisible(true);
        // Processing events lets the tab change paint before the watch starts.
        QCoreApplication::processEvents();

        // What each control showed the last time it was painted.
        struct PaintWatch : QObject {
            QMap<QObject *, QString> painted;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::Paint) {
                    if (auto *button = qobject_cast<QPushButton *>(watched))
                        painted[watched] = button->text();
                    else if (auto *label = qobject_cast<QLabel *>(watched))
                        painted[watched] = label->text();
                    else
                        painted[watched] = static_cast<QWidget *>(watched)->isEnabled() ? "enabled" : "disabled";
                }
                return false;
            }
        } watch;
        QWidget *button = Child("ReadLogFileBTN");
        QWidget *label = Child("ReadingFileLBL");
        QWidget *list = List()->viewport();
        for (QWidget *w : {button, label, list})
            w->installEventFilter(&watch);
        QMap<QObject *, QString> atFirstDialog;
        bool first = true;
        Dialogs::SetResponder([&](const DialogRecord &) {
            // std::exchange yields true only the first time, so the snapshot is taken at the first
            // dialog alone.
            if (std::exchange(first, false))
                atFirstDialog = watch.painted;
            return int(mrOk);
        });
        MainFrm->ImportPart().ReadLogFileBTNClick();
        Dialogs::SetResponder(nullptr);

        // Paint events can be handled only before the file is read, so these values show the
        // caption, label and list were painted in their import state before the reading.
        QCOMPARE(atFirstDialog.value(button), QStringLiteral("Loading     Wait!!"));
        QVERIFY2(atFirstDialog.value(label).endsWith(QStringLiteral("HALV00042_240514.hvs")),
                 qPrintable(atFirstDialog.value(label)));
        QCOMPARE(atFirstDialog.value(list), QStringLiteral("disabled"));
    }

    void fileLoadLogsListsLinesUpToTheFirstEmptyOne()
    {
        const QString file = m_folder + "/capture.txt";
        // Of the five lines, "first" and "second  " (trailing spaces kept) become rows. The
        // whitespace-only line adds no row, and the empty line ends the reading, so "after the
        // gap" never shows.
        Write(file, "first\n \t\nsecond  \n\nafter the gap\n");
        MainFrm->OpenDialogFileName = file;
        MainFrm->ImportPart().FileLoadLogs();
        auto *view = Child<QTreeWidget>("DataListView");
        QCOMPARE(view->columnCount(), 3);
        QCOMPARE(view->topLevelItemCount(), 2);   // the blank line adds no row
        QCOMPARE(view->topLevelItem(0)->text(1), QStringLiteral("first"));
        QCOMPARE(view->topLevelItem(1)->text(1), QStringLiteral("second  "));
        // Column 0 of a line's row stays empty.
        QCOMPARE(view->topLevelItem(1)->text(0), QString());

        MainFrm->OpenDialogFileName = m_folder + "/missing.txt";
        MainFrm->ImportPart().FileLoadLogs();   // no such file: the view stays as it is
        QCOMPARE(view->topLevelItemCount(), 2);
    }

    void dateTimeStampOfOutOfRangeWords()
    {
        std::uint32_t time = LogWords::Time(24, 60, 75);
        const std::uint32_t before = time;
        // A day past the month's end and an out-of-range time give the month's last day at
        // midnight, in UTC.
        QCOMPARE(GetDateTimeStamp1(time, LogWords::Date(2023, 4, 31)),
                 QDateTime(QDate(2023, 4, 30), QTime(0, 0), Qt::UTC));
        // The time word, taken by reference, is left unchanged.
        QCOMPARE(time, before);
    }
};

int main(int argc, char **argv)
{
    // The application object must exist before the window is built; qExec then runs the private
    // slots.
    TApplication app(argc, argv);
    TestImport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_import.moc"
