// Measuring the rows of the replace preview: the list asks every row for its
// height whenever the plan or the sheet's width changes, and a common word
// in a large journal lists thousands of entries, each with a snippet that
// must be cut to two lines. A preview of 2,000 entries should lay out in
// well under 100 ms on the GUI thread.
#include "JournalGlimm/Tags/PreviewRow.h"
#include "support/BenchApplication.h"

#include <benchmark/benchmark.h>

namespace {

using namespace jg;

QList<ReplacePlan::Item> items(int count)
{
    QList<ReplacePlan::Item> made;
    const QDateTime start(QDate(2024, 1, 1), QTime(9, 0), QTimeZone::utc());
    for (int index = 0; index < count; ++index) {
        ReplacePlan::Item item;
        item.id = QStringLiteral("entry-%1").arg(index);
        item.createdAt = start.addSecs(qint64(index) * 3600);
        item.title = QStringLiteral("A morning walk by the river, number %1").arg(index);
        item.counts = {{ReplaceField::title, 1}, {ReplaceField::tidy, index % 4 + 1}};
        // Every other snippet needs more than two lines and is cut.
        const QString after = index % 2 == 0 ? QStringLiteral(" by the window.")
                                             : QStringLiteral(" and then we walked on and on ").repeated(6);
        item.snippet = ReplaceSnippet{ReplaceField::tidy, QStringLiteral("…started the day with a slow "),
                                      QStringLiteral("coffee"), after};
        made.append(item);
    }
    return made;
}

void BM_RowHeights(benchmark::State& state)
{
    bench::application();
    const QList<ReplacePlan::Item> listed = items(int(state.range(0)));
    for (auto _ : state) {
        double total = 0;
        for (const ReplacePlan::Item& item : listed) {
            total += PreviewRow::height(item, 620);
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["rows"] = double(listed.size());
}
BENCHMARK(BM_RowHeights)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
