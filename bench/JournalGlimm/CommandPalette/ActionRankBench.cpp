// The palette's actions for one keystroke: the table built for the context
// (as the search builds it for every query), then all sixteen actions ranked
// and sorted. 1,000 mixed queries: whole titles and keywords, prefixes typed
// a letter at a time, words in another order, Indonesian, accented and
// full-width spellings, dates, misses and a few long pastes. Target: below
// 0.2 ms per query ("per_query" in the output), a small share of the
// palette's 20 ms per keystroke. `BM_RankOnly` ranks a table built once, to
// show how the time splits between building and ranking.
#include "JournalCore/Search/EntrySearch.h"
#include "JournalGlimm/CommandPalette/CommandPaletteActions.h"
#include "JournalGlimm/CommandPalette/PaletteOrder.h"
#include "support/BenchApplication.h"

#include <benchmark/benchmark.h>

namespace {

using namespace jg;

const CommandPaletteContext everything{.syncAvailable = true, .lockAvailable = true, .isRecording = false};

struct Query {
    QString folded;
    QStringList tokens;
};

QStringList mixedTexts()
{
    const QStringList seeds{
        "new recording",
        "write an entry",
        "home",
        "calendar",
        "trends",
        "settings",
        "sync now",
        "export journal…",
        "find entries",
        "replace in journal…",
        "bigger text",
        "smaller text",
        "appearance: dark",
        "lock journal",
        "theme",
        "journal export",
        "text bigger",
        "tulis entri",
        "tampilan gelap",
        "kunci",
        "pengaturan",
        "rekam",
        "ekspor",
        "gänze",
        "ｅｘｐｏｒｔ",
        "3 june",
        "senin",
        "kemarin",
        "#work",
        "garden party",
        "xylophonist",
        "r2",
        "export journal.",
        "APPEARANCE: LIGHT",
        "mode",
    };
    QStringList texts;
    // Every seed typed a letter at a time, then whole.
    for (const QString& seed : seeds) {
        for (qsizetype n = 1; n <= seed.size(); ++n) {
            texts.append(seed.left(n));
        }
    }
    while (texts.size() < 990) {
        texts.append(seeds.at(texts.size() % seeds.size()));
    }
    for (int n = 0; n < 10; ++n) {
        texts.append(QString(1000 * (n + 1), QLatin1Char("abcdefghij"[n])));
    }
    texts.resize(1000);
    return texts;
}

// The query as the search has it before it asks the actions.
const QList<Query>& queries()
{
    static const QList<Query> made = [] {
        QList<Query> list;
        for (const QString& text : mixedTexts()) {
            const QString trimmed = text.trimmed();
            list.append({EntrySearch::fold(trimmed), EntrySearch::tokenize(trimmed)});
        }
        return list;
    }();
    return made;
}

void perQuery(benchmark::State& state)
{
    state.counters["per_query"] =
        benchmark::Counter(double(queries().size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ActionsPerKeystroke(benchmark::State& state)
{
    bench::application();
    for (auto _ : state) {
        for (const Query& query : queries()) {
            const QList<CommandPalette::ActionSpec> specs = CommandPalette::actionSpecs(everything);
            benchmark::DoNotOptimize(PaletteOrder::rankedActions(specs, query.folded, query.tokens));
        }
    }
    perQuery(state);
}
BENCHMARK(BM_ActionsPerKeystroke)->Unit(benchmark::kMillisecond);

void BM_RankOnly(benchmark::State& state)
{
    bench::application();
    const QList<CommandPalette::ActionSpec> specs = CommandPalette::actionSpecs(everything);
    for (auto _ : state) {
        for (const Query& query : queries()) {
            benchmark::DoNotOptimize(PaletteOrder::rankedActions(specs, query.folded, query.tokens));
        }
    }
    perQuery(state);
}
BENCHMARK(BM_RankOnly)->Unit(benchmark::kMillisecond);

} // namespace
