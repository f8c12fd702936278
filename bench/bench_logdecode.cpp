// Decoding a 100,000-record log file (16,000 complete batches) into batch rows in memory, against
// the plain way of touching the same records (read each record's fields and count end records).
#include "core/LogRecords.h"
#include "support/LogFileWriter.h"
#include <benchmark/benchmark.h>
#include <QList>
#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int Records = 100000;
constexpr int Batches = 16000;

const QByteArray &LogFile()
{
    static const QByteArray bytes = [] {
        LogFileWriter w;
        for (int i = 0; i < Batches; ++i) {
            LogBatch b;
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
        while (w.RecordCount() < Records)   // power-on and other non-batch records
            w.Record({LogWords::Event(1, w.RecordCount() % 40), 0, 0, 0, {}, 0, 0});
        return w.Bytes();
    }();
    return bytes;
}

void BM_DecodeToRows(benchmark::State &state)
{
    const QByteArray &file = LogFile();
    for (auto _ : state) {
        BtchRec_t btchRec;
        LogReader reader(btchRec);
        reader.ResetForFile();
        QList<BatchRow> rows;
        rows.reserve(Batches);
        const LogReadResult r = reader.ReadLogData(file, [&](const BatchRow &row) { rows.append(row); });
        if (rows.size() != Batches || r.EndCount != Batches)
            state.SkipWithError("wrong number of batches");
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["records/s"] =
        benchmark::Counter(double(Records), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PlainRecordScan(benchmark::State &state)
{
    const QByteArray &file = LogFile();
    for (auto _ : state) {
        int ends = 0;
        HalverinRec_t rec;
        for (qsizetype pos = 0; pos + LogRecordSize <= file.size(); pos += LogRecordSize) {
            ReadHalverinRec(file.constData() + pos, rec);
            ends += (rec.DataType & 0x78FF) == 0x1008;
            benchmark::DoNotOptimize(rec);
        }
        if (ends != Batches)
            state.SkipWithError("wrong number of end records");
    }
    state.counters["records/s"] =
        benchmark::Counter(double(Records), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_DecodeToRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRecordScan)->Unit(benchmark::kMillisecond);

// Prints the reader's time as a multiple of the plain scan's, which holds on a noisy machine.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                m_times[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto reader = m_times.find("BM_DecodeToRows"), plain = m_times.find("BM_PlainRecordScan");
        if (reader != m_times.end() && plain != m_times.end() && plain->second > 0)
            std::printf("decode to rows / plain record scan: %.2f\n", reader->second / plain->second);
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
