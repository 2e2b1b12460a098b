// The palette's search over a generated journal of 2,000 and 10,000
// entries: building the index once per opening, then `results` for every
// keystroke. Two query sets, each timed call by call:
//   - typed: every prefix of ten queries as a user types them (a word, two
//     words, a tag, a mood in each language, date phrases, an action, an
//     accented word and a miss);
//   - self-test: the fourteen fixed queries the built-in self-test times.
// Target: every call under 20 ms on 2,000 entries on one core. The counters
// give the mean ("per_call") and the slowest call ("max_ms") of the last
// pass in wall time, and the slowest in the calling thread's processor time
// ("max_cpu_ms", which a machine busy with other work inflates far less);
// the slowest query is printed once per run to standard error. A first pass
// outside the timing makes the shared tables and formatters, as the palette's
// first keystroke would.
#include "JournalGlimm/CommandPalette/CommandPaletteResults.h"
#include "JournalGlimm/L10n/L10n.h"
#include "support/BenchApplication.h"
#include "support/GeneratedJournal.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <QHash>

namespace {

using namespace jg;

const CalendarContext londonCalendar{QTimeZone("Europe/London"), Qt::Monday};
const QDateTime now(QDate(2026, 10, 21), QTime(12, 0), QTimeZone("Europe/London"));
const CommandPaletteContext context{};

QStringList typedQueries()
{
    const QStringList typed{"kopi",   "coffee morning", "#work",    "happy", "bahagia",
                            "12 oct", "last friday",    "settings", "café",  "xylophonist"};
    QStringList prefixes;
    for (const QString& query : typed) {
        for (qsizetype n = 1; n <= query.size(); ++n) {
            prefixes.append(query.left(n));
        }
    }
    return prefixes;
}

const QStringList selfTestQueries{"m",    "mo",   "mor",   "morn",   "morning", "coffee morning",
                                  "cafe", "zzzz", "#work", "12 oct", "happy",   "yesterday",
                                  "set",  "e"};

const CommandPaletteIndex& indexOf(int count)
{
    static QHash<int, CommandPaletteIndex> built;
    auto found = built.find(count);
    if (found == built.end()) {
        found = built.insert(count,
                             CommandPaletteIndex(GeneratedJournal::entries(count), londonCalendar, "en_GB"));
    }
    return *found;
}

double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void prepare()
{
    bench::application();
    L10n::setLaunchLanguage(AppLanguage::en);
}

void BM_IndexBuild(benchmark::State& state)
{
    prepare();
    const QList<Entry> entries = GeneratedJournal::entries(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(CommandPaletteIndex(entries, londonCalendar, "en_GB"));
    }
}
BENCHMARK(BM_IndexBuild)->Arg(2'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

void timeQueries(benchmark::State& state, const QStringList& queries, const char* name)
{
    prepare();
    const CommandPaletteIndex& index = indexOf(int(state.range(0)));
    for (const QString& query : queries) {
        benchmark::DoNotOptimize(CommandPalette::results(query, index, {}, now, "en_GB", context));
    }
    double slowest = 0;
    double slowestProcessor = 0;
    double total = 0;
    QString slowestQuery;
    for (auto _ : state) {
        slowest = 0;
        slowestProcessor = 0;
        total = 0;
        for (const QString& query : queries) {
            const double processorStart = threadMilliseconds();
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(CommandPalette::results(query, index, {}, now, "en_GB", context));
            const double spent =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            const double processor = threadMilliseconds() - processorStart;
            total += spent;
            slowest = std::max(slowest, spent);
            if (processor > slowestProcessor) {
                slowestProcessor = processor;
                slowestQuery = query;
            }
        }
    }
    state.counters["per_call"] = benchmark::Counter(total / double(queries.size()));
    state.counters["max_ms"] = benchmark::Counter(slowest);
    state.counters["max_cpu_ms"] = benchmark::Counter(slowestProcessor);
    std::fprintf(stderr, "%s over %lld entries: slowest \"%s\" %.3f ms of processor time\n", name,
                 static_cast<long long>(state.range(0)), qPrintable(slowestQuery.left(20)), slowestProcessor);
}

void BM_TypedPrefixes(benchmark::State& state)
{
    timeQueries(state, typedQueries(), "typed prefixes");
}
BENCHMARK(BM_TypedPrefixes)->Arg(2'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_SelfTestQueries(benchmark::State& state)
{
    timeQueries(state, selfTestQueries, "self-test queries");
}
BENCHMARK(BM_SelfTestQueries)->Arg(2'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

// A pasted text of 10,000 characters: thousands of words, NUL, lone
// surrogates and direction controls.
void BM_HostilePaste(benchmark::State& state)
{
    QString pasted;
    const QChar odd[] = {QChar(u'\0'), QChar(0xD800), QChar(0x202E), QChar(u'#')};
    for (int n = 0; pasted.size() < 10'000; ++n) {
        pasted += QStringLiteral("kopi ") + odd[n % std::size(odd)] + QStringLiteral("%1 ").arg(n);
    }
    pasted.truncate(10'000);
    timeQueries(state, {pasted}, "hostile paste");
}
BENCHMARK(BM_HostilePaste)->Arg(2'000)->Unit(benchmark::kMillisecond);

} // namespace
