// Instant text coding: the lock-free fast paths that every entry read and
// write goes through, and the locked formatter fallback for comparison.
#include "JournalCore/Entries/ISO8601.h"

#include <benchmark/benchmark.h>
#include <QDateTime>

namespace {

const QDateTime instant = QDateTime::fromMSecsSinceEpoch(1'709'648'553'900, Qt::UTC);

void fastFormat(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(jg::ISO8601::fastString(instant));
    }
}
BENCHMARK(fastFormat);

void formatThroughString(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(jg::ISO8601::string(instant));
    }
}
BENCHMARK(formatThroughString);

void fastParse(benchmark::State& state)
{
    const QString text = QStringLiteral("2024-03-05T14:22:33.900Z");
    for (auto _ : state) {
        benchmark::DoNotOptimize(jg::ISO8601::fastDate(text));
    }
}
BENCHMARK(fastParse);

void fastParseWithOffset(benchmark::State& state)
{
    const QString text = QStringLiteral("2024-03-05T16:22:33.900+02:00");
    for (auto _ : state) {
        benchmark::DoNotOptimize(jg::ISO8601::fastDate(text));
    }
}
BENCHMARK(fastParseWithOffset);

void fastParseMillisecondsOnly(benchmark::State& state)
{
    const QByteArray text("2024-03-05T14:22:33.900Z");
    for (auto _ : state) {
        benchmark::DoNotOptimize(jg::ISO8601::fastMilliseconds(text));
    }
}
BENCHMARK(fastParseMillisecondsOnly);

void formatterFallbackFormat(benchmark::State& state)
{
    const QDateTime early = QDateTime::fromMSecsSinceEpoch(-2'208'988'800'001, Qt::UTC);
    for (auto _ : state) {
        benchmark::DoNotOptimize(jg::ISO8601::string(early));
    }
}
BENCHMARK(formatterFallbackFormat);

void formatterFallbackParse(benchmark::State& state)
{
    const QString text = QStringLiteral("2024-03-05T14:22:33.9Z");
    for (auto _ : state) {
        benchmark::DoNotOptimize(jg::ISO8601::date(text));
    }
}
BENCHMARK(formatterFallbackParse);

// Many threads parsing at once, as the store's parallel scan does: the fast
// path shares nothing, so time per call should not grow with threads.
BENCHMARK(fastParse)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();

} // namespace
