// "Read Log File" end to end: one log file of 100,000 records (about 16,700 complete batches),
// ticked in the window's file list and read by ReadLogFileBTNClick into a database that already
// holds the fixture's batch rows: load, decode, download row, batch rows, count message, backup.
// A second benchmark runs the import's own unit of work without the window: ImportLogFile, one
// transaction per file (download row, every batch row through the data module's table, durable
// commit). Target: within 1.3x of the bare way (counter "ratio").
// The bare way, in the same run on a copy of the same database: a C decode of the same file, the
// download row and the same batch rows by one prepared INSERT each, one transaction, the
// connection's pragmas, and a full sync at commit as the program makes.
// Each takes the fixture's batch rows as its argument (100,000, 1,000,000, 3,000,000).
// Run: build/bench/bench_import --benchmark_filter=StoreStep   (uses a private HOME under the temp folder)
#include "BenchLargeDatabase.h"
#include "BenchPlainDecode.h"
#include "core/BatchStore.h"
#include "core/LogRecords.h"
#include "mainwindow/FileListControls.h"
#include "mainwindow/LogImportPage.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/MainFormStartup.h"
#include "platform/Dialogs.h"
#include "store/L3Data.h"
#include "store/L3Registry.h"
#include "support/DatabaseFixture.h"
#include "support/LogFileWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

using DataAccess::Table;

