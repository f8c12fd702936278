// Decoding a 100,000-record log file (16,000 complete batches) into batch rows in memory, against
// the bare way of the same work in the same run: a C loop decoding the same records into the same
// rows, with their date texts and their texts. Target: within 3x (printed as the ratio).
// Run: build/bench/bench_logdecode --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "BenchPlainDecode.h"
#include "core/LogRecords.h"
#include "store/dataaccess/JetSql.h"
#include "support/LogFileWriter.h"
#include <benchmark/benchmark.h>
#include <QList>
#include <cstdio>
#include <map>
#include <string>

namespace JetSql = DataAccess::JetSql;

namespace {

constexpr int Records = 100000;
constexpr int Batches = 16000;

// Built once, on the first call, as a function-local static, so both benchmarks decode the same
// bytes and the building stays out of every timed loop.
const QByteArray &LogFile()
{
    static const QByteArray bytes = [] {
        LogFileWriter w;
        for (int i = 0; i < Batches; ++i) {
            LogBatch b;
            // Each field takes i modulo a different number, so neighbouring batches differ in
            // date, time, weights and texts; for example, i = 13 gives year 2021, month 2 and day
            // 14.
            b.Date = LogWords::Date(2020 + i % 6, 1 + i % 12, 1 + i % 28);
            b.StartTime = LogWords::Time(i % 24, i % 60, (i * 7) % 60);
            b.EndTime = LogWords::Time(i % 24, (i + 9) % 60, (i * 11) % 60);
            b.TargetWeight = std::uint16_t(1000 + i % 4000);
            b.TotalWeight = std::uint16_t(990 + i % 4000);
            b.Buckets = std::uint16_t(1 + i % 9);
            b.Product = "PRODUCT " + QByteArray::number(i % 97);
            b.Truck = "TRK" + QByteArray::number(i % 500);
            w.Batch(b);
        }
        // Pads with non-batch records until the total is exactly Records; this relies on
        // RecordCount already counting the records the batches wrote.
        while (w.RecordCount() < Records)   // power-on and other non-batch records
            w.Record({LogWords::Event(1, w.RecordCount() % 40), 0, 0, 0, {}, 0, 0});
        return w.Bytes();
    }();
    return bytes;
}

void BM_DecodeToRows(benchmark::State &state)
{
    const QByteArray &file = LogFile();
    // A fresh reader, record and list on each pass, reset for the file before reading, so nothing
    // from an earlier pass carries into this one.
    for (auto _ : state) {
        BtchRec_t btchRec;
        LogReader reader(btchRec);
        reader.ResetForFile();
        QList<BatchRow> rows;
        rows.reserve(Batches);
        const LogReadResult r = reader.ReadLogData(file, [&](const BatchRow &row) { rows.append(row); });
        // The rows the callback received and the reader's own EndCount must both equal Batches;
        // the filler records must add to neither.
        if (rows.size() != Batches || r.EndCount != Batches)
            state.SkipWithError("wrong number of batches");
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["records/s"] =
        benchmark::Counter(double(Records), benchmark::Counter::kIsIterationInvariantRate);
}

// The C decode gives the reader's rows: same count, same date texts, texts and values.
bool SameRows(const QList<BatchRow> &rows, const std::vector<BenchPlainDecode::Row> &plain)
{
    if (rows.size() != qsizetype(plain.size()))
        return false;
    for (size_t i = 0; i < plain.size(); ++i) {
        const BatchRow &r = rows[qsizetype(i)];
        const BenchPlainDecode::Row &p = plain[i];
        // Dates are compared as the storage text JetSql writes, since the C decode holds them as
        // text; the strings are compared as UTF-8 bytes.
        if (JetSql::DateTimeToStorage(r.DateTime) != QLatin1String(p.start) ||
            JetSql::DateTimeToStorage(r.EndDateTime) != QLatin1String(p.end) || r.StartWeight != p.startWeight ||
            r.TotalWeight != p.totalWeight || r.NoOfBuckets != p.buckets ||
            r.Product.toUtf8() != QByteArray(p.product) || r.TruckID.toUtf8() != QByteArray(p.truck))
            return false;
    }
    return true;
}

void BM_PlainDecode(benchmark::State &state)
{
    const QByteArray &file = LogFile();
    std::vector<BenchPlainDecode::Row> rows;
    rows.reserve(Batches);
    {
        BtchRec_t btchRec;
        LogReader reader(btchRec);
        reader.ResetForFile();
        QList<BatchRow> readerRows;
        reader.ReadLogData(file, [&](const BatchRow &row) { readerRows.append(row); });
        BenchPlainDecode::Decode(file.constData(), size_t(file.size()), rows);
        if (!SameRows(readerRows, rows))
            state.SkipWithError("the C decode's rows differ from the reader's");
    }
    for (auto _ : state) {
        // The same vector goes in on every pass, reusing the reserve above; the check requires it
        // to hold exactly Batches rows after each call.
        const int ends = BenchPlainDecode::Decode(file.constData(), size_t(file.size()), rows);
        if (ends != Batches || rows.size() != size_t(Batches))
            state.SkipWithError("wrong number of batches");
        benchmark::DoNotOptimize(rows.data());
        benchmark::ClobberMemory();
    }
    state.counters["records/s"] =
        benchmark::Counter(double(Records), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_DecodeToRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDecode)->Unit(benchmark::kMillisecond);

// Prints the reader's time as a multiple of the C decode's (medians when repeated), which holds
// on a noisy machine.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keeps one time per function: a single iteration run when not repeated, otherwise the median
    // aggregate. Errored runs are left out, and a later entry replaces an earlier one.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (!run.error_occurred &&
                (run.run_type == Run::RT_Iteration ? run.repetitions <= 1 : run.aggregate_name == "median"))
                m_times[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // Prints only when both benchmarks ran, which a filter may prevent, and the C time is
        // positive; for example, 6.0 ms against 2.0 ms prints 3.00.
        const auto reader = m_times.find("BM_DecodeToRows"), plain = m_times.find("BM_PlainDecode");
        if (reader != m_times.end() && plain != m_times.end() && plain->second > 0)
            std::printf("decode to rows / C decode: %.2f\n", reader->second / plain->second);
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // Unknown arguments end the program with 1 before anything runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The reporter both prints the usual console output and collects the times its Finalize
    // divides.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
