// Crash safety of the import and files stored once: a real child process importing a large log
// file is killed with SIGKILL half-way through, the database then holds nothing of that file and
// importing it again stores it once; a child killed after the commit, after the rename or after
// the move leaves, after a restart and the next read, exactly one stored copy and one file; a file
// read again is never stored twice.
#include "core/BatchStore.h"
#include "core/LogImport.h"
#include "core/LogRecords.h"
#include "store/DB_Func.h"
#include "store/L3Data.h"
#include "store/dataaccess/Connection.h"
#include "support/DatabaseFixture.h"
#include "support/LogFileWriter.h"

#include <QDir>
#include <QProcess>
#include <QThread>
#include <QtTest>
#include <csignal>
#include <cstdio>

using DataAccess::Connection;
using DataAccess::Query;

namespace {

constexpr int kBatches = 16666;   // about 100,000 records
constexpr int kKillAfter = 6000;  // batch rows written before the child says it is half-way

QByteArray LargeLog()
{
    LogFileWriter w;
    for (int i = 0; i < kBatches; ++i) {
        LogBatch b;
        b.StartTime = LogWords::Time(i / 60 % 24, i % 60, 0);
        b.EndTime = LogWords::Time(i / 60 % 24, i % 60, 30);
        b.Buckets = std::uint16_t(i % 9 + 1);
        w.Batch(b);
    }
    return w.Bytes();
}

// Says once on stdout that it is half-way, then waits there to be killed.
class StallingSink : public DataModuleSink {
public:
    using DataModuleSink::DataModuleSink;
    void StoreBatch(const BatchRow &row) override
    {
        DataModuleSink::StoreBatch(row);
        if (++m_rows == kKillAfter) {
            std::fputs("half-way\n", stdout);
            std::fflush(stdout);
            QThread::sleep(60);
        }
    }

private:
    int m_rows = 0;
};

// One read of the file into the database open in dm, as the window does it.
LogFileStoreResult Read(TdmDataBase &dm, const QString &name, const QByteArray &bytes)
{
    BtchRec_t batch;
    LogReader reader(batch);
    DataModuleSink sink(dm);
    return ImportLogFileOnce(dm, reader, name, bytes, QStringLiteral("0042"), sink);
}

QByteArray LogWith(int batches)
{
    LogFileWriter w;
    for (int i = 0; i < batches; ++i)
        w.Batch();
    return w.Bytes();
}

// The import as the child runs it: the same unit of work as the window's import.
int ImportInChild(const QString &dbFile, const QString &logFile, bool stall)
{
    TdmDataBase dm;
    dm.OpenDBConnection(dbFile);
    QFile f(logFile);
    if (!f.open(QIODevice::ReadOnly))
        return 2;
    BtchRec_t batch;
    LogReader reader(batch);
    StallingSink stalling(dm);
    DataModuleSink plain(dm);
    const LogReadResult read = ImportLogFile(dm, reader, f.readAll(), QStringLiteral("0042"),
                                             stall ? static_cast<LogBatchSink &>(stalling) : plain);
    return read.Result ? 0 : 1;
}

// The window's steps for one file: stored at most once, then backed up or deleted. killAt names
// the step after which the child ends itself with SIGKILL ("" runs to the end); the backup's two
// steps are taken one by one for that. Prints "stored" or "already <download>".
int ReadOnceInChild(const QString &dbFile, const QString &logFile, const QString &disposal,
                    const QString &backupFolder, const QString &killAt)
{
    TdmDataBase dm;
    dm.OpenDBConnection(dbFile);
    BtchRec_t batch;
    LogReader reader(batch);
    DataModuleSink sink(dm);
    const LogFileStoreResult result = ImportLogFileOnce(dm, reader, LogFileName(logFile), LoadLogFile(logFile),
                                                        QStringLiteral("0042"), sink);
    if (!result.AlreadyStored && !result.Read.Result)
        return 1;
    std::printf(result.AlreadyStored ? "already %lld\n" : "stored\n", qlonglong(result.AlreadyStored));
    std::fflush(stdout);
    const auto killHere = [&](const char *step) {
        if (killAt == QLatin1String(step))
            std::raise(SIGKILL);   // nothing after this runs: no destructor, no close
    };
    killHere("commit");
    if (disposal == QLatin1String("backup") && !killAt.isEmpty()) {
        const QString backupPath = RenameToBackupName(logFile);
        killHere("rename");
        MoveIntoBackupFolder(backupPath, backupFolder);
        killHere("move");
    } else {
        DisposeOfReadFile(logFile, disposal == QLatin1String("backup") ? ReadFileDisposal::Backup : ReadFileDisposal::Delete,
                          backupFolder);
        killHere("delete");
    }
    return 0;
}

} // namespace