namespace {

constexpr int kRecords = 100000;
const QString kLogName = QStringLiteral("HALV00042_240514.hvs");

// Whole batches of six records, then single records up to kRecords.
QByteArray MakeLog()
{
    LogFileWriter w;
    int i = 0;
    while (w.RecordCount() + 6 <= kRecords) {
        LogBatch b;
        const int minute = i++ % (24 * 60);
        b.StartTime = LogWords::Time(minute / 60, minute % 60, 0);
        b.EndTime = LogWords::Time(minute / 60, minute % 60, 45);
        b.Date = LogWords::Date(2024, 1 + i / 5000 % 12, 1 + i / 200 % 28);
        b.Buckets = std::uint16_t(i % 9 + 1);
        w.Batch(b);
    }
    while (w.RecordCount() < kRecords)
        w.Event(3);
    return w.Bytes();
}

// A copy of the fixture, on disk before anything is timed: the kernel's write-back of a fresh
// copy would otherwise slow whichever side syncs first.
QString CopyOf(const QString &cached, const QString &dir, const QString &name)
{
    const QString file = dir + QLatin1Char('/') + name;
    QFile::remove(file);
    QFile::copy(cached, file);
    const int fd = ::open(file.toLocal8Bit().constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return file;
}

qint64 Scalar(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    sqlite3_step(st);
    const qint64 v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return v;
}

void Exec(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// The bare import of the file: C decode, the download row, one prepared INSERT for the batch
// rows, one transaction with a full sync at commit, on the connection's pragmas.
double PlainSeconds(const QByteArray &log, const QString &file, qint64 *stored)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    Exec(db, "PRAGMA mmap_size=268435456; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");
    const QByteArray now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
    std::vector<BenchPlainDecode::Row> rows;
    QElapsedTimer timer;
    timer.start();
    Exec(db, "PRAGMA synchronous=FULL; BEGIN IMMEDIATE");
    sqlite3_stmt *dl = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO DownloadReqTable (DovraID, DateTime) VALUES (?,?)", -1, &dl, nullptr);
    sqlite3_bind_text(dl, 1, "0042", 4, SQLITE_STATIC);
    sqlite3_bind_text(dl, 2, now.constData(), int(now.size()), SQLITE_STATIC);
    if (sqlite3_step(dl) != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_finalize(dl);
    const qint64 key = sqlite3_last_insert_rowid(db);
    rows.reserve(size_t(log.size() / LogRecordSize / 6 + 1));
    BenchPlainDecode::Decode(log.constData(), size_t(log.size()), rows);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO EventTable (DateTime, EndDateTime, DownLoad, StartWeight, TotalWeight, "
                           "NoOfBuckets, Product, TruckID) VALUES (?,?,?,?,?,?,?,?)", -1, &st, nullptr);
    for (const BenchPlainDecode::Row &r : rows) {
        sqlite3_bind_text(st, 1, r.start, 19, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, r.end, 19, SQLITE_STATIC);
        sqlite3_bind_int64(st, 3, key);
        sqlite3_bind_double(st, 4, r.startWeight);
        sqlite3_bind_double(st, 5, r.totalWeight);
        sqlite3_bind_int(st, 6, r.buckets);
        sqlite3_bind_text(st, 7, r.product, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 8, r.truck, -1, SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Exec(db, "COMMIT; PRAGMA synchronous=NORMAL");
    const double seconds = timer.nsecsElapsed() / 1e9;
    *stored = Scalar(db, "SELECT count(*) FROM EventTable");
    sqlite3_close(db);
    return seconds;
}

void BM_ReadLogFileIntoFixture(benchmark::State &state)
{
    const QByteArray log = MakeLog();
    const qint64 fixtureRows = state.range(0);
    const QString cached = BenchLargeDatabase::File(fixtureRows);
    const QString dir = DatabaseFixture::TempDir();
    const QString logFolder = dir + QStringLiteral("/HALVERIN");
    QDir().mkpath(logFolder);
    const QString backup = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                           + QStringLiteral("/HalverinLogger/__backup/HALV00042_240514.hv~");
    Info->SetVariable(ivDATABASEPATH, dir);
    Info->SetVariable(ivDATABASENAME, QStringLiteral("HVLLoggerDB.mdb"));
    Info->SetVariable(ivBACKUPONREADLOGFILE, true);
    Info->SetVariable(ivDELETEONREADLOGFILE, false);

    double importTotal = 0, plainTotal = 0;
    qint64 batches = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString dbFile = CopyOf(cached, dir, QStringLiteral("HVLLoggerDB.mdb"));
        const QString plainFile = CopyOf(cached, dir, QStringLiteral("plain.mdb"));
        QFile::remove(backup);
        QFile f(logFolder + QLatin1Char('/') + kLogName);
        f.open(QIODevice::WriteOnly);
        f.write(log);
        f.close();

        ScriptedResponder dialogs;
        MainFrm = new TMainFrm();
        MainFrm->FormCreate();
        dmDataBase = new TdmDataBase();
        dmDataBase->DataModuleCreate(dmDataBase);
        auto *dirs = MainFrm->findChild<TDirectoryListBoxEx *>(QStringLiteral("DirectoryListBox"));
        auto *list = MainFrm->findChild<TCheckFileListBoxEx *>(QStringLiteral("CheckFileListBox"));
        list->SetMask(QStringLiteral("*hvs;"));
        dirs->SetDirectory(logFolder);
        list->SetChecked(0, true);
        const qint64 before = dmDataBase->L3HalvernEventTbl->RecordCount();
        dialogs.Clear();
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        MainFrm->ImportPart().ReadLogFileBTNClick();
        const double seconds = timer.nsecsElapsed() / 1e9;

        state.PauseTiming();
        importTotal += seconds;
        if (!QFile::exists(backup) || dialogs.Texts() != QStringList{RecordsReadMessage(kRecords / 6)})
            state.SkipWithError("the import did not read and back up the file");
        dmDataBase->L3HalvernEventTbl->Close();
        dmDataBase->L3HalvernEventTbl->Open();
        batches = dmDataBase->L3HalvernEventTbl->RecordCount() - before;
        delete dmDataBase;
        dmDataBase = nullptr;
        delete MainFrm;
        MainFrm = nullptr;

        qint64 stored = 0;
        plainTotal += PlainSeconds(log, plainFile, &stored);
        if (stored != fixtureRows + batches)
            state.SkipWithError("the plain insert stored a different number of rows");
        QFile::remove(dbFile);
        QFile::remove(plainFile);
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["batches"] = double(batches);
    state.counters["import_s"] = importTotal / n;
    state.counters["plain_s"] = plainTotal / n;
    state.counters["ratio"] = importTotal / plainTotal;
}
BENCHMARK(BM_ReadLogFileIntoFixture)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)
    ->Arg(100000)->Arg(1000000)->Arg(3000000);

void BM_StoreStepIntoFixture(benchmark::State &state)
{
    const QByteArray log = MakeLog();
    const QString cached = BenchLargeDatabase::File(state.range(0));
    const QString dir = DatabaseFixture::TempDir();
    double stepTotal = 0, plainTotal = 0;
    static int round = 0;
    for (auto _ : state) {
        const QString dbFile = CopyOf(cached, dir, QStringLiteral("step.mdb"));
        const QString plainFile = CopyOf(cached, dir, QStringLiteral("plain.mdb"));
        qint64 stored = 0, plainStored = 0;
        double stepSeconds = 0;
        const auto step = [&] {
            TdmDataBase dm;
            dm.OpenDBConnection(dbFile);
            // Both tables open, as the data module leaves them at start.
            Table *events = dm.L3HalvernEventTbl;
            events->Open();
            dm.L3DownLoadTbl->Open();
            dm.EventDS->SetDataSet(events);
            dm.EventDS->SetEnabled(true);
            BtchRec_t batch;
            LogReader reader(batch);
            DataModuleSink sink(dm);

            QElapsedTimer timer;
            timer.start();
            ImportLogFile(dm, reader, log, QStringLiteral("0042"), sink);
            stepSeconds = timer.nsecsElapsed() / 1e9;

            events->Close();
            events->Open();
            stored = events->RecordCount();
            dm.L3ADOConnection->Close();
        };
        // Turn about, so neither side always meets the disk after the other.
        const bool plainFirst = round++ % 2 == 1;
        if (plainFirst)
            plainTotal += PlainSeconds(log, plainFile, &plainStored);
        step();
        if (!plainFirst)
            plainTotal += PlainSeconds(log, plainFile, &plainStored);
        if (stored != plainStored)
            state.SkipWithError("the store step and the plain insert stored different row counts");
        QFile::remove(dbFile);
        QFile::remove(plainFile);
        stepTotal += stepSeconds;
        state.SetIterationTime(stepSeconds);
    }
    const double n = double(state.iterations());
    state.counters["step_s"] = stepTotal / n;
    state.counters["plain_s"] = plainTotal / n;
    state.counters["ratio"] = stepTotal / plainTotal;
}
BENCHMARK(BM_StoreStepIntoFixture)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)
    ->Arg(100000)->Arg(1000000)->Arg(3000000);

} // namespace

int main(int argc, char **argv)
{
    // A private home, so the settings, documents and backups of the run are its own.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    QDir().mkpath(home.path() + QStringLiteral("/Documents"));
    // The fixture databases are shared with the other benchmarks in the build folder.
    if (qEnvironmentVariableIsEmpty("HV_BUILD_DIR"))
        qputenv("HV_BUILD_DIR", HV_BENCH_BUILD_DIR);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    Info->RegPath = QLatin1String(ProgramRegPath);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
