// The tag manager's two costs. `BM_TagStats` builds the statistics of 10,000
// generated entries with one to six tags each from a pool of 800 (one in
// eight non-ASCII, half of those decomposed), as the sheet does on the GUI
// thread when it opens. `BM_RenameAndBack` renames a tag carried by 1,000
// entries of a real library and back, each direction planning over the
// listing and writing every entry through the store. Run under
// `taskset -c 0,1` for the two-core figures.
//
// Targets: `BM_TagStats` under 20 ms; each rename direction under 1 s.
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Tags/TagOperations.h"
#include "JournalCore/Tags/TagStats.h"
#include "support/GeneratedJournal.h"
#include "support/GeneratedLibrary.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using namespace jg;

const QList<Entry>& journal()
{
    static const QList<Entry> entries = GeneratedJournal::withPooledTags(
        GeneratedJournal::entries(10000),
        {.size = 800, .nonAsciiEvery = 8, .decomposedEvery = 2, .mostPerEntry = 6});
    return entries;
}

void BM_TagStats(benchmark::State& state)
{
    const QList<Entry>& entries = journal();
    TagStats stats;
    for (auto _ : state) {
        stats = TagStats(entries, QLocale(QLocale::English));
        benchmark::DoNotOptimize(stats);
    }
    state.counters["entries"] = double(stats.entryCount);
    state.counters["tags"] = double(stats.tags.size());
    state.counters["groups"] = double(stats.variantGroups.size());
}
BENCHMARK(BM_TagStats)->Unit(benchmark::kMillisecond);

const QString carried = QStringLiteral("quarterly review");

// 2,000 live entries, every second one carrying the tag.
QString renameLibrary()
{
    return bench::writtenLibrary(bench::benchLibraryFolder(QStringLiteral("jg-bench-tag-rename")),
                                 QStringLiteral(".tag-rename-complete"), 2000, [](int index) {
                                     Entry entry = bench::generatedEntry(index);
                                     entry.deleted = false;
                                     if (index % 2 == 0) {
                                         entry.tags.append(carried);
                                     }
                                     return entry;
                                 });
}

void BM_RenameAndBack(benchmark::State& state)
{
    EntryStore store(renameLibrary());
    store.listAll(false);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    double forwardSeconds = 0;
    double backSeconds = 0;
    qint64 written = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const TagChangeReport forward =
            TagOperations::rename(store, carried, QStringLiteral("Quarterly Review 2"), false, now);
        const auto halfway = std::chrono::steady_clock::now();
        const TagChangeReport back =
            TagOperations::rename(store, QStringLiteral("quarterly review 2"), carried, false, now);
        const auto finished = std::chrono::steady_clock::now();
        forwardSeconds += std::chrono::duration<double>(halfway - started).count();
        backSeconds += std::chrono::duration<double>(finished - halfway).count();
        written += forward.touched() + back.touched();
        if (forward.touched() != 1000 || back.touched() != 1000) {
            state.SkipWithError("the rename did not write 1,000 entries each way");
            break;
        }
    }
    const double runs = double(state.iterations());
    state.counters["forward ms"] = forwardSeconds / runs * 1000;
    state.counters["back ms"] = backSeconds / runs * 1000;
    state.counters["writes/s"] = double(written) / (forwardSeconds + backSeconds);
}
BENCHMARK(BM_RenameAndBack)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
