// Opening a library and listing it: the first scan reads and decodes every
// entry.json. Measured in the same run against two floors: one that builds
// what the listing builds, every entry.json listed with readdir, read and
// parsed as a JSON document on as many threads as the row has processors,
// with every string of every record kept in memory (floor_ms, and ratio,
// the row's time against it, held to 1.5 for the listing with two
// processors); and the floor the scan cannot beat, one thread listing and
// reading every entry.json and doing nothing else (read_floor_ms and
// read_ratio). Run pinned (`taskset -c 2,3`) so the two-processor rows get
// two cores. The opening rows also print app_ms, their own mean time.
//
// The andPacking rows pack the listed texts too (at the lowest priority, as
// the application does once the listing is shown): what a listing cost when
// it compressed its texts on the way.
//
// firstListing opens and lists the library once in a fresh process per
// sample, as a launch does, interleaved with each floor in a fresh process
// of its own, and prints the medians (app_ms, floor_ms, read_floor_ms), the
// ratio to the floor per sample (ratio_min, ratio, ratio_max), and the page
// faults of the listing and of the floor (app_faults, floor_faults).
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
#include "support/BenchMain.h"
#include "support/GeneratedLibrary.h"
#include "support/RecordFiles.h"
#include "support/SearchFloor.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <sys/resource.h>
#include <vector>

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

// Every string of a JSON value, appended to `into`.
void collectStrings(const QJsonValue& value, std::vector<QString>& into)
{
    if (value.isString()) {
        into.push_back(value.toString());
    } else if (value.isArray()) {
        for (const QJsonValue& item : value.toArray()) {
            collectStrings(item, into);
        }
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto member = object.begin(); member != object.end(); ++member) {
            collectStrings(member.value(), into);
        }
    }
}

// The floor that builds what a listing builds: every entry.json of the
// library listed, read and parsed as a JSON document on `threads` threads,
// every string of each kept. Returns what it kept, so that the caller lets
// go of it outside the time measured, as a store is closed outside it.
std::vector<QString> keepEveryString(const QString& root, int threads)
{
    std::vector<QString> kept;
    std::mutex keptLock;
    jg::bench::readFilesInParallel(jg::bench::entryRecordPaths(root), threads, [&](QByteArrayView bytes) {
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray::fromRawData(bytes.data(), bytes.size()));
        std::vector<QString> strings;
        collectStrings(document.object(), strings);
        const std::lock_guard guard(keptLock);
        kept.insert(kept.end(), std::make_move_iterator(strings.begin()),
                    std::make_move_iterator(strings.end()));
    });
    return kept;
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The floor an opening is held to, measured in this run on as many threads
// as the opening has processors: the best of three.
double fairFloorMilliseconds(int count, int threads)
{
    static std::map<std::pair<int, int>, double> floors;
    auto found = floors.find({count, threads});
    if (found == floors.end()) {
        double best = 0;
        for (int run = 0; run < 3; ++run) {
            const auto start = std::chrono::steady_clock::now();
            std::vector<QString> kept = keepEveryString(library(count), threads);
            const double elapsed = millisecondsSince(start);
            benchmark::DoNotOptimize(kept.size());
            best = run == 0 ? elapsed : std::min(best, elapsed);
        }
        found = floors.emplace(std::pair{count, threads}, best).first;
    }
    return found->second;
}

// The floor an opening cannot beat, measured in this run: one thread
// reading every entry.json, the best of five.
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

// The time of one iteration against the floors: "app_ms", "floor_ms" and
// "ratio" (to hold within 1.5), "read_floor_ms" and "read_ratio".
void compareWithFloor(benchmark::State& state, int count, int processors, double measuredMilliseconds)
{
    if (state.iterations() == 0) {
        return;
    }
    const double perIteration = measuredMilliseconds / double(state.iterations());
    const double floor = fairFloorMilliseconds(count, processors);
    const double readFloor = floorMilliseconds(count);
    state.counters["app_ms"] = perIteration;
    state.counters["floor_ms"] = floor;
    state.counters["ratio"] = floor > 0 ? perIteration / floor : 0;
    state.counters["read_floor_ms"] = readFloor;
    state.counters["read_ratio"] = readFloor > 0 ? perIteration / readFloor : 0;
}

