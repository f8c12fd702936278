// Store benchmarks.
//  (a) batch rows appended through L3HalvernEventTbl as the log reader stores them (append, eight
//      columns by name, post; each post its own commit), against the same rows inserted by one
//      prepared statement in one transaction in the same run.
//  (b) opening the data module's tables on 50,000 downloads and 1,000,000 batch rows and reading
//      the batch count, with the memory the process holds afterwards.
// Run: build/bench/bench_store
#include "store/L3Data.h"
#include "support/DatabaseFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kRows = 100000;
constexpr int kDownloads = 50000;
constexpr qint64 kBatchRows = 1000000;

double StatusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toDouble();
    return 0;
}

QDateTime Start() { return QDateTime(QDate(2024, 5, 1), QTime(7, 0)); }

double PlainInsertSeconds(const QString &file, qint64 key)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    QElapsedTimer timer;
    timer.start();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO EventTable (DownLoad, DateTime, Product, StartWeight, NoOfBuckets, "
                           "TotalWeight, EndDateTime, TruckID) VALUES (?,?,?,?,?,?,?,?)", -1, &st, nullptr);
    for (int i = 0; i < kRows; ++i) {
        const QByteArray s = Start().addSecs(i * 60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        const QByteArray e = Start().addSecs(i * 60 + 45).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        sqlite3_bind_int64(st, 1, key);
        sqlite3_bind_text(st, 2, s.constData(), int(s.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, "GRAVEL 20MM", -1, SQLITE_STATIC);
        sqlite3_bind_double(st, 4, 12.5);
        sqlite3_bind_int(st, 5, i % 9 + 1);
        sqlite3_bind_double(st, 6, 12.25);
        sqlite3_bind_text(st, 7, e.constData(), int(e.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 8, "TRK 7", -1, SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double seconds = timer.nsecsElapsed() / 1e9;
    sqlite3_close(db);
    return seconds;
}

void BM_BatchRowAppendsThroughTable(benchmark::State &state)
{
    for (auto _ : state) {
        const QString dir = DatabaseFixture::TempDir();
        const QString plainFile = DatabaseFixture::MakeDatabase(dir + QStringLiteral("/plain.mdb"));
        const double plain = PlainInsertSeconds(plainFile, 1);

        const QString file = DatabaseFixture::MakeDatabase(dir + QStringLiteral("/table.mdb"));
        TdmDataBase dm;
        dm.OpenDBConnection(file);
        dm.L3HalvernEventTbl->Open();
        dm.EventDS->SetDataSet(dm.L3HalvernEventTbl);
        dm.EventDS->SetEnabled(true);
        dm.DownloadTableUpdateFileSerialNum(QStringLiteral("0042"));
        const qint64 key = dm.L3DownLoadTbl->FieldByName(QStringLiteral("DownLoad"))->AsInteger();
        Table *t = dm.L3HalvernEventTbl;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kRows; ++i) {
            t->Append();
            t->FieldByName(QStringLiteral("DownLoad"))->SetValue(key);
            t->FieldByName(QStringLiteral("DateTime"))->SetValue(Start().addSecs(i * 60));
            t->FieldByName(QStringLiteral("Product"))->SetValue(QStringLiteral("GRAVEL 20MM"));
            t->FieldByName(QStringLiteral("StartWeight"))->SetValue(12.5);
            t->FieldByName(QStringLiteral("NoOfBuckets"))->SetValue(i % 9 + 1);
            t->FieldByName(QStringLiteral("TotalWeight"))->SetValue(12.25);
            t->FieldByName(QStringLiteral("EndDateTime"))->SetValue(Start().addSecs(i * 60 + 45));
            t->FieldByName(QStringLiteral("TruckID"))->SetValue(QStringLiteral("TRK 7"));
            t->Post();
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        state.counters["rows_per_s"] = kRows / seconds;
        state.counters["plain_rows_per_s"] = kRows / plain;
        state.counters["ratio_vs_plain"] = seconds / plain;
        if (t->RecordCount() != kRows)
            state.SkipWithError("row count differs");
        dm.L3ADOConnection->Close();
        QFile::remove(file);
        QFile::remove(plainFile);
    }
}
BENCHMARK(BM_BatchRowAppendsThroughTable)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OpenDataModuleOnLargeDatabase(benchmark::State &state)
{
    const QString file = DatabaseFixture::CachedDatabase(kDownloads, kBatchRows);
    for (auto _ : state) {
        const double rssBefore = StatusKb("VmRSS:");
        QElapsedTimer timer;
        timer.start();
        TdmDataBase dm;
        // The steps of DataModuleCreate after the settings are read.
        dm.OpenDBConnection(file);
        dm.L3HalvernEventTbl->SetActive(true);
        dm.EventDS->SetDataSet(dm.L3HalvernEventTbl);
        dm.L3EquipmentTbl->SetActive(true);
        dm.L3DownLoadTbl->SetActive(true);
        dm.DownLoadDS->SetDataSet(dm.L3DownLoadTbl);
        dm.ActivateDataSourceEventTable();
        const qint64 count = dm.L3HalvernEventTbl->RecordCount();
        dm.L3DownLoadTbl->Last();  // the newest download, as the main window shows it
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        state.counters["batch_rows"] = double(count);
        state.counters["rss_MB"] = StatusKb("VmRSS:") / 1024.0;
        state.counters["rss_growth_MB"] = (StatusKb("VmRSS:") - rssBefore) / 1024.0;
        state.counters["hwm_MB"] = StatusKb("VmHWM:") / 1024.0;
        if (count != kBatchRows)
            state.SkipWithError("batch count differs");
    }
}
BENCHMARK(BM_OpenDataModuleOnLargeDatabase)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("HV_BUILD_DIR"))
        qputenv("HV_BUILD_DIR", HV_BENCH_BUILD_DIR);
    // The large fixture is made once, in a child process, so its memory does not count here.
    const pid_t child = fork();
    if (child == 0) {
        DatabaseFixture::CachedDatabase(kDownloads, kBatchRows);
        _exit(0);
    }
    if (child > 0)
        waitpid(child, nullptr, 0);

    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
