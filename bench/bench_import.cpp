// "Read Log File" end to end: one log file of 100,000 records (about 16,700 complete batches),
// ticked in the window's file list and read by ReadLogFileBTNClick into a database that already
// holds 1,000,000 batch rows: load, decode, download row, batch rows, count message, backup.
// Against it, in the same run: decoding the same file and inserting the same rows through one
// prepared statement in one transaction on a copy of the same database.
// Target: the import under 1 s.
// A second benchmark runs the import's own unit of work without the window: ImportLogFile, one
// transaction per file (download row, every batch row through the data module's table, durable
// commit), against the same plain insert. Target: within 2x of it (counter "ratio").
// Run: build/bench/bench_import   (uses a private HOME under the temp folder)
#include "mainwindow/FileListControls.h"
#include "core/BatchStore.h"
#include "core/LogRecords.h"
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
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int kRecords = 100000;
constexpr int kDownloads = 50000;
constexpr qint64 kBatchRows = 1000000;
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

QString CopyOf(const QString &cached, const QString &dir, const QString &name)
{
    const QString file = dir + QLatin1Char('/') + name;
    QFile::remove(file);
    QFile::copy(cached, file);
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

// Decoding the file and inserting its rows with one prepared statement in one transaction.
double PlainSeconds(const QByteArray &log, const QString &file, qint64 *stored)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    QElapsedTimer timer;
    timer.start();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "INSERT INTO DownloadReqTable (DovraID, DateTime) VALUES ('0042', '2024-05-14 08:00:00')",
                 nullptr, nullptr, nullptr);
    const qint64 key = sqlite3_last_insert_rowid(db);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO EventTable (DateTime, EndDateTime, DownLoad, StartWeight, TotalWeight, "
                           "NoOfBuckets, Product, TruckID) VALUES (?,?,?,?,?,?,?,?)", -1, &st, nullptr);
    BtchRec_t batch;
    LogReader reader(batch);
    reader.ResetForFile();
    reader.ReadLogData(log, [&](const BatchRow &r) {
        const QByteArray s = r.DateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        const QByteArray e = r.EndDateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        const QByteArray product = r.Product.toUtf8();
        const QByteArray truck = r.TruckID.toUtf8();
        sqlite3_bind_text(st, 1, s.constData(), int(s.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, e.constData(), int(e.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 3, key);
        sqlite3_bind_double(st, 4, r.StartWeight);
        sqlite3_bind_double(st, 5, r.TotalWeight);
        sqlite3_bind_int(st, 6, r.NoOfBuckets);
        sqlite3_bind_text(st, 7, product.constData(), int(product.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 8, truck.constData(), int(truck.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    });
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double seconds = timer.nsecsElapsed() / 1e9;
    *stored = Scalar(db, "SELECT count(*) FROM EventTable");
    sqlite3_close(db);
    return seconds;
}

void BM_ReadLogFileIntoMillionRows(benchmark::State &state)
{
    const QByteArray log = MakeLog();
    const QString cached = DatabaseFixture::CachedDatabase(kDownloads, kBatchRows);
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
        MainFrm->ReadLogFileBTNClick();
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
        if (stored != kBatchRows + batches)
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
BENCHMARK(BM_ReadLogFileIntoMillionRows)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

void BM_StoreStepIntoMillionRows(benchmark::State &state)
{
    const QByteArray log = MakeLog();
    const QString cached = DatabaseFixture::CachedDatabase(kDownloads, kBatchRows);
    const QString dir = DatabaseFixture::TempDir();
    double stepTotal = 0, plainTotal = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString dbFile = CopyOf(cached, dir, QStringLiteral("step.mdb"));
        const QString plainFile = CopyOf(cached, dir, QStringLiteral("plain.mdb"));
        qint64 stored = 0;
        {
            TdmDataBase dm;
            dm.OpenDBConnection(dbFile);
            Table *events = dm.L3HalvernEventTbl;
            events->Open();
            dm.EventDS->SetDataSet(events);
            dm.EventDS->SetEnabled(true);
            BtchRec_t batch;
            LogReader reader(batch);
            DataModuleSink sink(dm);
            state.ResumeTiming();

            QElapsedTimer timer;
            timer.start();
            ImportLogFile(dm, reader, log, QStringLiteral("0042"), sink);
            const double seconds = timer.nsecsElapsed() / 1e9;

            state.PauseTiming();
            stepTotal += seconds;
            events->Close();
            events->Open();
            stored = events->RecordCount();
            dm.L3ADOConnection->Close();
        }
        qint64 plainStored = 0;
        plainTotal += PlainSeconds(log, plainFile, &plainStored);
        if (stored != plainStored)
            state.SkipWithError("the store step and the plain insert stored different row counts");
        QFile::remove(dbFile);
        QFile::remove(plainFile);
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["step_s"] = stepTotal / n;
    state.counters["plain_s"] = plainTotal / n;
    state.counters["ratio"] = stepTotal / plainTotal;
}
BENCHMARK(BM_StoreStepIntoMillionRows)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

} // namespace

int main(int argc, char **argv)
{
    // A private home, so the settings, documents and backups of the run are its own.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    QDir().mkpath(home.path() + QStringLiteral("/Documents"));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    Info->RegPath = QLatin1String(ProgramRegPath);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
