// Report query benchmarks on 50,000 downloads and 1,000,000 batch rows with 200 registered units.
//  (a) the all-units statement with a one-month range, to its first row (target: under 0.2 s);
//  (b) the all-units statement with "No Date (All)", every row streamed through the query, with
//      the growth of the process's own memory while it streams (the rows must not be loaded at
//      once; pages of the database file that the engine maps are shown apart);
//  (c) ReportAllData's unit check over every download (target: at most 1.5 times the bare way).
// Each against the plain way of the same answer in the same iteration: the same SELECT run bare on
// SQLite (for (a) in the form a range on the stored date text takes, served by the date index;
// for (c) the check's own statements, the first read to its end, in the order program, bare,
// bare, program), on the same file with the pragmas the program's connection sets; each prints
// the ratio.
// Run: build/bench/bench_reportqueries --benchmark_report_aggregates_only=true
#include "BenchAlternate.h"
#include "BenchBareSqlite.h"
#include "BenchLargeDatabase.h"
#include "platform/Dialogs.h"
#include "reports/ReportQueries.h"
#include "store/L3Data.h"
#include "support/DatabaseFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <optional>
#include <sqlite3.h>

using DataAccess::Field;
using DataAccess::Query;

namespace {

using BenchLargeDatabase::kBatchRows;
using BenchLargeDatabase::StatusKb;
QString g_file;

struct Bare : BareDb {
    Bare() : BareDb(g_file) {}
};

struct DataModule {
    TdmDataBase dm;
    DataModule()
    {
        dm.OpenDBConnection(g_file);
        dm.L3EquipmentTbl->SetActive(true);
    }
};

const char *const kBareColumns =
    "SELECT EventTable.DownLoad, EventTable.Product,  EventTable.TruckID, EventTable.DateTime,  "
    "EventTable.NoOfBuckets, EventTable.EndDateTime, EventTable.TotalWeight,  EventTable.StartWeight,  "
    "DownLoadReqTable.DownLoad, DownLoadReqTable.DovraID, EquipmentTable.Description FROM EquipmentTable INNER JOIN "
    "(EventTable INNER JOIN DownloadReqTable ON EventTable.DownLoad = DownloadReqTable.DownLoad) ON "
    "EquipmentTable.SerialNumber = DownloadReqTable.DovraID";
const char *const kBareOrder =
    " ORDER BY DownloadReqTable.DovraID, DownLoadReqTable.DownLoad, EquipmentTable.Description, EventTable.DateTime;";

void Report(benchmark::State &state, double layerMs, double bareMs)
{
    state.SetIterationTime(layerMs / 1e3);
    state.counters["layer_ms"] = layerMs;
    state.counters["bare_ms"] = bareMs;
    state.counters["ratio_vs_bare"] = layerMs / bareMs;
}

// (a) February 2020, about 14,000 batch rows of 50 units.
void BM_AllUnitsMonthToFirstRow(benchmark::State &state)
{
    DataModule m;
    Bare bare;
    const ReportQueries::Choice month{false, QDateTime(QDate(2020, 2, 1), QTime(10, 0)),
                                      QDateTime(QDate(2020, 2, 29), QTime(10, 0)), QString()};
    const QByteArray sql = QByteArray(kBareColumns) +
                           " WHERE EventTable.DateTime >= '2020-02-01' AND EventTable.DateTime < '2020-03-01'" +
                           kBareOrder;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        Query &q = *m.dm.L3EventQuery;
        ReportQueries::Refill(q, ReportQueries::AllUnitsBatches(month));
        q.First();
        const QString first = q.FieldByName(QStringLiteral("DovraID"))->AsString();
        const double layer = timer.nsecsElapsed() / 1e6;

        timer.restart();
        sqlite3_stmt *st = bare.Prepare(sql.constData());
        const bool row = sqlite3_step(st) == SQLITE_ROW;
        const QString bareFirst = row ? QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 9))) : QString();
        sqlite3_finalize(st);
        const double plain = timer.nsecsElapsed() / 1e6;
        if (first != bareFirst || first.isEmpty())
            state.SkipWithError("the two ways found different first rows");
        Report(state, layer, plain);
    }
}
BENCHMARK(BM_AllUnitsMonthToFirstRow)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

