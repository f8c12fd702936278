// Crash safety of the import: a real child process importing a large log file is killed with
// SIGKILL half-way through; the database then holds nothing of that file, and importing the file
// again stores it exactly once.
#include "core/BatchStore.h"
#include "core/LogRecords.h"
#include "store/L3Data.h"
#include "store/dataaccess/Connection.h"
#include "support/DatabaseFixture.h"
#include "support/LogFileWriter.h"

#include <QProcess>
#include <QThread>
#include <QtTest>
#include <cstdio>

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
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--import-child") == 0)
        return ImportInChild(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]),
                             qstrcmp(argv[2], "stall") == 0);
    TestImportCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_importcrash.moc"
