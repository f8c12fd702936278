// The report's date display format on every row: the shipped templates' "dd mmm yyyy hh:mm:am/pm"
// through Report::Format::FormatValue (the pattern compiled once, applied to each value), against Qt's
// QLocale::toString with the same format in Qt's letters ("dd MMM yyyy hh:mm:ap"), which writes the
// same text, on the same 100,000 values in the same run.
// Run: build/bench/bench_datepattern --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "reports/engine/ReportFormat.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr int kValues = 100000;

const std::vector<QDateTime> &Values()
{
    static const std::vector<QDateTime> values = [] {
        std::vector<QDateTime> v;
        const QDateTime start(QDate(2020, 1, 5), QTime(6, 7, 8), Qt::UTC);
        for (int i = 0; i < kValues; ++i)
            v.push_back(start.addSecs(qint64(i) * 3637));
        return v;
    }();
    return values;
}

void BM_ReportDateFormat(benchmark::State &state)
{
    const QLocale locale(QStringLiteral("en_GB"));
    const QString pattern = QStringLiteral("dd mmm yyyy hh:mm:am/pm");
    const QString qtFormat = QStringLiteral("dd MMM yyyy hh:mm:ap");
    for (auto _ : state) {
        qsizetype bareSize = 0;
        QElapsedTimer bareTimer;
        bareTimer.start();
        for (const QDateTime &v : Values())
            bareSize += locale.toString(v, qtFormat).size();
        const double bare = double(bareTimer.nsecsElapsed()) / 1e9;

        qsizetype size = 0;
        QElapsedTimer timer;
        timer.start();
        for (const QDateTime &v : Values())
            size += Report::Format::FormatValue(Report::Format::Kind::DateTime, pattern, v, locale).size();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;

        state.SetIterationTime(seconds);
        state.counters["ns_per_value"] = seconds * 1e9 / kValues;
        state.counters["bare_ns_per_value"] = bare * 1e9 / kValues;
        state.counters["ratio_vs_bare"] = seconds / bare;
        const QDateTime &first = Values().front();
        if (size != bareSize || Report::Format::FormatValue(Report::Format::Kind::DateTime, pattern, first, locale) !=
                                    locale.toString(first, qtFormat))
            state.SkipWithError("the texts differ from Qt's");
    }
}
BENCHMARK(BM_ReportDateFormat)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