// How the store before the measured one went.
enum class Opening {
    listing,    // not waiting for the clean-up
    andTidying, // waiting for it, after a clean close
    afterCrash, // waiting for it, after a session that never closed
    andPacking, // packing the listed texts too, as a listing once did on its way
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
    const bool tidy = opening == Opening::andTidying || opening == Opening::afterCrash;
    if (opening == Opening::andTidying) {
        // The first opening's look completes and the close records it.
        jg::EntryStore warmUp(root, options);
        warmUp.listAll(true);
        warmUp.waitUntilTidied();
    }
    floorMilliseconds(count);
    fairFloorMilliseconds(count, options.processorCount);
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
        if (opening == Opening::andPacking) {
            store->packTexts();
        }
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
    compareWithFloor(state, count, options.processorCount, measured);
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

// MARK: - The first listing of a process

constexpr const char* childFlag = "--first-listing-child";

// What a child measured: its time and the page faults it took.
struct ChildRun {
    double milliseconds = 0;
    double faults = 0;
};

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// In the child: one opening and listing ("app"), or one floor ("floor",
// "read"), of the library with this many processors; prints the time and
// the page faults.
int runChild(const char* what, const char* root, const char* processors)
{
    const QString folder = QFile::decodeName(root);
    const int threads = std::atoi(processors);
    const long faultsBefore = minorFaults();
    const auto start = std::chrono::steady_clock::now();
    qsizetype kept = 0;
    std::unique_ptr<jg::EntryStore> store;
    std::vector<QString> strings;
    if (std::strcmp(what, "app") == 0) {
        jg::EntryStoreOptions options;
        options.processorCount = threads;
        store = std::make_unique<jg::EntryStore>(folder, options);
        kept = store->listAll(true).size();
    } else if (std::strcmp(what, "floor") == 0) {
        strings = keepEveryString(folder, threads);
        kept = qsizetype(strings.size());
    } else {
        std::atomic<qint64> bytes{0};
        jg::bench::readFilesInParallel(jg::bench::entryRecordPaths(folder), 1,
                                       [&bytes](QByteArrayView read) { bytes += read.size(); });
        kept = qsizetype(bytes.load());
    }
    const double elapsed = millisecondsSince(start);
    const long faults = minorFaults() - faultsBefore;
    std::printf("%.3f %ld %lld\n", elapsed, faults, qlonglong(kept));
    std::fflush(stdout);
    // The process ends without closing the store: a launch is measured
    // until its listing, and the clean-up it started is left behind.
    std::_Exit(kept > 0 ? 0 : 1);
}

std::optional<ChildRun> inChild(const char* what, const QString& root, int processors)
{
    QProcess child;
    child.start(QStringLiteral("/proc/self/exe"), {QString::fromLatin1(childFlag), QString::fromLatin1(what),
                                                   root, QString::number(processors)});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        return std::nullopt;
    }
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 3) {
        return std::nullopt;
    }
    return ChildRun{fields[0].toDouble(), fields[1].toDouble()};
}

// Each sample runs the floors and the opening in fresh processes of their
// own, one after the other, so that a machine busy for a while slows all
// three.
void firstListing(benchmark::State& state)
{
    const int count = int(state.range(0));
    const int processors = int(state.range(1));
    const QString& root = library(count);
    std::vector<double> app;
    std::vector<double> floor;
    std::vector<double> readFloor;
    std::vector<double> ratios;
    std::vector<double> appFaults;
    std::vector<double> floorFaults;
    for (auto _ : state) {
        const std::optional<ChildRun> floorRun = inChild("floor", root, processors);
        const std::optional<ChildRun> readRun = inChild("read", root, processors);
        const std::optional<ChildRun> appRun = inChild("app", root, processors);
        if (!floorRun || !readRun || !appRun) {
            state.SkipWithError("a child did not finish its listing");
            return;
        }
        state.SetIterationTime(appRun->milliseconds / 1000);
        app.push_back(appRun->milliseconds);
        floor.push_back(floorRun->milliseconds);
        readFloor.push_back(readRun->milliseconds);
        ratios.push_back(appRun->milliseconds / floorRun->milliseconds);
        appFaults.push_back(appRun->faults);
        floorFaults.push_back(floorRun->faults);
    }
    state.counters["processors"] = processors;
    state.counters["app_ms"] = jg::bench::median(app);
    state.counters["floor_ms"] = jg::bench::median(floor);
    state.counters["read_floor_ms"] = jg::bench::median(readFloor);
    state.counters["ratio"] = jg::bench::median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["read_ratio"] = jg::bench::median(app) / jg::bench::median(readFloor);
    state.counters["app_faults"] = jg::bench::median(appFaults);
    state.counters["floor_faults"] = jg::bench::median(floorFaults);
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
BENCHMARK_CAPTURE(openAndListAll, andPacking, Opening::andPacking)->Apply(sizes);
BENCHMARK(firstListing)
    ->Args({10'000, 2})
    ->Args({50'000, 2})
    ->ArgNames({"entries", "processors"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], childFlag) == 0) {
        return runChild(argv[2], argv[3], argv[4]);
    }
    return jg::bench::runRegisteredBenchmarks(argc, argv);
}
