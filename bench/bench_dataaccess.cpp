// Read benchmarks of the data-access layer on 50,000 downloads and 1,000,000 batch rows, each
// against bare SQLite doing the same work in the same run:
//  (a) a one-month FORMAT(DateTime, 'yyyy/MM/dd') BETWEEN filter read to its end through a Query,
//      against the same WHERE on the stored text (/0); and the FORMAT test alone over every row
//      (written so that no range is put in front of it), which is what the filter cost before (/1).
//  (b) a 1,000,000-row query read to its end, every field of every row, against a bare
//      sqlite3_step loop reading every column.
//  (c) steps back to rows anywhere in that query (and one row back across the kept window),
//      against a bare statement replaying from row 0 to the same row.
// Run: build/bench/bench_dataaccess --benchmark_repetitions=5
#include "store/dataaccess/DataSet.h"
#include "store/dataaccess/JetSql.h"
#include "BenchLargeDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>
#include <sqlite3.h>
#include <vector>

namespace {

using BenchLargeDatabase::File;
using BenchLargeDatabase::kBatchRows;

// The bare side of a comparison: its seconds, and its rows in rows.
double BareSeconds(const char *sql, qint64 &rows, qint64 stopAfter = -1);

void OpenOn(Connection &c, const QString &file)
{
    c.SetConnectionString(QStringLiteral("Data Source=") + file + u';');
    c.Open();
}

// Reads every column of every row as a caller of the C API would; returns the rows.
qint64 BareRead(sqlite3 *db, const char *sql, qint64 stopAfter = -1)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    qint64 rows = 0;
    const int n = sqlite3_column_count(st);
    double sink = 0;
    while ((stopAfter < 0 || rows <= stopAfter) && sqlite3_step(st) == SQLITE_ROW) {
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
    sqlite3_finalize(st);
    return rows;
}

double Seconds(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

double BareSeconds(const char *sql, qint64 &rows, qint64 stopAfter)
{
    sqlite3 *db = nullptr;
    sqlite3_open(File().toUtf8().constData(), &db);
    QElapsedTimer timer;
    timer.start();
    rows = BareRead(db, sql, stopAfter);
    const double seconds = Seconds(timer);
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
        qint64 bareRows = 0;
        const double bare = BareSeconds(everyRow ? "SELECT count(*) FROM EventTable WHERE DateTime >= '2022-03-01' "
                                                   "AND DateTime < '2022-04-01'"
                                                 : "SELECT * FROM EventTable WHERE DateTime >= '2022-03-01' "
                                                   "AND DateTime < '2022-04-01'", bareRows);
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
        state.counters["bare_text_where_s"] = bare;
        state.counters["ratio_vs_bare"] = seconds / bare;
        if (everyRow)
            state.counters["us_per_row_scanned"] = seconds * 1e6 / double(kBatchRows);
        else if (rows != bareRows || rows == 0)
            state.SkipWithError("rows differ from the bare select");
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
    std::mt19937 random(11);
    for (auto _ : state) {
        Connection c;
        OpenOn(c, File());
        Query q(&c);
        q.SQL().Add(QStringLiteral("SELECT * FROM EventTable"));
        q.Open();
        q.Last();
        double sink = 0;
        // Jumps to rows anywhere, each further back than the kept window reaches.
        std::vector<double> jumps;
        qint64 row = kBatchRows - 1;
        for (int i = 0; i < 100; ++i) {
            row = qint64(random() % kBatchRows);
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

        // The plain way of reaching a row behind a forward-only statement: replay from row 0.
        std::vector<double> replays;
        for (int i = 0; i < 5; ++i) {
            qint64 rows = 0;
            replays.push_back(BareSeconds("SELECT * FROM EventTable", rows, qint64(random() % kBatchRows)) * 1e3);
        }

        const double median = Median(jumps);
        state.SetIterationTime(median / 1e3);
        state.counters["jump_median_ms"] = median;
        state.counters["jump_max_ms"] = *std::max_element(jumps.begin(), jumps.end());
        state.counters["prior_worst_ms"] = worstPrior;
        state.counters["bare_replay_median_ms"] = Median(replays);
        state.counters["ratio_vs_bare_replay"] = median / Median(replays);
    }
}
BENCHMARK(BM_StepBack)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) { return BenchLargeDatabase::Main(argc, argv); }
