// Opening a library through the application model: the time from building
// the model until its entries are published (isLoaded), and the longest the
// window's thread went without running its events meanwhile, seen by a timer
// that asks to run every 5 ms. Targets: no stall above 30 ms, and "library
// loaded" within 1.5 times its floor, measured in the same run: every
// entry.json listed with readdir, read and parsed as a JSON document on up to
// eight threads, and nothing else (the best of three).
//
// Two libraries: the generated one (`lib`, 10,000 entries, one in fifty a
// tombstone) and the mixed journal (`mix`, 50,000 entries: long texts, many
// tags, several scripts). Each is written once (see GeneratedLibrary) and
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

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <thread>

namespace {

constexpr int probeMilliseconds = 5;

enum class Corpus { lib, mix };

// The corpus's library, written at first use.
QString libraryOf(Corpus corpus)
{
    if (corpus == Corpus::lib) {
        return jg::bench::generatedLibrary(
            jg::bench::benchLibraryFolder(QStringLiteral("JournalGlimmAppModelOpenBench-10000")), 10'000);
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

struct Floor {
    double milliseconds = 0;
    qsizetype liveRecords = 0;
};

// The best of three passes on as many threads as the machine offers, at most
// eight.
Floor floorOf(const QString& library)
{
    const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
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
    for (auto _ : state) {
        const Opening opening = open(settings, library);
        // What the closed model left behind is freed before the next one
        // opens, so each opening is measured as a fresh process would see it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThreadPool::globalInstance()->waitForDone();
        state.SetIterationTime(opening.loadedMilliseconds / 1000);
        longestStall = std::max(longestStall, opening.longestStallMilliseconds);
        slowest = std::max(slowest, opening.loadedMilliseconds);
        total += opening.loadedMilliseconds;
        entries = opening.entries;
    }
    // Every entry but the tombstones is listed.
    if (entries != floor.liveRecords) {
        state.SkipWithError("the model did not publish every entry");
    }
    const double loaded = total / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["entries"] = double(entries);
    state.counters["app_ms"] = loaded;
    state.counters["floor_ms"] = floor.milliseconds;
    state.counters["ratio"] = floor.milliseconds > 0 ? loaded / floor.milliseconds : 0;
    state.counters["slowest_ms"] = slowest;
    state.counters["longest_stall_ms"] = longestStall;
    state.counters["first_model_ms"] = first.loadedMilliseconds;
    state.counters["first_model_stall_ms"] = first.longestStallMilliseconds;
}
BENCHMARK_CAPTURE(openUntilLoaded, lib10k, Corpus::lib)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(openUntilLoaded, mix50k, Corpus::mix)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
