// The retrieval of a session's first Ask question over 10,000 and 50,000
// generated entries, after the library has loaded and the sidebar has built
// its search index, as in the application. `app` is what the question costs
// now: taking the sidebar's index and retrieving from it. `floor` retrieves
// from an index the retriever already holds; "over_floor" is the ratio.
// `ownIndex` is how the question was answered before the index was shared:
// folding the whole journal into an index of its own first.
//
// Target: "over_floor" at most 2.
#include "JournalCore/Ask/AskRetriever.h"
#include "JournalCore/Search/EntrySearch.h"
#include "JournalGlimm/Sidebar/SidebarSearchService.h"
#include "support/BenchApplication.h"
#include "support/GeneratedJournal.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using namespace jg;
using Clock = std::chrono::steady_clock;

const QList<Entry>& journal(int size)
{
    static QHash<int, QList<Entry>> made;
    if (!made.contains(size)) {
        made.insert(size, GeneratedJournal::withPooledTags(GeneratedJournal::entries(size), {.size = 2000}));
    }
    return made[size];
}

AskRetriever retriever(const QList<Entry>& entries)
{
    return {entries.first().createdAt.addDays(1), CalendarContext{QTimeZone("Europe/Berlin"), Qt::Monday},
            Insights::defaultMoodKey};
}

const QString question = QStringLiteral("coffee garden harbour");

double millisecondsSince(Clock::time_point started)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
}

void BM_FirstQuestion(benchmark::State& state)
{
    bench::application();
    const QList<Entry>& entries = journal(int(state.range(0)));
    const AskRetriever asking = retriever(entries);
    double app = 0;
    double floor = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new service per round: a loaded library whose sidebar has
        // indexed it, and nobody has asked anything yet.
        SidebarSearchService service;
        service.prepare(entries, 1);
        service.indexedGeneration();
        const EntrySearch::Index held(entries);
        state.ResumeTiming();

        const Clock::time_point started = Clock::now();
        const std::shared_ptr<const EntrySearch::Index> index = service.indexFor(entries, 1);
        benchmark::DoNotOptimize(asking.retrieve(question, entries, index.get()));
        app += millisecondsSince(started);

        state.PauseTiming();
        const Clock::time_point floorStarted = Clock::now();
        benchmark::DoNotOptimize(asking.retrieve(question, entries, &held));
        floor += millisecondsSince(floorStarted);
        state.ResumeTiming();
    }
    const double rounds = double(state.iterations());
    state.counters["app_ms"] = app / rounds;
    state.counters["floor_ms"] = floor / rounds;
    state.counters["over_floor"] = app / floor;
}
BENCHMARK(BM_FirstQuestion)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FirstQuestionWithAnIndexOfItsOwn(benchmark::State& state)
{
    const QList<Entry>& entries = journal(int(state.range(0)));
    const AskRetriever asking = retriever(entries);
    for (auto _ : state) {
        EntrySearch::Index own;
        own.update(entries);
        benchmark::DoNotOptimize(asking.retrieve(question, entries, &own));
    }
}
BENCHMARK(BM_FirstQuestionWithAnIndexOfItsOwn)
    ->Arg(10'000)
    ->Arg(50'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace
