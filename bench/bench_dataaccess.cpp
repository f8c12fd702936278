// Read benchmarks of the data-access layer on 50,000 downloads and 1,000,000 batch rows, each
// against bare SQLite on the same file with the same pragmas doing the same work in the same run:
//  (a) a one-month FORMAT(DateTime, 'yyyy/MM/dd') BETWEEN filter read to its end through a Query,
//      against the same range on the stored text read bare (/0); and the FORMAT test alone over
//      every row, counted (written so that no range is put in front of it), against a bare count
//      of the same full scan testing the day text of each row (/1).
//  (b) a 1,000,000-row query read to its end, every field of every row, against a bare
//      sqlite3_step loop reading every column.
//  (c) steps back to rows anywhere in that query (and one row back across the kept window),
//      against a bare statement reaching the same rows the same way: run again from the row half
//      a window before the target (OFFSET) and read up to it, every column.
// Run: build/bench/bench_dataaccess --benchmark_repetitions=5
#include "BenchLargeDatabase.h"
#include "store/dataaccess/JetSql.h"
#include "store/dataaccess/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>
#include <sqlite3.h>
#include <vector>

namespace JetSql = DataAccess::JetSql;
using DataAccess::Connection;
using DataAccess::DataSet;
using DataAccess::Query;

namespace {

using BenchLargeDatabase::File;
using BenchLargeDatabase::kBatchRows;

// The file opened bare with the pragmas the program's connection sets.
sqlite3 *BareOpen()
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(File().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, "PRAGMA mmap_size=268435456; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL",
                 nullptr, nullptr, nullptr);
    return db;
}

void OpenOn(Connection &c, const QString &file)
{
    c.SetConnectionString(QStringLiteral("Data Source=") + file + u';');
    c.Open();
}

// Reads every column of up to stopAfter rows (all when negative) of a prepared statement as a
// caller of the C API would; returns the rows.
qint64 BareRead(sqlite3_stmt *st, qint64 stopAfter = -1)
{
    qint64 rows = 0;
    const int n = sqlite3_column_count(st);
    double sink = 0;
    while ((stopAfter < 0 || rows < stopAfter) && sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: sink += double(sqlite3_column_int64(st, i)); break;
            case SQLITE_FLOAT: sink += sqlite3_column_double(st, i); break;
            case SQLITE_TEXT: sink += sqlite3_column_bytes(st, i); sqlite3_column_text(st, i); break;
            default: break;
            }
        }
        ++rows;
    }
    benchmark::DoNotOptimize(sink);
    return rows;
}

double Seconds(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

// The bare side of a comparison: its seconds, and its rows in rows. Timed from the prepare, as
// the program's side is timed from building its query.
double BareSeconds(const char *sql, qint64 &rows)
{
    sqlite3 *db = BareOpen();
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    rows = BareRead(st);
    const double seconds = Seconds(timer);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return seconds;
}

// Every field of the current row, as a grid or report takes it.
void ReadFields(DataSet &ds, double &sink)
{
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const QVariant v = ds.Fields(i)->Value();
        sink += v.isNull() ? 0 : 1;
    }
}

qint64 ReadToEnd(Query &q)
{
    double sink = 0;
    qint64 rows = 0;
    for (q.First(); !q.Eof(); q.Next(), ++rows)
        ReadFields(q, sink);
    benchmark::DoNotOptimize(sink);
    return rows;
}

