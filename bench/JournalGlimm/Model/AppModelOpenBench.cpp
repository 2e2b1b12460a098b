// Opening a library through the application model: the time from building
// the model until its entries are published (isLoaded), and the longest the
// window's thread went without running its events meanwhile, seen by a timer
// that asks to run every 5 ms. Targets: no stall above 30 ms, and "library
// loaded" within 1.5 times its floor, measured in the same run: every
// entry.json listed with readdir, read and parsed as a JSON document on up to
// eight threads, with every string of every record kept in a vector until
// the pass ends, as the app keeps its entries (the median of passes taken in
// turns with the app's openings). The floor that keeps nothing, the same pass
// that lets every document go (the best of three), stays in the output as
// a second figure (old_floor_ms, over_old_floor).
//
// Three libraries: the generated one (`lib`, 10,000 and 50,000 entries, one
// in fifty a tombstone) and the mixed journal (`mix`, 50,000 entries: long
// texts, many tags, several scripts). Each is written once (see GeneratedLibrary) and
// reused, so runs measure a warm page cache; the mixed one takes a few
// minutes to write the first time. The first model of a process also starts
// the media framework; that one-time cost is measured on an empty library
// before, and reported apart as first_model_ms.
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/PreferencesStore.h"
#include "support/BenchApplication.h"
#include "support/GeneratedLibrary.h"
#include "support/MixedJournal.h"
#include "support/RecordFiles.h"
#include "support/SearchFloor.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <deque>
#include <mutex>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <thread>

namespace {

constexpr int probeMilliseconds = 5;

enum class Corpus { lib10k, lib50k, mix };

const char* corpusName(Corpus corpus)
{
    switch (corpus) {
    case Corpus::lib10k:
        return "lib 10k";
    case Corpus::lib50k:
        return "lib 50k";
    case Corpus::mix:
        return "mix 50k";
    }
    return "";
}

// The corpus's library, written at first use.
QString libraryOf(Corpus corpus)
{
    if (corpus == Corpus::lib10k) {
        return jg::bench::generatedLibrary(
            jg::bench::benchLibraryFolder(QStringLiteral("JournalGlimmAppModelOpenBench-10000")), 10'000);
    }
    if (corpus == Corpus::lib50k) {
        return jg::bench::generatedLibrary(
            jg::bench::benchLibraryFolder(QStringLiteral("JournalGlimmAppModelOpenBench-50000")), 50'000);
    }
    // The mixed journal is made for search and leaves the pipeline's time
    // unset, which a stored record must have: it takes the entry's.
    return jg::bench::writtenLibrary(
        jg::bench::benchLibraryFolder(QStringLiteral("JournalGlimmAppModelOpenBench-mix-50000")),
        QStringLiteral(".bench-complete-mixed-records"), 50'000, [](int index) {
            jg::Entry entry = jg::bench::mixedEntry(index);
            entry.pipeline.updatedAt = entry.updatedAt;
            return entry;
        });
}

// The floor's one pass: every entry.json of the library listed, read and
// parsed as a JSON document on `threads` threads. Returns how many records
// are not tombstones, which is what the model must publish.
qsizetype readAndParseEveryRecord(const QString& library, int threads)
{
    std::atomic<qsizetype> live{0};
    jg::bench::readFilesInParallel(
        jg::bench::entryRecordPaths(library), threads, [&live](QByteArrayView bytes) {
            const QJsonDocument document =
                QJsonDocument::fromJson(QByteArray::fromRawData(bytes.data(), bytes.size()));
            if (!document.object().value(QLatin1StringView("deleted")).toBool()) {
                ++live;
            }
        });
    return live.load();
}

// Every string of a parsed record, nested ones too, appended to `kept`.
void keepStrings(const QJsonValue& value, std::vector<QString>& kept)
{
    if (value.isString()) {
        kept.push_back(value.toString());
    } else if (value.isArray()) {
        for (const QJsonValue& item : value.toArray()) {
            keepStrings(item, kept);
        }
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            keepStrings(it.value(), kept);
        }
    }
}

int floorThreads()
{
    return std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
}

// The fair floor's pass: the same listing, reading and parsing, and every
// record's strings kept, each thread's in a vector of its own, until the
// pass is timed. Returns the milliseconds and the strings kept.
std::pair<double, qsizetype> readParseAndKeepEveryRecord(const QString& library)
{
    static std::atomic<int> passes{0};
    const int pass = ++passes;
    std::mutex mutex;
    // Stable addresses: a thread finds its own vector again by pointer.
    std::deque<std::vector<QString>> kept;
    QElapsedTimer timer;
    timer.start();
    jg::bench::readFilesInParallel(
        jg::bench::entryRecordPaths(library), floorThreads(), [&](QByteArrayView bytes) {
            thread_local int ownPass = 0;
            thread_local std::vector<QString>* own = nullptr;
            if (ownPass != pass) {
                const std::lock_guard lock(mutex);
                own = &kept.emplace_back();
                ownPass = pass;
            }
            const QJsonDocument document =
                QJsonDocument::fromJson(QByteArray::fromRawData(bytes.data(), bytes.size()));
            keepStrings(document.object(), *own);
        });
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    qsizetype strings = 0;
    for (const std::vector<QString>& one : kept) {
        strings += qsizetype(one.size());
    }
    return {elapsed, strings};
}

struct Floor {
    double milliseconds = 0;
    qsizetype liveRecords = 0;
};

// The best of three passes on as many threads as the machine offers, at most
// eight.
Floor floorOf(const QString& library)
{
    const int threads = floorThreads();
    Floor floor;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        floor.liveRecords = readAndParseEveryRecord(library, threads);
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        floor.milliseconds = run == 0 ? elapsed : std::min(floor.milliseconds, elapsed);
    }
    return floor;
}

