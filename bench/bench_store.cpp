// Store benchmarks.
//  (a) batch rows appended through L3HalvernEventTbl by the import's store step (AppendBatchRow:
//      append, eight columns looked up once, post), against the same rows inserted through bare SQLite
//      in the same run, like with like: each post its own commit against a prepared statement
//      with a commit per row; all rows in one transaction of the connection (full sync at commit)
//      against one prepared statement in one transaction with the same sync. Both bare sides use
//      the connection's pragmas. The rows' values are made beforehand as the reader makes them;
//      how long the reader's two date conversions per row take is shown apart.
//  (b) opening the data module's tables on 50,000 downloads and 1,000,000 batch rows and reading
//      the batch count, with the memory the process holds afterwards.
// Run: build/bench/bench_store
#include "BenchLargeDatabase.h"
#include "core/BatchStore.h"
#include "core/LogRecords.h"
#include "store/L3Data.h"
#include "store/dataaccess/Connection.h"
#include "support/DatabaseFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <cstdio>
#include <vector>

using DataAccess::Table;

namespace {

constexpr int kRows = 100000;
using BenchLargeDatabase::kBatchRows;
using BenchLargeDatabase::kDownloads;
using BenchLargeDatabase::StatusKb;

// Date and time words of the batch rows: one a minute from 2024-05-01 07:00, ending 45 s later.
struct Words {
    std::uint32_t startTime, endTime;
    std::uint16_t startDate, endDate;
};

void WordsAt(qint64 secs, std::uint32_t &time, std::uint16_t &date)
{
    const QDate d = QDate(2024, 5, 1).addDays(secs / 86400);
    const int s = int(secs % 86400);
    time = std::uint32_t((s / 3600) << 16 | (s / 60 % 60) << 8 | s % 60);
    date = std::uint16_t((d.year() - 2000) << 9 | d.month() << 5 | d.day());
}

std::vector<Words> MakeWords()
{
    std::vector<Words> words(kRows);
    for (int i = 0; i < kRows; ++i) {
        WordsAt(7 * 3600 + qint64(i) * 60, words[size_t(i)].startTime, words[size_t(i)].startDate);
        WordsAt(7 * 3600 + qint64(i) * 60 + 45, words[size_t(i)].endTime, words[size_t(i)].endDate);
    }
    return words;
}

// The rows as the reader hands them to the store step.
std::vector<BatchRow> MakeRows(const std::vector<Words> &words)
{
    std::vector<BatchRow> rows(words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        BatchRow &r = rows[i];
        r.DateTime = GetDateTimeStamp1(words[i].startTime, words[i].startDate);
        r.EndDateTime = GetDateTimeStamp1(words[i].endTime, words[i].endDate);
        r.StartWeight = static_cast<float>(1250 / 100.0);
        r.TotalWeight = static_cast<float>(1225 / 100.0);
        r.NoOfBuckets = int(i % 9 + 1);
        r.Product = QStringLiteral("GRAVEL 20MM");
        r.TruckID = QStringLiteral("TRK 7");
    }
    return rows;
}

// The storage text of a date, by its fields (the bare way, without the program's formatter).
void DateText(char *out, const QDateTime &d)
{
    const QDate day = d.date();
    const QTime t = d.time();
    std::snprintf(out, 20, "%04d-%02d-%02d %02d:%02d:%02d", day.year(), day.month(), day.day(), t.hour(),
                  t.minute(), t.second());
}

// Seconds to insert the rows through bare SQLite on the connection's pragmas: one prepared
// statement, with a commit per row or all in one transaction with a full sync at its commit.
double PlainInsertSeconds(const QString &file, qint64 key, const std::vector<BatchRow> &rows, bool oneTransaction)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA mmap_size=268435456; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr,
                 nullptr, nullptr);
    QElapsedTimer timer;
    timer.start();
    if (oneTransaction)
        sqlite3_exec(db, "PRAGMA synchronous=FULL; BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO EventTable (DownLoad, DateTime, Product, StartWeight, NoOfBuckets, "
                           "TotalWeight, EndDateTime, TruckID) VALUES (?,?,?,?,?,?,?,?)", -1, &st, nullptr);
    for (const BatchRow &r : rows) {
        char s[20], e[20];
        DateText(s, r.DateTime);
        DateText(e, r.EndDateTime);
        const QByteArray product = r.Product.toUtf8();
        const QByteArray truck = r.TruckID.toUtf8();
        sqlite3_bind_int64(st, 1, key);
        sqlite3_bind_text(st, 2, s, 19, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, product.constData(), int(product.size()), SQLITE_STATIC);
        sqlite3_bind_double(st, 4, r.StartWeight);
        sqlite3_bind_int(st, 5, r.NoOfBuckets);
        sqlite3_bind_double(st, 6, r.TotalWeight);
        sqlite3_bind_text(st, 7, e, 19, SQLITE_STATIC);
        sqlite3_bind_text(st, 8, truck.constData(), int(truck.size()), SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    if (oneTransaction)
        sqlite3_exec(db, "COMMIT; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    const double seconds = timer.nsecsElapsed() / 1e9;
    sqlite3_close(db);
    return seconds;
}

// The rows appended through the event table, each post its own commit, or all in one transaction
// of the connection; against the bare insert done the same way.
void BatchRowAppends(benchmark::State &state, bool oneTransaction)
{
    const std::vector<Words> words = MakeWords();
    for (auto _ : state) {
        // The reader's share: two date conversions per batch row.
        QElapsedTimer dateTimer;
        dateTimer.start();
        const std::vector<BatchRow> rows = MakeRows(words);
        const double dateSeconds = dateTimer.nsecsElapsed() / 1e9;

        const QString dir = DatabaseFixture::TempDir();
        const QString plainFile = DatabaseFixture::MakeDatabase(dir + QStringLiteral("/plain.mdb"));
        const double plain = PlainInsertSeconds(plainFile, 1, rows, oneTransaction);

        const QString file = DatabaseFixture::MakeDatabase(dir + QStringLiteral("/table.mdb"));
        TdmDataBase dm;
        dm.OpenDBConnection(file);
        dm.L3HalvernEventTbl->Open();
        dm.EventDS->SetDataSet(dm.L3HalvernEventTbl);
        dm.EventDS->SetEnabled(true);
        dm.DownloadTableUpdateFileSerialNum(QStringLiteral("0042"));
        const qint64 key = dm.L3DownLoadTbl->FieldByName(QStringLiteral("DownLoad"))->AsInteger();
        Table *t = dm.L3HalvernEventTbl;
        const BatchRowFields fields(*t);   // as the import's sink looks them up, once
        QElapsedTimer timer;
        timer.start();
        if (oneTransaction)
            dm.L3ADOConnection->BeginTransaction();
        for (const BatchRow &r : rows)
            AppendBatchRow(*t, fields, key, r);
        if (oneTransaction)
            dm.L3ADOConnection->CommitTransaction();
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        state.counters["rows_per_s"] = kRows / seconds;
        state.counters["plain_rows_per_s"] = kRows / plain;
        state.counters["ratio"] = seconds / plain;
        state.counters["reader_dates_rows_per_s"] = kRows / dateSeconds;
        if (t->RecordCount() != kRows)
            state.SkipWithError("row count differs");
        dm.L3ADOConnection->Close();
        QFile::remove(file);
        QFile::remove(plainFile);
    }
}

void BM_BatchRowAppendsCommittedEach(benchmark::State &state) { BatchRowAppends(state, false); }
BENCHMARK(BM_BatchRowAppendsCommittedEach)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

void BM_BatchRowAppendsInOneTransaction(benchmark::State &state) { BatchRowAppends(state, true); }
BENCHMARK(BM_BatchRowAppendsInOneTransaction)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_OpenDataModuleOnLargeDatabase)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) { return BenchLargeDatabase::Main(argc, argv); }
