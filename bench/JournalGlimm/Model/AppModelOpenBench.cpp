// Opening a library of 10,000 entries through the application model: the
// time from building the model until its entries are published (isLoaded),
// and the longest the window's thread went without running its events
// meanwhile, seen by a timer that asks to run every 5 ms. Targets: loaded
// within 400 ms on two cores, no stall above 30 ms.
//
// The library is generated once (see GeneratedLibrary) and reused, so runs
// measure a warm page cache. The first model of a process also starts the
// media framework; that one-time cost is measured on an empty library
// before, and reported apart as first_model_ms.
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/PreferencesStore.h"
#include "support/BenchApplication.h"
#include "support/GeneratedLibrary.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

namespace {

constexpr int entryCount = 10'000;
constexpr int probeMilliseconds = 5;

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

void openUntilLoaded(benchmark::State& state)
{
    jg::bench::application();
    const QString library = jg::bench::generatedLibrary(
        jg::bench::benchLibraryFolder(QStringLiteral("JournalGlimmAppModelOpenBench-10000")), entryCount);
    QTemporaryDir scratch;
    jg::PreferencesStore::replaceStandard(
        jg::PreferencesStore::open(scratch.filePath(QStringLiteral("prefs.json"))));
    jg::AppSettings settings(jg::PreferencesStore::standard());

    const QString empty = scratch.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    const Opening first = open(settings, empty);
    double longestStall = 0;
    double slowest = 0;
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
        entries = opening.entries;
    }
    // Every entry but the tombstones (one in fifty) is listed.
    if (entries != entryCount - entryCount / 50) {
        state.SkipWithError("the model did not publish every entry");
    }
    state.counters["entries"] = double(entries);
    state.counters["slowest_ms"] = slowest;
    state.counters["longest_stall_ms"] = longestStall;
    state.counters["first_model_ms"] = first.loadedMilliseconds;
    state.counters["first_model_stall_ms"] = first.longestStallMilliseconds;
}
BENCHMARK(openUntilLoaded)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