// (b) every batch row of a registered unit (all 1,000,000), read one by one.
void BM_AllUnitsNoDateStreamed(benchmark::State &state)
{
    DataModule m;
    Bare bare;
    const ReportQueries::Choice all{true, QDateTime(), QDateTime(), QString()};
    const QByteArray sql = QByteArray(kBareColumns) + kBareOrder;
    for (auto _ : state) {
        const double anonBefore = StatusKb("RssAnon:"), fileBefore = StatusKb("RssFile:");
        double anonPeak = anonBefore, filePeak = fileBefore;
        QElapsedTimer timer;
        timer.start();
        Query &q = *m.dm.L3EventQuery;
        ReportQueries::Refill(q, ReportQueries::AllUnitsBatches(all));
        Field *weight = q.FieldByName(QStringLiteral("TotalWeight"));
        qint64 rows = 0;
        double sum = 0;
        for (q.First(); !q.Eof(); q.Next()) {
            sum += weight->AsFloat();
            if (++rows % 50000 == 0) {
                anonPeak = std::max(anonPeak, StatusKb("RssAnon:"));
                filePeak = std::max(filePeak, StatusKb("RssFile:"));
            }
        }
        const double layer = timer.nsecsElapsed() / 1e6;
        q.Close();

        timer.restart();
        sqlite3_stmt *st = bare.Prepare(sql.constData());
        qint64 bareRows = 0;
        double bareSum = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            bareSum += sqlite3_column_double(st, 6);
            ++bareRows;
        }
        sqlite3_finalize(st);
        const double plain = timer.nsecsElapsed() / 1e6;
        if (rows != kBatchRows || bareRows != rows || sum != bareSum)
            state.SkipWithError("the two ways read different rows");
        Report(state, layer, plain);
        state.counters["rows"] = double(rows);
        state.counters["anon_growth_mb"] = (anonPeak - anonBefore) / 1024.0;
        state.counters["mapped_file_growth_mb"] = (filePeak - fileBefore) / 1024.0;
    }
}
BENCHMARK(BM_AllUnitsNoDateStreamed)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

// (c) ReportAllData's first two steps (the query of every download opened, then every download's
// unit looked up in the register; all registered: no message box, the register on the last unit
// found), against the check's statements through SQLite's C API, the first read to its end.
void BM_UnitCheck(benchmark::State &state)
{
    DataModule m;
    Bare bare;
    ScriptedResponder dialogs;
    Query &downloads = *m.dm.L3DownLoadEventQuery;
    std::optional<BareUnitCheck> plain;
    const auto program = [&] {
        QElapsedTimer timer;
        timer.start();
        ReportQueries::Refill(downloads, ReportQueries::AllDownloads());
        ReportQueries::CheckUnitsRegistered(downloads, *m.dm.L3EquipmentTbl);
        return timer.nsecsElapsed() / 1e6;
    };
    const auto bareWay = [&] {
        QElapsedTimer timer;
        timer.start();
        plain.emplace(bare);
        return timer.nsecsElapsed() / 1e6;
    };
    for (auto _ : state) {
        const SideTimes t = Alternate(program, bareWay);
        const QString unit = m.dm.L3EquipmentTbl->FieldByName(QStringLiteral("SerialNumber"))->AsString();
        if (!plain->unregistered.empty() || !dialogs.Records().isEmpty() || !downloads.Eof() ||
            plain->lastFound.empty() || unit != QString::fromStdString(plain->lastFound))
            state.SkipWithError("the two ways ended differently");
        Report(state, t.program, t.bare);
    }
}
BENCHMARK(BM_UnitCheck)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("HV_BUILD_DIR"))
        qputenv("HV_BUILD_DIR", HV_BENCH_BUILD_DIR);
    g_file = BenchLargeDatabase::ReportFile();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
