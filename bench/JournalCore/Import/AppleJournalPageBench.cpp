// Each page of an Apple Journal export is scanned once while the import sheet
// waits. A page is outside input: its cost must grow with its length alone,
// whatever its markup, so that a 50 MB page or one built to make a scanner
// search again and again (deep nesting, stray end tags, comments that never
// close) ends in about the time of a plain page of that size.
#include "JournalCore/Import/AppleJournalPage.h"

#include <benchmark/benchmark.h>

namespace {

using jg::AppleJournalImporter::parsePage;

enum class Shape { entries, nested, strayEnds, openComments };

// About `bytes` of markup of one shape.
QString pageOf(Shape shape, qsizetype bytes)
{
    QString unit;
    switch (shape) {
    case Shape::entries:
        unit =
            QStringLiteral("<div class=\"bodyText\"><p>Walked to the <b>market</b> &amp; bought coffee.<br>"
                           "Rain later.</p><ul><li>eggs</li><li>milk</li></ul></div>\n");
        break;
    case Shape::nested:
        unit = QStringLiteral("<div><span>");
        break;
    case Shape::strayEnds:
        unit = QStringLiteral("<div></p></li></span>");
        break;
    case Shape::openComments:
        unit = QStringLiteral("<!-- never closed <!x ");
        break;
    }
    return unit.repeated(std::max<qsizetype>(1, bytes / unit.size()));
}

void parse(benchmark::State& state, Shape shape)
{
    const QString page = pageOf(shape, state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(parsePage(page));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * page.size());
    state.SetComplexityN(page.size());
}

constexpr int64_t megabyte = 1 << 20;

void ParsePlainPage(benchmark::State& state)
{
    parse(state, Shape::entries);
}
void ParseDeeplyNestedPage(benchmark::State& state)
{
    parse(state, Shape::nested);
}
void ParseStrayEndTags(benchmark::State& state)
{
    parse(state, Shape::strayEnds);
}
void ParseUnclosedComments(benchmark::State& state)
{
    parse(state, Shape::openComments);
}

BENCHMARK(ParsePlainPage)
    ->RangeMultiplier(4)
    ->Range(megabyte, 16 * megabyte)
    ->Arg(50 * megabyte)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(ParseDeeplyNestedPage)
    ->RangeMultiplier(4)
    ->Range(megabyte, 16 * megabyte)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(ParseStrayEndTags)
    ->RangeMultiplier(4)
    ->Range(megabyte, 16 * megabyte)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(ParseUnclosedComments)
    ->RangeMultiplier(4)
    ->Range(megabyte, 16 * megabyte)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
