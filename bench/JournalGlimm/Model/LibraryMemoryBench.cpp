// What a loaded library holds in memory, structure by structure, against the
// size of its entries' files: the store's listing (entries_bytes once its
// texts are packed, entries_as_read_bytes as the listing first holds them),
// the sidebar's row infos, the unfiltered sidebar and the search index, each
// as the bytes the heap gained while it was made and kept (mallinfo2, so freed temporaries do not
// count), and the time the row infos and the sidebar took. The target: everything together at most twice the
// entry files' size.
//
// Counters are bytes per entry; `json_bytes` is the entry.json files' size.
// The library is made once (see GeneratedLibrary) and reused; JG_BENCH_LIBRARY
// points the benchmark at another place for it, JG_MEMORY_LIBRARY at another
// library, measured as it is.
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Search/EntrySearch.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Sidebar/SidebarSections.h"
#include "support/BenchApplication.h"
#include "support/GeneratedLibrary.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <QElapsedTimer>
#include <QTimeZone>

namespace {

constexpr int entryCount = 10'000;

qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

void libraryMemory(benchmark::State& state)
{
    jg::bench::application();
    // JG_MEMORY_LIBRARY measures a library made elsewhere (LaunchMemoryBench's
    // mixed one), as it is.
    const QString library =
        qEnvironmentVariableIsSet("JG_MEMORY_LIBRARY")
            ? qEnvironmentVariable("JG_MEMORY_LIBRARY")
            : jg::bench::generatedLibrary(
                  jg::bench::benchLibraryFolder(QStringLiteral("JournalGlimmAppModelOpenBench-10000")),
                  entryCount);
    const QTimeZone timeZone = QTimeZone::systemTimeZone();
    const QString localeId = jg::L10n::localeId();
    for (auto _ : state) {
        const qint64 before = heapInUse();
        auto store = std::make_shared<jg::EntryStore>(library);
        QList<jg::Entry> entries = store->listAll(false);
        store->waitUntilTidied();
        const qint64 asRead = heapInUse();
        // The texts are listed as read and packed afterwards, as the model
        // has them packed once the library is shown.
        store->packTexts();
        entries = store->listAll(false);
        const qint64 listed = heapInUse();
        QElapsedTimer rowsTime;
        rowsTime.start();
        const jg::SidebarEntryInfos infos = jg::SidebarEntryInfo::build(entries, {}, timeZone, localeId);
        const qint64 withInfos = heapInUse();
        const qint64 infosNanoseconds = rowsTime.nsecsElapsed();
        const jg::SidebarResult sidebar = jg::SidebarBuilder::unfiltered(entries, infos, timeZone, localeId);
        const qint64 withSidebar = heapInUse();
        const qint64 rowsNanoseconds = rowsTime.nsecsElapsed();
        const jg::EntrySearch::Index index(entries);
        const qint64 withIndex = heapInUse();

        qint64 foldedBytes = 0;
        qint64 runBytes = 0;
        for (qsizetype position = 0; position < index.count(); ++position) {
            const jg::EntrySearch::Folded& folded = index.folded(position);
            foldedBytes += folded.text.size();
            runBytes += folded.runs.size() * qint64(sizeof(jg::EntrySearch::Folded::Run));
        }
        // What a pass over every text costs now that texts convert on demand
        // (Replace's plan, the palette's first index, word counts).
        QElapsedTimer textsTime;
        textsTime.start();
        qsizetype units = 0;
        for (const jg::Entry& entry : entries) {
            units += entry.transcript.raw.toString().size() + entry.displayText().size() +
                     entry.summary.value_or(QString()).toString().size();
        }
        state.counters["texts_ms"] = double(textsTime.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(units);
        const double count = double(entries.size());
        state.counters["folded_text_bytes"] = double(foldedBytes) / count;
        state.counters["folded_runs_bytes"] = double(runBytes) / count;
        const double json = double(jg::bench::entryFilesSize(library));
        state.counters["json_bytes"] = json / count;
        state.counters["entries_bytes"] = double(listed - before) / count;
        state.counters["entries_as_read_bytes"] = double(asRead - before) / count;
        state.counters["infos_bytes"] = double(withInfos - listed) / count;
        state.counters["sidebar_bytes"] = double(withSidebar - withInfos) / count;
        state.counters["index_bytes"] = double(withIndex - withSidebar) / count;
        state.counters["infos_ms"] = double(infosNanoseconds) / 1e6;
        state.counters["rows_ms"] = double(rowsNanoseconds) / 1e6;
        state.counters["total_per_json"] = double(withIndex - before) / json;
        benchmark::DoNotOptimize(sidebar);
    }
}
BENCHMARK(libraryMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
