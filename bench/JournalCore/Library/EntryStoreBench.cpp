// Opening a library of 10,000 entries and listing it: the first scan reads and
// decodes every entry.json. Compared with reading the same files' bytes and
// nothing else, which is the floor the scan cannot beat.
//
// The library is generated once into $JG_BENCH_LIBRARY (default: the
// temporary folder) and reused by later runs; runs after the first measure a
// warm page cache.
#include "JournalCore/Library/EntryStore.h"
#include "support/GeneratedLibrary.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <QDir>
#include <QFile>
#include <QThread>
#include <thread>
#include <vector>

namespace {

constexpr int entryCount = 10'000;

const QString& library()
{
    static const QString root = jg::bench::generatedLibrary(
        jg::bench::benchLibraryFolder(QStringLiteral("JournalGlimmEntryStoreBench-10000")), entryCount);
    return root;
}

int processorsFor(const benchmark::State& state)
{
    return state.range(0) > 0 ? int(state.range(0)) : QThread::idealThreadCount();
}

void openAndListAll(benchmark::State& state)
{
    const QString& root = library();
    jg::EntryStoreOptions options;
    options.processorCount = processorsFor(state);
    qsizetype listed = 0;
    for (auto _ : state) {
        jg::EntryStore store(root, options);
        listed = store.listAll(true).size();
        benchmark::DoNotOptimize(listed);
    }
    if (listed != entryCount) {
        state.SkipWithError("the library did not list every entry");
    }
    state.counters["processors"] = options.processorCount;
    state.SetItemsProcessed(state.iterations() * listed);
}
BENCHMARK(openAndListAll)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same files' bytes, listed and read with the same number of threads and
// nothing else: no decoding, no validation, no cache.
void readFileBytes(benchmark::State& state)
{
    const QString entries = library() + QStringLiteral("/entries");
    const int threads = processorsFor(state);
    for (auto _ : state) {
        QStringList files;
        for (const QString& year :
             QDir(entries).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted)) {
            const QString yearPath = entries + u'/' + year;
            for (const QString& name :
                 QDir(yearPath).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted)) {
                files.append(yearPath + u'/' + name + QStringLiteral("/entry.json"));
            }
        }
        std::atomic<qsizetype> next{0};
        std::atomic<qint64> bytes{0};
        const auto work = [&] {
            for (qsizetype index = next++; index < files.size(); index = next++) {
                QFile file(files.at(index));
                if (file.open(QIODevice::ReadOnly)) {
                    bytes += file.readAll().size();
                }
            }
        };
        std::vector<std::thread> helpers;
        for (int helper = 1; helper < threads; ++helper) {
            helpers.emplace_back(work);
        }
        work();
        for (std::thread& helper : helpers) {
            helper.join();
        }
        benchmark::DoNotOptimize(bytes.load());
    }
    state.counters["processors"] = threads;
    state.SetItemsProcessed(state.iterations() * entryCount);
}
BENCHMARK(readFileBytes)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
