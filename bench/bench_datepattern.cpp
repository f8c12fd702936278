// The report's date display format on every row: the shipped templates' "dd mmm yyyy hh:mm:am/pm"
// through Report::Format::FormatValue, as a memo formats its value, against a plain formatter
// written for this one format that writes the same text ("05 Jan 2020 06:07:am") from the same
// 100,000 date-times with the locale's month names; in each repetition program, bare, bare, program.
// Run: build/bench/bench_datepattern --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "BenchAlternate.h"
#include "reports/engine/ReportFormat.h"

#include <QElapsedTimer>
#include <array>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr int kValues = 100000;
const QString kPattern = QStringLiteral("dd mmm yyyy hh:mm:am/pm");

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

// "dd mmm yyyy hh:mm:am/pm" by hand: the fields of the date-time written digit by digit.
class PlainDateText {
public:
    explicit PlainDateText(const QLocale &locale)
    {
        for (int m = 1; m <= 12; ++m)
            m_months[size_t(m - 1)] = locale.monthName(m, QLocale::ShortFormat);
    }

    QString operator()(const QDateTime &value) const
    {
        int year = 0, month = 0, day = 0;
        value.date().getDate(&year, &month, &day);
        const QTime time = value.time();
        const QString &name = m_months[size_t(month - 1)];
        QString out(17 + name.size(), Qt::Uninitialized);
        char16_t *p = reinterpret_cast<char16_t *>(out.data());
        p = Digits(p, day, 2);
        *p++ = u' ';
        p = std::copy_n(reinterpret_cast<const char16_t *>(name.constData()), name.size(), p);
        *p++ = u' ';
        p = Digits(p, year, 4);
        *p++ = u' ';
        const int hour = time.hour();
        p = Digits(p, hour % 12 == 0 ? 12 : hour % 12, 2);
        *p++ = u':';
        p = Digits(p, time.minute(), 2);
        *p++ = u':';
        *p++ = hour < 12 ? u'a' : u'p';
        *p = u'm';
        return out;
    }

private:
    static char16_t *Digits(char16_t *p, int value, int width)
    {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            p[i] = char16_t(u'0' + value % 10);
        return p + width;
    }

    std::array<QString, 12> m_months;
};

// False when the two sides write a different text for any value.
bool SameTexts(const PlainDateText &plain, const QLocale &locale)
{
    for (const QDateTime &v : Values())
        if (Report::Format::FormatValue(Report::Format::Kind::DateTime, kPattern, v, locale) != plain(v))
            return false;
    return true;
}

void BM_ReportDateFormat(benchmark::State &state)
{
    const QLocale locale(QStringLiteral("en_GB"));
    const PlainDateText plain(locale);
    if (!SameTexts(plain, locale)) {
        state.SkipWithError("the plain formatter writes other texts than the program");
        return;
    }
    qsizetype size = 0, bareSize = 0;
    const auto program = [&] {
        QElapsedTimer timer;
        timer.start();
        for (const QDateTime &v : Values())
            size += Report::Format::FormatValue(Report::Format::Kind::DateTime, kPattern, v, locale).size();
        return double(timer.nsecsElapsed());
    };
    const auto bare = [&] {
        QElapsedTimer timer;
        timer.start();
        for (const QDateTime &v : Values())
            bareSize += plain(v).size();
        return double(timer.nsecsElapsed());
    };
    for (auto _ : state) {
        const SideTimes ns = Alternate(program, bare);
        state.SetIterationTime(ns.program / 1e9);
        state.counters["ns_per_value"] = ns.program / kValues;
        state.counters["bare_ns_per_value"] = ns.bare / kValues;
        state.counters["ratio_vs_bare"] = ns.program / ns.bare;
        if (size != bareSize)
            state.SkipWithError("the texts differ from the plain formatter's");
    }
}
BENCHMARK(BM_ReportDateFormat)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
