// Opening a library and listing it: the first scan reads and decodes every
// entry.json. Measured in the same run against the floor the scan cannot
// beat: a reader of the same files that lists the folders with readdir (no
// stat), then opens and reads each file on the same number of threads, and
// does nothing else. Run pinned (`taskset -c 2,3`) so the two-processor rows
// get two cores. The opening rows print floor_ms, one thread reading every
// entry.json in the same run, and ratio, their time against it (held to 1.5
// for the listing with two processors). The opening rows also print app_ms,
// their own mean time.
//
// Arguments: entries in the library (10,000 and 50,000), processors. The first
// scan lists from the records only, as a reload does; the look for what a
// crash left runs after it in the background, and the andTidying rows wait for
// it. After a clean close (andTidying: the previous store closed cleanly) it
// looks only into entry folders changed since, two stats per entry; after a
// crash (andTidyingAfterCrash: the record of the clean close is taken away
// before each opening) it reads every entry folder (two more folder reads and
// two stats per entry). A library generated less than a few minutes ago counts
// as changed throughout: let it age before reading the andTidying rows.
//
// The libraries are generated once into $JG_BENCH_LIBRARY (default: the
// temporary folder, one per size) and reused by later runs; runs after the
// first measure a warm page cache.
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Library/LibraryLock.h"
#include "support/GeneratedLibrary.h"
#include "support/RecordFiles.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <memory>
#include <QByteArray>
#include <QFile>

namespace {

const QString& library(int count)
{
    static std::map<int, QString> roots;
    auto found = roots.find(count);
    if (found == roots.end()) {
        const QString folder =
            jg::bench::benchLibraryFolder(QStringLiteral("JournalGlimmEntryStoreBench-%1").arg(count));
        found = roots.emplace(count, jg::bench::generatedLibrary(folder, count)).first;
    }
    return found->second;
}

// Entries per second, and the time of one entry.
void countEntries(benchmark::State& state, int count, int processors)
{
    state.counters["processors"] = processors;
    state.counters["per_entry"] = benchmark::Counter(
        double(state.iterations()) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * count);
}

// The floor: the library's entry.json files listed and read with `threads`
// threads and nothing else: no decoding, no validation, no cache.
void readEveryRecord(int count, int threads)
{
    std::atomic<qint64> bytes{0};
    jg::bench::readFilesInParallel(jg::bench::entryRecordPaths(library(count)), threads,
                                   [&bytes](QByteArrayView read) { bytes += read.size(); });
    benchmark::DoNotOptimize(bytes.load());
}

// The floor an opening is held to, measured in this run: one thread reading
// every entry.json, the best of five.
double floorMilliseconds(int count)
{
    static std::map<int, double> floors;
    auto found = floors.find(count);
    if (found == floors.end()) {
        double best = 0;
        for (int run = 0; run < 5; ++run) {
            const auto start = std::chrono::steady_clock::now();
            readEveryRecord(count, 1);
            const double elapsed =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            best = run == 0 ? elapsed : std::min(best, elapsed);
        }
        found = floors.emplace(count, best).first;
    }
    return found->second;
}

// The time of one iteration against the floor: "app_ms", "floor_ms" and
// "ratio" (to hold within 1.5).
void compareWithFloor(benchmark::State& state, int count, double measuredMilliseconds)
{
    if (state.iterations() == 0) {
        return;
    }
    const double perIteration = measuredMilliseconds / double(state.iterations());
    const double floor = floorMilliseconds(count);
    state.counters["app_ms"] = perIteration;
    state.counters["floor_ms"] = floor;
    state.counters["ratio"] = floor > 0 ? perIteration / floor : 0;
}

// How the store before the measured one went.
enum class Opening {
    listing,    // not waiting for the clean-up
    andTidying, // waiting for it, after a clean close
    afterCrash, // waiting for it, after a session that never closed
};

// Waiting also for the clean-up after a crash that the first listing starts
// in the background: what a store costs the machine in all, against what it
// costs the caller.
void openAndListAll(benchmark::State& state, Opening opening)
{
    const int count = int(state.range(0));
    const QString& root = library(count);
    jg::EntryStoreOptions options;
    options.processorCount = int(state.range(1));
    const bool tidy = opening != Opening::listing;
    if (opening == Opening::andTidying) {
        // The first opening's look completes and the close records it.
        jg::EntryStore warmUp(root, options);
        warmUp.listAll(true);
        warmUp.waitUntilTidied();
    }
    floorMilliseconds(count);
    qsizetype listed = 0;
    double measured = 0;
    for (auto _ : state) {
        if (opening == Opening::afterCrash) {
            state.PauseTiming();
            QFile::remove(root + u'/' + jg::LibraryLock::cleanCloseFileName);
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        auto store = std::make_unique<jg::EntryStore>(root, options);
        listed = store->listAll(true).size();
        if (tidy) {
            store->waitUntilTidied();
        }
        measured +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(listed);
        // Closing the store is not part of opening it.
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    if (listed != count) {
        state.SkipWithError("the library did not list every entry");
    }
    countEntries(state, count, options.processorCount);
    compareWithFloor(state, count, measured);
}

// A later scan of an open store: the same reading and decoding, without the
// first scan's look through every entry folder for what a crash left.
void reloadAndListAll(benchmark::State& state)
{
    const int count = int(state.range(0));
    jg::EntryStoreOptions options;
    options.processorCount = int(state.range(1));
    jg::EntryStore store(library(count), options);
    store.listAll(true);
    qsizetype listed = 0;
    for (auto _ : state) {
        store.reload();
        listed = store.listAll(true).size();
        benchmark::DoNotOptimize(listed);
    }
    if (listed != count) {
        state.SkipWithError("the library did not list every entry");
    }
    countEntries(state, count, options.processorCount);
}

// The same files' bytes, listed and read with the same number of threads and
// nothing else.
void readFileBytes(benchmark::State& state)
{
    const int count = int(state.range(0));
    const int threads = int(state.range(1));
    for (auto _ : state) {
        readEveryRecord(count, threads);
    }
    countEntries(state, count, threads);
}

void sizes(benchmark::internal::Benchmark* benchmark)
{
    for (const int count : {10'000, 50'000}) {
        for (const int processors : {1, 2}) {
            benchmark->Args({count, processors});
        }
    }
    benchmark->ArgNames({"entries", "processors"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(readFileBytes)->Apply(sizes);
BENCHMARK_CAPTURE(openAndListAll, listing, Opening::listing)->Apply(sizes);
BENCHMARK(reloadAndListAll)->Apply(sizes);
BENCHMARK_CAPTURE(openAndListAll, andTidying, Opening::andTidying)->Apply(sizes);
BENCHMARK_CAPTURE(openAndListAll, andTidyingAfterCrash, Opening::afterCrash)->Apply(sizes);

} // namespace
