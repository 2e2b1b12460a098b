// The search paths that run over the whole journal: folding every entry, an
// update that finds nothing changed, and queries answered from the index.
// `BM_IndexBuildOnMixedJournal` and `BM_QueryOnMixedJournal` measure on the
// mixed journal (long texts, lists, many tags, Japanese with half-width
// katakana, emoji) and print the app's time, the floor's and their ratio.
#include "JournalCore/Search/EntrySearch.h"
#include "JournalCore/Search/ParallelChunks.h"
#include "support/MixedJournal.h"
#include "support/SearchFloor.h"

#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <map>

namespace {

using namespace jg;

// The same count gives the same journal, with ids that differ only in the running number.
// Revisions are all 1.
QList<Entry> makeJournal(int count)
{
    const QStringList words{"morning", "walk",   "café",   "harbour", "meeting", "über",   "rainy", "coffee",
                            "project", "family", "dinner", "quiet",   "garden",  "résumé", "train", "city"};
    QList<Entry> entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        Entry entry;
        entry.id = QStringLiteral("2024-01-01_000000_e%1").arg(i);
        entry.revision = 1;
        entry.title = words[i % words.size()] + u' ' + words[(i * 7) % words.size()];
        QString text;
        for (int w = 0; w < 400; ++w) {
            // Steps of 3 through 16 words reach each word before repeating, so 400 words are 25
            // full rounds: every entry holds every word 25 times, and a query for words of this
            // list has no entry without them.
            text += words[(i + w * 3) % words.size()] + u' ';
        }
        entry.transcript.raw = text;
        entry.transcript.tidy = text;
        // The two tags can be the same word: entry 25 gets "morning" twice, from 25 % 5 = 0 and 28
        // % 7 = 0.
        entry.tags = {words[i % 5], words[(i + 3) % 7]};
        // One entry in eight holds an emoji, so its folded text is not plain.
        entry.summary = i % 8 == 0 ? QStringLiteral("a day 👍") : QStringLiteral("a day");
        entries.append(entry);
    }
    return entries;
}

