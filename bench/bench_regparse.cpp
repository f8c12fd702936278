// The settings file read into keys and values (RegFile::parseHive: decoding, the lines, each value's
// name, type and data, the look-up index by name) at 10,000, 100,000 and 400,000 values, against a
// plain line loop over the same bytes that splits the same lines into the same key and
// name/value-text pairs, in the same run. The ratio stays the same at every size when the read
// grows with the file's length only. Both sides are timed in the thread's CPU time, which a busy
// shared machine disturbs less than the clock on the wall.
// Run: build/bench/bench_regparse --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "platform/RegFile.h"

#include <benchmark/benchmark.h>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The program's key with count values: texts, numbers and 8-byte binaries in turn.
QByteArray SettingsFile(int count)
{
    QByteArray text = "Windows Registry Editor Version 5.00\r\n\r\n"
                      "[HKEY_CURRENT_USER\\software\\Korvane\\HalverinLoggerUSB]\r\n";
    text.reserve(qsizetype(count) * 40);
    for (int i = 0; i < count; ++i) {
        text += "\"Value " + QByteArray::number(i) + "\"=";
        switch (i % 3) {
        case 0: text += "\"C:\\\\Data\\\\Site " + QByteArray::number(i) + ".mdb\""; break;
        case 1: text += "dword:" + QByteArray::number(i, 16).rightJustified(8, '0'); break;
        default: text += "hex:00,00,00,00,00,00,04,40"; break;
        }
        text += "\r\n";
    }
    text += "\r\n";
    return text;
}

double ThreadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct BarePair {
    std::string_view key;
    std::string name, value;
};

// The same lines split into key and name/value text, each kept as a string of its own; nothing
// decoded.
std::vector<BarePair> BareSplit(const QByteArray &bytes)
{
    std::vector<BarePair> pairs;
    const std::string_view all(bytes.constData(), size_t(bytes.size()));
    std::string_view key;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string_view::npos)
            end = all.size();
        std::string_view line = all.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            key = line.substr(1, line.size() - 2);
        } else if (line.front() == '"') {
            const size_t eq = line.find("\"=", 1);
            if (eq != std::string_view::npos)
                pairs.push_back({key, std::string(line.substr(1, eq - 1)), std::string(line.substr(eq + 2))});
        }
    }
    return pairs;
}

void BM_SettingsFileRead(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QByteArray bytes = SettingsFile(count);
    for (auto _ : state) {
        const double bareStart = ThreadSeconds();
        const std::vector<BarePair> pairs = BareSplit(bytes);
        const double bare = ThreadSeconds() - bareStart;

        const double start = ThreadSeconds();
        const RegFile::Hive hive = RegFile::parseHive(bytes);
        const double seconds = ThreadSeconds() - start;

        state.SetIterationTime(seconds);
        state.counters["ms"] = seconds * 1e3;
        state.counters["bare_ms"] = bare * 1e3;
        state.counters["ns_per_value"] = seconds * 1e9 / count;
        state.counters["ratio_vs_bare"] = seconds / bare;
        const QString last = QStringLiteral("value %1").arg(count - 1);
        if (hive.keys().size() != 1 || hive.keys()[0].values.size() != qsizetype(pairs.size())
            || !hive.findValue(QStringLiteral("hkey_current_user\\SOFTWARE\\korvane\\halverinloggerusb"), last))
            state.SkipWithError("the read lost values");
    }
}
BENCHMARK(BM_SettingsFileRead)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(400000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