class TestImportCrash : public QObject {
    Q_OBJECT

    static qint64 Count(const QString &db, const QString &sql)
    {
        Connection c;
        c.SetConnectionString(TdmDataBase::ConnectionStringFor(db));
        c.Open();
        Query q(&c);
        q.SQL().Add(sql);
        q.Open();
        return q.Fields(0)->AsInteger();
    }

    static QStringList Files(const QString &folder)
    {
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    }

    static int RunChild(const QString &db, const QString &log, const QString &mode, QProcess &child)
    {
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--import-child"), mode, db, log});
        child.start();
        return child.waitForStarted(10000) ? 0 : -1;
    }

private slots:
    void killedImportLeavesNothingAndTheRetryStoresOnce()
    {
        const QString dir = DatabaseFixture::TempDir();
        const QString db = DatabaseFixture::MakeDatabase(dir + QStringLiteral("/HVLLoggerDB.mdb"));
        const QString log = dir + QStringLiteral("/HALV00042_240514.hvs");
        const QByteArray bytes = LargeLog();
        QVERIFY(LogFileWriter().Raw(bytes).WriteTo(log));

        QProcess child;
        QCOMPARE(RunChild(db, log, QStringLiteral("stall"), child), 0);
        QVERIFY2(child.waitForReadyRead(60000), "the child never got half-way");
        QCOMPARE(child.readLine().trimmed(), QByteArray("half-way"));
        child.kill();   // SIGKILL: no clean-up of any kind runs
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        QCOMPARE(Count(db, QStringLiteral("select count(*) from DownloadReqTable")), 0);
        QCOMPARE(Count(db, QStringLiteral("select count(*) from EventTable")), 0);

        QProcess retry;
        QCOMPARE(RunChild(db, log, QStringLiteral("whole"), retry), 0);
        QVERIFY(retry.waitForFinished(120000));
        QCOMPARE(retry.exitStatus(), QProcess::NormalExit);
        QCOMPARE(retry.exitCode(), 0);
        QCOMPARE(Count(db, QStringLiteral("select count(*) from DownloadReqTable")), 1);
        QCOMPARE(Count(db, QStringLiteral("select count(*) from EventTable")), qint64(kBatches));
        QCOMPARE(Count(db, QStringLiteral("select count(distinct DownLoad) from EventTable")), 1);
    }

