// Readers label, tidy and title every exported entry; a journal export holds
// thousands, some of them long.
#include "JournalCore/Import/ImportText.h"

#include <benchmark/benchmark.h>
#include <QDateTime>
#include <QTimeZone>

namespace {

const QString longBody =
    QStringLiteral("A walk along the coast with the dog, then coffee by the harbour \U0001F30A\n") +
    QStringLiteral("More text follows here, caf\u00E9 and all.  \n\n\n").repeated(4000);

// The label of every item a reader makes: a long body's first line.
void BM_LabelOfALongBody(benchmark::State& state)
{
    const QDateTime date = QDateTime::fromSecsSinceEpoch(1714600000, QTimeZone::utc());
    const QTimeZone zone("Europe/Berlin");
    for (auto _ : state) {
        benchmark::DoNotOptimize(jg::ImportText::label(date, zone, std::nullopt, longBody));
    }
}
BENCHMARK(BM_LabelOfALongBody);

void BM_TidyALongBody(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(jg::ImportText::tidyWhitespace(longBody));
    }
    state.SetBytesProcessed(state.iterations() * longBody.size() * 2);
}
BENCHMARK(BM_TidyALongBody);

void BM_DeriveTitleOfALongBody(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(jg::ImportText::deriveTitle(longBody, 80));
    }
}
BENCHMARK(BM_DeriveTitleOfALongBody);

} // namespace