struct Opening {
    double loadedMilliseconds = 0;
    double longestStallMilliseconds = 0;
    qsizetype entries = 0;
};

// Builds a model on `library` and runs the event loop until it is loaded.
Opening open(jg::AppSettings& settings, const QString& library)
{
    Opening result;
    QElapsedTimer sinceTick;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(probeMilliseconds);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        result.longestStallMilliseconds =
            std::max(result.longestStallMilliseconds, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    probe.start();
    sinceTick.start();

    QElapsedTimer total;
    total.start();
    jg::AppModel::Services services;
    services.environment = QHash<QString, QString>();
    jg::AppModel model(
        settings,
        jg::LaunchOptions::parse({QStringLiteral("journalglimm"), QStringLiteral("--library"), library,
                                  QStringLiteral("--no-keychain"), QStringLiteral("--no-env")}),
        services);
    while (!model.isLoaded()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    result.loadedMilliseconds = double(total.nsecsElapsed()) / 1e6;
    // The stall that ends with the publication counts too.
    result.longestStallMilliseconds =
        std::max(result.longestStallMilliseconds, double(sinceTick.nsecsElapsed()) / 1e6);
    result.entries = model.entries().size();
    return result;
}

void openUntilLoaded(benchmark::State& state, Corpus corpus)
{
    jg::bench::application();
    const QString library = libraryOf(corpus);
    QTemporaryDir scratch;
    jg::PreferencesStore::replaceStandard(
        jg::PreferencesStore::open(scratch.filePath(QStringLiteral("prefs.json"))));
    jg::AppSettings settings(jg::PreferencesStore::standard());

    const QString empty = scratch.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    const Opening first = open(settings, empty);
    const Floor floor = floorOf(library);
    double longestStall = 0;
    double slowest = 0;
    double total = 0;
    qsizetype entries = 0;
    std::vector<double> apps;
    std::vector<double> fairFloors;
    qsizetype keptStrings = 0;
    for (auto _ : state) {
        const Opening opening = open(settings, library);
        // What the closed model left behind is freed before the next one
        // opens, so each opening is measured as a fresh process would see it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThreadPool::globalInstance()->waitForDone();
        state.SetIterationTime(opening.loadedMilliseconds / 1000);
        apps.push_back(opening.loadedMilliseconds);
        const auto [fair, strings] = readParseAndKeepEveryRecord(library);
        fairFloors.push_back(fair);
        keptStrings = strings;
        longestStall = std::max(longestStall, opening.longestStallMilliseconds);
        slowest = std::max(slowest, opening.loadedMilliseconds);
        total += opening.loadedMilliseconds;
        entries = opening.entries;
    }
    // Every entry but the tombstones is listed.
    if (entries != floor.liveRecords) {
        state.SkipWithError("the model did not publish every entry");
    }
    const double loaded = jg::bench::median(apps);
    const double fairFloor = jg::bench::median(fairFloors);
    state.counters["entries"] = double(entries);
    state.counters["app_ms"] = loaded;
    state.counters["floor_ms"] = fairFloor;
    state.counters["ratio"] = fairFloor > 0 ? loaded / fairFloor : 0;
    state.counters["old_floor_ms"] = floor.milliseconds;
    state.counters["over_old_floor"] = floor.milliseconds > 0 ? loaded / floor.milliseconds : 0;
    state.counters["mean_app_ms"] =
        total / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    std::fprintf(
        stderr,
        "library loaded, %s: app %.1f ms | fair floor (parse, keep %lld strings) %.1f ms | ratio %.2fx "
        "(target <= 1.5x: %s) | old floor (parse, keep nothing) %.1f ms, %.2fx\n",
        corpusName(corpus), loaded, static_cast<long long>(keptStrings), fairFloor,
        fairFloor > 0 ? loaded / fairFloor : 0, fairFloor > 0 && loaded / fairFloor <= 1.5 ? "met" : "MISSED",
        floor.milliseconds, floor.milliseconds > 0 ? loaded / floor.milliseconds : 0);
    state.counters["slowest_ms"] = slowest;
    state.counters["longest_stall_ms"] = longestStall;
    state.counters["first_model_ms"] = first.loadedMilliseconds;
    state.counters["first_model_stall_ms"] = first.longestStallMilliseconds;
}
BENCHMARK_CAPTURE(openUntilLoaded, lib10k, Corpus::lib10k)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);
BENCHMARK_CAPTURE(openUntilLoaded, lib50k, Corpus::lib50k)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(openUntilLoaded, mix50k, Corpus::mix)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