    // A log file is stored at most once per database: read again it adds no rows while its
    // download is there; a different file of the same name, a file whose download was cleared
    // away and a file read into another database are stored.
    void secondRead_data()
    {
        QTest::addColumn<QString>("secondName");
        QTest::addColumn<QByteArray>("secondBytes");
        QTest::addColumn<bool>("clearedBetween");
        QTest::addColumn<qint64>("alreadyStored");
        QTest::addColumn<qint64>("downloads");
        QTest::addColumn<qint64>("batches");
        const QString name = QStringLiteral("HALV00042_240514.hvs");
        QTest::newRow("same file") << name << LogWith(3) << false << qint64(1) << qint64(1) << qint64(3);
        QTest::newRow("same name, other bytes") << name << LogWith(4) << false << qint64(0) << qint64(2) << qint64(7);
        QTest::newRow("same bytes, other name") << QStringLiteral("HALV00043_240514.hvs") << LogWith(3) << false
                                                << qint64(0) << qint64(2) << qint64(6);
        // Its download cleared away ("Clear Old Records"): the file may be stored again.
        QTest::newRow("download cleared") << name << LogWith(3) << true << qint64(0) << qint64(1) << qint64(3);
    }
    void secondRead()
    {
        QFETCH(QString, secondName);
        QFETCH(QByteArray, secondBytes);
        QFETCH(bool, clearedBetween);
        QFETCH(qint64, alreadyStored);
        QFETCH(qint64, downloads);
        QFETCH(qint64, batches);
        const QString db = DatabaseFixture::MakeProgramDatabase();
        TdmDataBase dm;
        dm.OpenDBConnection(db);

        const LogFileStoreResult first = Read(dm, QStringLiteral("HALV00042_240514.hvs"), LogWith(3));
        QCOMPARE(first.AlreadyStored, qint64(0));
        QCOMPARE(first.Read.EndCount, 3);
        if (clearedBetween)
            dm.L3ADOConnection->Execute(QStringLiteral("DELETE FROM EventTable; DELETE FROM DownloadReqTable"));

        const LogFileStoreResult second = Read(dm, secondName, secondBytes);
        QCOMPARE(second.AlreadyStored, alreadyStored);
        QCOMPARE(second.Read.EndCount, alreadyStored ? 0 : int(secondBytes.size() / (30 * 6)));
        QCOMPARE(Count(db, QStringLiteral("select count(*) from DownloadReqTable")), downloads);
        QCOMPARE(Count(db, QStringLiteral("select count(*) from EventTable")), batches);
        // A third read of the second file always finds it.
        QVERIFY(Read(dm, secondName, secondBytes).AlreadyStored > 0);
        QCOMPARE(Count(db, QStringLiteral("select count(*) from DownloadReqTable")), downloads);
    }

    // What is stored travels with its database: after "&Load Database File" to another one the
    // file is stored there too, and the first still knows it.
    void anotherDatabaseKnowsNothingOfTheFile()
    {
        const QString dir = DatabaseFixture::TempDir();
        const QString a = DatabaseFixture::MakeDatabase(dir + QStringLiteral("/A.mdb"));
        const QString b = DatabaseFixture::MakeDatabase(dir + QStringLiteral("/B.mdb"));
        const QString name = QStringLiteral("HALV00042_240514.hvs");
        TdmDataBase dm;
        dm.OpenDBConnection(a);
        QCOMPARE(Read(dm, name, LogWith(2)).AlreadyStored, qint64(0));
        dm.OpenDBConnection(b);
        QCOMPARE(Read(dm, name, LogWith(2)).AlreadyStored, qint64(0));
        QCOMPARE(Read(dm, name, LogWith(2)).AlreadyStored, qint64(1));
        dm.OpenDBConnection(a);
        QCOMPARE(Read(dm, name, LogWith(2)).AlreadyStored, qint64(1));
        QCOMPARE(Count(a, QStringLiteral("select count(*) from EventTable")), 2);
        QCOMPARE(Count(b, QStringLiteral("select count(*) from EventTable")), 2);
    }

    // A database made before the record of stored files: looked up without a change to the file,
    // and given the record by the first file's own transaction; a file that fails leaves none.
    void databaseWithoutTheRecordOfFiles()
    {
        const QString db = DatabaseFixture::MakeProgramDatabase();
        DatabaseFixture::Exec(db, QStringLiteral("DROP TABLE IF EXISTS ") + ImportedFileTableName);
        DatabaseFixture::Exec(db, QStringLiteral("create trigger refuse before insert on EventTable "
                                                 "when new.TruckID = 'REFUSED' begin select raise(abort, 'refused'); end"));
        TdmDataBase dm;
        dm.OpenDBConnection(db);
        QStringList tables;
        dm.L3ADOConnection->GetTableNames(tables);
        QVERIFY(!tables.contains(ImportedFileTableName));

        LogBatch refused;
        refused.Truck = "REFUSED";
        const QByteArray bad = LogFileWriter().Batch().Batch(refused).Bytes();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, Read(dm, QStringLiteral("HALV00042_240514.hvs"), bad));
        dm.L3ADOConnection->GetTableNames(tables);
        QVERIFY(!tables.contains(ImportedFileTableName));
        QCOMPARE(Count(db, QStringLiteral("select count(*) from DownloadReqTable")), 0);

