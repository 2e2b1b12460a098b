// Reading a model's reply as inline Markdown: an answer is parsed again each
// time its turn is rebuilt on the GUI thread, so an ordinary answer must take
// well under a millisecond, and a hostile one (200,000 characters of markers
// that never pair up, or emphasis nested 50,000 deep) must stay linear rather
// than freeze the window.
#include "JournalGlimm/Style/InlineMarkdown.h"

#include <benchmark/benchmark.h>

namespace {

using namespace jg;

// About 1,500 characters of what answers look like: paragraphs with
// emphasis, a little code, a link and citation markers.
QString ordinaryAnswer()
{
    const QString paragraph = QStringLiteral(
        "You walked by the river **three times last week [1, 2]**, and each time you wrote that it *cleared "
        "your head* before work. On Thursday you tried a new route past the `old mill` [3] and noted the "
        "[opening hours](https://example.com/mill) for later.\n\n");
    return paragraph.repeated(5);
}

void parse(benchmark::State& state, const QString& text)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(InlineMarkdown::parse(text));
    }
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(QChar)));
}

void BM_OrdinaryAnswer(benchmark::State& state)
{
    parse(state, ordinaryAnswer());
}
BENCHMARK(BM_OrdinaryAnswer)->Unit(benchmark::kMicrosecond);

// Sizes double, so a linear parse shows a constant time per byte.
void BM_UnpairedMarkers(benchmark::State& state)
{
    parse(state, QStringLiteral("*a _b `c [d](").repeated(state.range(0) / 13));
}
BENCHMARK(BM_UnpairedMarkers)->Arg(50'000)->Arg(100'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

void BM_NestedEmphasis(benchmark::State& state)
{
    const qsizetype depth = state.range(0) / 4;
    parse(state, QStringLiteral("*_").repeated(depth) + u'x' + QStringLiteral("_*").repeated(depth));
}
BENCHMARK(BM_NestedEmphasis)->Arg(50'000)->Arg(100'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

} // namespace