QString Day(int y, int m, int d)
{
    return QStringList{QString::number(y), QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')),
                       QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0'))}.join(JetSql::DateSeparator());
}

// Argument 0: the day range read to its end (the range in front of FORMAT serves it).
// Argument 1: the FORMAT test alone on each of the 1,000,000 rows ("|| ''" keeps it as written),
// counted; what the filter cost before the range existed.
void BM_DayRangeFilter(benchmark::State &state)
{
    const bool everyRow = state.range(0) == 1;
    for (auto _ : state) {
        // The same shapes bare: the day range on the stored text; a count over the full scan
        // testing each row's day text (in the stored form, so no conversion of ours is needed).
        qint64 bareRows = 0;
        sqlite3 *bareDb = BareOpen();
        QElapsedTimer bareTimer;
        bareTimer.start();
        sqlite3_stmt *bareSt = nullptr;
        sqlite3_prepare_v2(bareDb, everyRow ? "SELECT count(*) FROM EventTable WHERE "
                                              "substr(DateTime, 1, 10) || '' BETWEEN '2022-03-01' AND '2022-03-31'"
                                            : "SELECT * FROM EventTable WHERE DateTime >= '2022-03-01' "
                                              "AND DateTime < '2022-04-01'",
                           -1, &bareSt, nullptr);
        bareRows = everyRow ? (sqlite3_step(bareSt) == SQLITE_ROW ? sqlite3_column_int64(bareSt, 0) : -1)
                            : BareRead(bareSt);
        const double bare = Seconds(bareTimer);
        sqlite3_finalize(bareSt);
        sqlite3_close(bareDb);
        Connection c;
        OpenOn(c, File());
        QElapsedTimer timer;
        timer.start();
        Query q(&c);
        q.SQL().Add(everyRow ? QStringLiteral("SELECT count(*) FROM EventTable WHERE "
                                              "FORMAT(DateTime, 'yyyy/MM/dd') || '' BETWEEN :F AND :T")
                             : QStringLiteral("SELECT * FROM EventTable WHERE "
                                              "FORMAT(DateTime, 'yyyy/MM/dd') BETWEEN :F AND :T"));
        q.ParamByName(QStringLiteral("F"))->SetValue(Day(2022, 3, 1));
        q.ParamByName(QStringLiteral("T"))->SetValue(Day(2022, 3, 31));
        q.Open();
        const qint64 rows = everyRow ? q.Fields(0)->AsInteger() : ReadToEnd(q);
        const double seconds = Seconds(timer);
        state.SetIterationTime(seconds);
        state.counters["rows"] = double(rows);
        state.counters["bare_s"] = bare;
        state.counters["ratio_vs_bare"] = seconds / bare;
        if (everyRow)
            state.counters["us_per_row_scanned"] = seconds * 1e6 / double(kBatchRows);
        if (rows != bareRows || rows == 0)
            state.SkipWithError("rows differ from the bare statement");
    }
}
BENCHMARK(BM_DayRangeFilter)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReadWholeQuery(benchmark::State &state)
{
    for (auto _ : state) {
        qint64 bareRows = 0;
        const double bare = BareSeconds("SELECT * FROM EventTable", bareRows);
        Connection c;
        OpenOn(c, File());
        QElapsedTimer timer;
        timer.start();
        Query q(&c);
        q.SQL().Add(QStringLiteral("SELECT * FROM EventTable"));
        q.Open();
        const qint64 rows = ReadToEnd(q);
        const double seconds = Seconds(timer);
        state.SetIterationTime(seconds);
        state.counters["rows"] = double(rows);
        state.counters["us_per_row"] = seconds * 1e6 / double(rows);
        state.counters["bare_step_loop_s"] = bare;
        state.counters["ratio_vs_bare"] = seconds / bare;
        if (rows != bareRows)
            state.SkipWithError("rows differ from the bare loop");
    }
}
BENCHMARK(BM_ReadWholeQuery)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_StepBack(benchmark::State &state)
{
    // The program reaches a row outside its window by running the statement again from half a
    // window before it and reading up to it; the bare side does those steps on the same rows.
    constexpr qint64 kHalfWindow = 1024;
    std::mt19937 random(11);
    for (auto _ : state) {
        std::vector<qint64> targets;
        for (int i = 0; i < 100; ++i)
            targets.push_back(qint64(random() % kBatchRows));

        Connection c;
        OpenOn(c, File());
        Query q(&c);
        q.SQL().Add(QStringLiteral("SELECT * FROM EventTable"));
        q.Open();
        q.Last();
        double sink = 0;
        // Jumps to rows anywhere, each further back than the kept window reaches.
        std::vector<double> jumps;
        for (const qint64 row : targets) {
            QElapsedTimer t;
            t.start();
            q.MoveTo(row);
            ReadFields(q, sink);
            jumps.push_back(Seconds(t) * 1e3);
        }
        // Row by row back across the edge of the kept window near the end.
        q.MoveTo(kBatchRows - 1);
        double worstPrior = 0;
        for (int i = 0; i < 3000; ++i) {
            QElapsedTimer t;
            t.start();
            q.Prior();
            ReadFields(q, sink);
            worstPrior = std::max(worstPrior, Seconds(t) * 1e3);
        }
        benchmark::DoNotOptimize(sink);

        sqlite3 *db = BareOpen();
        sqlite3_stmt *from = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM (SELECT * FROM EventTable) LIMIT -1 OFFSET ?", -1, &from, nullptr);
        std::vector<double> bare;
        for (const qint64 row : targets) {
            QElapsedTimer t;
            t.start();
            const qint64 start = std::max<qint64>(0, row - kHalfWindow);
            sqlite3_reset(from);
            sqlite3_bind_int64(from, 1, start);
            BareRead(from, row - start + 1);
            sqlite3_reset(from);
            bare.push_back(Seconds(t) * 1e3);
        }
        sqlite3_finalize(from);
        sqlite3_close(db);

        const double median = Median(jumps);
        state.SetIterationTime(median / 1e3);
        state.counters["jump_median_ms"] = median;
        state.counters["jump_max_ms"] = *std::max_element(jumps.begin(), jumps.end());
        state.counters["prior_worst_ms"] = worstPrior;
        state.counters["bare_median_ms"] = Median(bare);
        state.counters["ratio_vs_bare"] = median / Median(bare);
    }
}
BENCHMARK(BM_StepBack)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) { return BenchLargeDatabase::Main(argc, argv); }
