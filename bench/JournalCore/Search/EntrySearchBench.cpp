// The search paths that run over the whole journal: folding every entry, an
// update that finds nothing changed, and queries answered from the index.
#include "JournalCore/Search/EntrySearch.h"

#include <benchmark/benchmark.h>

namespace {

using namespace jg;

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
            text += words[(i + w * 3) % words.size()] + u' ';
        }
        entry.transcript.raw = text;
        entry.transcript.tidy = text;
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
        benchmark::DoNotOptimize(EntrySearch::filter(entries, QStringLiteral("cafe garden")));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FilterFoldingEveryEntry)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_IndexUpdateWithNothingChanged(benchmark::State& state)
{
    const QList<Entry> entries = makeJournal(static_cast<int>(state.range(0)));
    EntrySearch::Index index(entries);
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.update(entries));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IndexUpdateWithNothingChanged)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_IndexFilterIds(benchmark::State& state)
{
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
        benchmark::DoNotOptimize(index.snippet(entries[42].id, QStringLiteral("quiet"), 320));
    }
}
BENCHMARK(BM_IndexSnippet)->Unit(benchmark::kMicrosecond);

} // namespace