        QCOMPARE(Read(dm, QStringLiteral("HALV00042_240514.hvs"), LogWith(2)).AlreadyStored, qint64(0));
        QCOMPARE(Read(dm, QStringLiteral("HALV00042_240514.hvs"), LogWith(2)).AlreadyStored, qint64(1));
        QCOMPARE(Count(db, QStringLiteral("select count(*) from ImportedFileTable")), 1);
    }

    void killedAfterAStepLeavesOneCopy_data()
    {
        QTest::addColumn<QString>("disposal");
        QTest::addColumn<QString>("killAt");
        QTest::newRow("backup, killed after the commit") << "backup" << "commit";
        QTest::newRow("backup, killed after the rename") << "backup" << "rename";
        QTest::newRow("backup, killed after the move") << "backup" << "move";
        QTest::newRow("delete, killed after the commit") << "delete" << "commit";
        QTest::newRow("delete, killed after the delete") << "delete" << "delete";
    }
    void killedAfterAStepLeavesOneCopy()
    {
        QFETCH(QString, disposal);
        QFETCH(QString, killAt);
        const QString dir = DatabaseFixture::TempDir();
        const QString db = DatabaseFixture::MakeDatabase(dir + QStringLiteral("/HVLLoggerDB.mdb"));
        const QString stick = dir + QStringLiteral("/HALVERIN");
        const QString backup = dir + QStringLiteral("/__backup/");
        QVERIFY(QDir().mkpath(stick) && QDir().mkpath(backup));
        const QString log = stick + QStringLiteral("/HALV00042_240514.hvs");
        const QByteArray bytes = LogWith(25);
        QVERIFY(LogFileWriter().Raw(bytes).WriteTo(log));

        QProcess killed;
        killed.setProgram(QCoreApplication::applicationFilePath());
        killed.setArguments({QStringLiteral("--read-once-child"), db, log, disposal, backup, killAt});
        killed.start();
        QVERIFY(killed.waitForFinished(60000));
        QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
        QCOMPARE(killed.readAllStandardOutput(), QByteArray("stored\n"));

        // The restart: the operator's next read takes the log files the list shows, "*hvs" only.
        for (const QString &name : QDir(stick).entryList({QStringLiteral("*hvs")}, QDir::Files)) {
            QProcess again;
            again.setProgram(QCoreApplication::applicationFilePath());
            again.setArguments({QStringLiteral("--read-once-child"), db, stick + u'/' + name, disposal, backup, QString()});
            again.start();
            QVERIFY(again.waitForFinished(60000));
            QCOMPARE(again.exitStatus(), QProcess::NormalExit);
            QCOMPARE(again.exitCode(), 0);
            QCOMPARE(again.readAllStandardOutput(), QByteArray("already 1\n"));
        }

        QCOMPARE(Count(db, QStringLiteral("select count(*) from DownloadReqTable")), 1);
        QCOMPARE(Count(db, QStringLiteral("select count(*) from EventTable")), 25);
        QCOMPARE(Count(db, QStringLiteral("select count(*) from ImportedFileTable")), 1);
        // The file itself: once, where its last finished step put it (a kill after the rename
        // leaves it on the stick under its backup name, out of the list).
        const QStringList onStick = Files(stick);
        const QStringList backedUp = Files(backup);
        if (disposal == QLatin1String("delete")) {
            QCOMPARE(onStick + backedUp, QStringList());
        } else if (killAt == QLatin1String("rename")) {
            QCOMPARE(onStick, QStringList{"HALV00042_240514.hv~"});
            QCOMPARE(backedUp, QStringList());
        } else {
            QCOMPARE(onStick, QStringList());
            QCOMPARE(backedUp, QStringList{"HALV00042_240514.hv~"});
            QCOMPARE(DatabaseFixture::FileBytes(backup + backedUp[0]), bytes);
        }
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--import-child") == 0)
        return ImportInChild(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]),
                             qstrcmp(argv[2], "stall") == 0);
    if (argc == 7 && qstrcmp(argv[1], "--read-once-child") == 0)
        return ReadOnceInChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                               QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]),
                               QString::fromLocal8Bit(argv[6]));
    TestImportCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_importcrash.moc"