void BM_FilterFoldingEveryEntry(benchmark::State& state)
{
    const QList<Entry> entries = makeJournal(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // No index is kept between iterations, so each one starts again from the entries. The
        // journal only has "café", so the unaccented query needs the folded text to match.
        benchmark::DoNotOptimize(EntrySearch::filter(entries, QStringLiteral("cafe garden")));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FilterFoldingEveryEntry)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_IndexUpdateWithNothingChanged(benchmark::State& state)
{
    const QList<Entry> entries = makeJournal(static_cast<int>(state.range(0)));
    // Built before the loop from the very list that update() then receives, so no iteration brings
    // a new or changed entry.
    EntrySearch::Index index(entries);
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.update(entries));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IndexUpdateWithNothingChanged)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_IndexFilterIds(benchmark::State& state)
{
    // The journal is a temporary that is gone after this line, so the index has to answer filter()
    // without going back to the list.
    const EntrySearch::Index index(makeJournal(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.filter(QStringLiteral("cafe garden")));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IndexFilterIds)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_IndexSnippet(benchmark::State& state)
{
    const QList<Entry> entries = makeJournal(100);
    const EntrySearch::Index index(entries);
    for (auto _ : state) {
        // Entry 42 has "quiet" neither in its title nor in its tags or summary; it first comes up
        // as the twelfth word of the transcript (42 + 11 * 3 = 75, and 75 % 16 = 11).
        benchmark::DoNotOptimize(index.snippet(entries[42].id, QStringLiteral("quiet"), 320));
    }
}
BENCHMARK(BM_IndexSnippet)->Unit(benchmark::kMicrosecond);

// Each size is generated once and kept until the process ends. Adding another size to a std::map
// leaves references to the earlier ones valid, so callers may hold on to the result.
const QList<Entry>& mixed(int count)
{
    static std::map<int, QList<Entry>> journals;
    auto it = journals.find(count);
    if (it == journals.end()) {
        it = journals.emplace(count, bench::mixedJournal(count)).first;
    }
    return it->second;
}

const bench::SearchFloor& mixedFloor(int count)
{
    static std::map<int, bench::SearchFloor> floors;
    auto it = floors.find(count);
    if (it == floors.end()) {
        it = floors.emplace(count, bench::SearchFloor(mixed(count))).first;
    }
    return it->second;
}

// Wall time of a single run, so work done on other threads counts for as long as the caller waits
// for it.
double millisecondsOf(const std::function<void()>& work)
{
    const auto started = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

// A new index over the whole mixed journal, on every core this process may
// use; the floor reads every folded byte once.
void BM_IndexBuildOnMixedJournal(benchmark::State& state)
{
    const QList<Entry>& entries = mixed(int(state.range(0)));
    // Fetched before the loop, like the journal, so that generating either stays out of the
    // measured time.
    const bench::SearchFloor& floor = mixedFloor(int(state.range(0)));
    const ParallelChunks chunks;
    std::vector<double> app;
    for (auto _ : state) {
        app.push_back(millisecondsOf([&] {
            // A new index for each sample: a second update() of the same one would find nothing
            // changed. It is destroyed inside the lambda, so letting go of it is part of the time.
            EntrySearch::Index index;
            benchmark::DoNotOptimize(index.update(entries, chunks));
        }));
    }
    std::vector<double> floors;
    for (int round = 0; round < 5; ++round) {
        floors.push_back(millisecondsOf([&] { benchmark::DoNotOptimize(floor.readAll()); }));
    }
    state.counters["cores"] = chunks.activeCores();
    state.counters["app_ms"] = bench::median(app);
    state.counters["floor_ms"] = bench::median(floors);
    // The lower bound of 1e-6 ms keeps the division defined if the floor is too short for the
    // clock to see.
    state.counters["over_floor"] = bench::median(app) / std::max(bench::median(floors), 1e-6);
    state.counters["folded_MB"] = double(floor.bytes()) / 1e6;
}
// Three iterations give three samples, so app_ms is the middle one. Real time is needed because
// CPU time would by default cover only the main thread.
BENCHMARK(BM_IndexBuildOnMixedJournal)
    ->Arg(10000)
    ->Arg(50000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Queries over the mixed journal's index on every core, against glibc's
// memmem over the same folded texts on the same cores.
void BM_QueryOnMixedJournal(benchmark::State& state)
{
    // The second argument of each row is a position in this array, so a new query needs the array
    // size and the list in ArgsProduct below changed with it.
    static const std::array<const char*, 8> queries{"kopi",      "カレー", "ｶﾚｰ",         "strasse",
                                                    "kopi susu", "🍛",      "xylophonist", "cafe"};
    const int count = int(state.range(0));
    const QString query = QString::fromUtf8(queries[size_t(state.range(1))]);
    // Kept across calls, since this function runs again for each of the eight queries; the index
    // of a size is built once, before the loop.
    static std::map<int, EntrySearch::Index> indexes;
    auto it = indexes.find(count);
    if (it == indexes.end()) {
        it = indexes.emplace(count, EntrySearch::Index(mixed(count))).first;
    }
    const EntrySearch::Index& index = it->second;
    const ParallelChunks chunks;
    std::vector<double> app;
    qsizetype hits = 0;
    for (auto _ : state) {
        app.push_back(millisecondsOf([&] { hits = index.filter(query, chunks).size(); }));
    }
    const QStringList tokens = EntrySearch::tokenize(query);
    std::vector<double> floors;
    qsizetype floorHits = 0;
    for (int round = 0; round < 9; ++round) {
        // The first call for a size may also build the floor inside the timed work. That touches
        // one of nine samples, and the median hardly moves for it.
        floors.push_back(millisecondsOf([&] { floorHits = mixedFloor(count).matches(tokens, chunks); }));
    }
    state.SetLabel(queries[size_t(state.range(1))]);
    // Both counts are printed for the reader to compare; a difference does not fail the row.
    state.counters["hits"] = double(hits);
    state.counters["floor_hits"] = double(floorHits);
    state.counters["app_ms"] = bench::median(app);
    state.counters["floor_ms"] = bench::median(floors);
    state.counters["over_floor"] = bench::median(app) / std::max(bench::median(floors), 1e-6);
}
// Two sizes by eight queries make 16 rows, each with 15 samples.
BENCHMARK(BM_QueryOnMixedJournal)
    ->ArgsProduct({{10000, 50000}, {0, 1, 2, 3, 4, 5, 6, 7}})
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
