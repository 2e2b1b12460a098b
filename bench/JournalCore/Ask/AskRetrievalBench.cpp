// Retrieval of an Ask question's sources over a large journal: 10,000
// generated entries of about 300 words, 2,000 tags (one in five non-ASCII,
// half of those decomposed) and moods. `BM_FirstIndexUpdate` folds the whole
// journal into a new index, as the first question of a session does;
// `BM_Retrieve` then answers a three-term question with and without a date
// phrase from an index that is up to date. Run under `taskset -c 0,1` for
// the two-core figures.
//
// Target: `BM_Retrieve` under 100 ms with a current index.
#include "JournalCore/Ask/AskRetriever.h"
#include "JournalCore/Search/EntrySearch.h"
#include "support/GeneratedJournal.h"

#include <benchmark/benchmark.h>

namespace {

using namespace jg;

constexpr int journalSize = 10000;

const QList<Entry>& journal()
{
    static const QList<Entry> entries =
        GeneratedJournal::withPooledTags(GeneratedJournal::entries(journalSize), {.size = 2000});
    return entries;
}

// A day after the newest entry, so date phrases reach into the journal.
AskRetriever retriever()
{
    return {journal().first().createdAt.addDays(1), CalendarContext{QTimeZone("Europe/Berlin"), Qt::Monday},
            Insights::defaultMoodKey};
}

void BM_FirstIndexUpdate(benchmark::State& state)
{
    const QList<Entry>& entries = journal();
    for (auto _ : state) {
        EntrySearch::Index index;
        benchmark::DoNotOptimize(index.update(entries));
    }
    state.counters["entries"] = double(entries.size());
}
BENCHMARK(BM_FirstIndexUpdate)->Unit(benchmark::kMillisecond)->Iterations(3);

const QStringList& questions()
{
    // The same three terms, with a year and without: the year narrows the
    // scope, the bare terms score the whole journal.
    static const QStringList list{QStringLiteral("coffee garden harbour in 2024"),
                                  QStringLiteral("coffee garden harbour")};
    return list;
}

void BM_Retrieve(benchmark::State& state)
{
    const QList<Entry>& entries = journal();
    const EntrySearch::Index index(entries);
    const AskRetriever asking = retriever();
    const QString& question = questions()[state.range(0)];
    AskContext context;
    for (auto _ : state) {
        context = asking.retrieve(question, entries, &index);
        benchmark::DoNotOptimize(context);
    }
    state.SetLabel(state.range(0) == 0 ? "with a date phrase" : "without a date phrase");
    state.counters["sources"] = double(context.sources.size());
    state.counters["matched"] = context.matchedKeywords ? 1 : 0;
    state.counters["in range"] = context.range ? 1 : 0;
}
BENCHMARK(BM_Retrieve)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
