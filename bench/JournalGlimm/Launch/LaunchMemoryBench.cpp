// The application's resident memory once a library is loaded, against the
// entries' own bytes: launches of the real program on generated libraries of
// two kinds and an empty one,
//   lib  the generated journal of the other benchmarks (GeneratedLibrary)
//   mix  the mixed journal (MixedJournal: long texts, many tags, Japanese,
//        emoji)
//   build/bench/LaunchMemoryBench [--runs N] [--sizes 10000,50000] [--corpora lib,mix]
//                                 [--libraries <folder>] [--app <another build's journalglimm>]
//   JG_LAUNCH_RUNS=3 JG_LAUNCH_SIZES=10000 scripts/bench LaunchMemoryBench
// The libraries are made once in <folder>/<corpus>-<count> (by default
// jg-memory-libraries in the temporary folder) and reused.
// Every launch runs offscreen in a fresh HOME, XDG_CONFIG_HOME, XDG_DATA_HOME
// and XDG_RUNTIME_DIR (--no-keychain --no-env) on a private session bus. Its
// VmRSS is read twice from /proc/<pid>/status:
//   loaded  when the "perf: library loaded" line comes
//   index   once the "perf: search index built" line came and the resident
//           size held still for half a second
// and the app is then ended with SIGTERM. The floor of a library is its
// entry.json files' bytes plus the empty library's VmRSS (index), measured in
// the same run; the target is at most twice the floor.
#include "support/AppLaunch.h"
#include "support/GeneratedLibrary.h"
#include "support/MixedJournal.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <poll.h>
#include <QDir>
#include <QStringList>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int runs = 3;
    std::vector<int> sizes = {10'000, 50'000};
    QStringList corpora = {QStringLiteral("lib"), QStringLiteral("mix")};
    QString libraries;
    int timeoutSeconds = 600;
    std::string app = JG_APP_EXECUTABLE;
};
Options options;

// Resident sizes of one launch in kB.
struct Reading {
    double loadedKB = 0;
    double indexKB = 0;
    double hwmKB = 0;
};

// By library ("empty", "lib-10000", …).
std::map<QString, std::vector<Reading>> results;

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

QString libraryFor(const QString& corpus, int count)
{
    const QString folder = options.libraries + u'/' + corpus + u'-' + QString::number(count);
    if (corpus == QStringLiteral("lib")) {
        return jg::bench::generatedLibrary(folder, count);
    }
    // The mixed journal is made for searching in memory and leaves the
    // pipeline's time out, which a stored entry must have.
    return jg::bench::writtenLibrary(folder, QStringLiteral(".bench-complete-mixed-stored"), count,
                                     [](int index) {
                                         jg::Entry entry = jg::bench::mixedEntry(index);
                                         if (!entry.pipeline.updatedAt.isValid()) {
                                             entry.pipeline.updatedAt = entry.updatedAt;
                                         }
                                         return entry;
                                     });
}

// One launch of the app on `library`; throws a text when it went wrong,
// after printing what the program wrote.
Reading launchOnce(const QString& library)
{
    const QString root = jg::bench::launchRoot(QStringLiteral("jg-memory"));
    const Clock::time_point spawned = Clock::now();
    const jg::bench::Spawned child = jg::bench::spawnWithOutput(
        {options.app, "--library", library.toStdString(), "--log-search-timing", "--no-keychain", "--no-env"},
        jg::bench::launchEnvironment(root, "offscreen"));
    const pid_t pid = child.pid;
    const int output = child.output;

    Reading reading;
    std::string pending;
    std::string log;
    std::optional<Clock::time_point> loadedAt;
    bool indexed = false;
    std::vector<std::pair<Clock::time_point, double>> samples;
    std::string failure;
    while (true) {
        const Clock::time_point now = Clock::now();
        if (millisecondsBetween(spawned, now) > options.timeoutSeconds * 1000.0) {
            failure = "no figures after " + std::to_string(options.timeoutSeconds) + " s";
            break;
        }
        // An app that logs no index line is read once it held still after
        // the load.
        indexed = indexed || (loadedAt && millisecondsBetween(*loadedAt, now) > 10'000);
        if (indexed) {
            if (const auto memory = jg::bench::residentSizeOf(pid)) {
                samples.emplace_back(now, memory->first);
                if (jg::bench::residentSizeHeldStill(samples, now)) {
                    reading.indexKB = memory->first;
                    reading.hwmKB = memory->second;
                    break;
                }
            }
        }
        if (int status = 0; waitpid(pid, &status, WNOHANG) == pid) {
            failure = "the app ended before its figures came";
            break;
        }
        pollfd fd = {output, POLLIN, 0};
        ::poll(&fd, 1, 100);
        if (fd.revents & (POLLIN | POLLHUP)) {
            char buffer[4096];
            const ssize_t got = ::read(output, buffer, sizeof buffer);
            if (got > 0) {
                pending.append(buffer, size_t(got));
            }
            for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
                const std::string text = pending.substr(0, end);
                log += text + '\n';
                if (text.find("perf: library loaded") != std::string::npos) {
                    loadedAt = Clock::now();
                    if (const auto memory = jg::bench::residentSizeOf(pid)) {
                        reading.loadedKB = memory->first;
                    }
                } else if (text.find("perf: search index built") != std::string::npos) {
                    indexed = loadedAt.has_value();
                }
            }
        }
    }
    ::kill(pid, SIGTERM);
    ::fcntl(output, F_SETFL, O_NONBLOCK);
    std::optional<int> status = jg::bench::waitForExit(pid, output, 30);
    if (!status) {
        ::kill(pid, SIGKILL);
        jg::bench::waitForExit(pid, output, 30);
    }
    ::close(output);
    QDir(root).removeRecursively();
    if (failure.empty() && !(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)) {
        failure = "it did not quit cleanly after SIGTERM";
    }
    if (!failure.empty()) {
        std::fprintf(stderr, "LaunchMemoryBench: %s; its output:\n%s\n", failure.c_str(), log.c_str());
        throw failure;
    }
    return reading;
}

void runLaunches(benchmark::State& state, const QString& name, const QString& library)
{
    std::vector<Reading>& readings = results[name];
    for (auto _ : state) {
        std::optional<Reading> reading;
        for (int tries = 0; tries < 3 && !reading; ++tries) {
            try {
                reading = launchOnce(library);
            } catch (const std::string&) {
            }
        }
        if (!reading) {
            state.SkipWithError("three launches in a row failed");
            return;
        }
        readings.push_back(*reading);
        state.SetIterationTime(0.001);
    }
    if (!readings.empty()) {
        state.counters["rss_loaded_MB"] = readings.back().loadedKB / 1024;
        state.counters["rss_index_MB"] = readings.back().indexKB / 1024;
    }
}

std::optional<double> medianOf(const QString& name, double Reading::*field)
{
    std::vector<double> values;
    for (const Reading& reading : results[name]) {
        values.push_back(reading.*field);
    }
    if (values.empty()) {
        return std::nullopt;
    }
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

void printTable()
{
    const std::optional<double> empty = medianOf(QStringLiteral("empty"), &Reading::indexKB);
    std::printf("\nVmRSS after load, median of %d launches; floor = entry.json bytes + the empty app's VmRSS "
                "(%.0f MB); target app <= 2x floor\n",
                options.runs, empty.value_or(0) / 1024);
    std::printf("%-11s %-12s %-12s %-12s %-12s %-10s %-14s %-14s %s\n", "library", "json MB", "loaded MB",
                "indexed MB", "peak MB", "floor MB", "loaded/floor", "indexed/floor", "");
    for (const int count : options.sizes) {
        for (const QString& corpus : options.corpora) {
            const QString name = corpus + u'-' + QString::number(count);
            const std::optional<double> loaded = medianOf(name, &Reading::loadedKB);
            const std::optional<double> indexed = medianOf(name, &Reading::indexKB);
            const std::optional<double> peak = medianOf(name, &Reading::hwmKB);
            if (!loaded || !indexed || !empty) {
                continue;
            }
            const double json = double(jg::bench::entryFilesSize(options.libraries + u'/' + name)) / 1024;
            const double floor = json + *empty;
            std::printf("%-11s %-12.0f %-12.0f %-12.0f %-12.0f %-10.0f %-14.2f %-14.2f %s\n",
                        qPrintable(name), json / 1024, *loaded / 1024, *indexed / 1024, *peak / 1024,
                        floor / 1024, *loaded / floor, *indexed / floor,
                        std::max(*loaded, *indexed) <= 2 * floor ? "met" : "MISSED");
        }
    }
}

QStringList listFrom(const char* text)
{
    return QString::fromLatin1(text).split(u',', Qt::SkipEmptyParts);
}

void parseOptions(int argc, char** argv)
{
    options.libraries = QDir::tempPath() + QStringLiteral("/jg-memory-libraries");
    if (const char* runs = std::getenv("JG_LAUNCH_RUNS")) {
        options.runs = std::atoi(runs);
    }
    if (const char* sizes = std::getenv("JG_LAUNCH_SIZES")) {
        options.sizes = jg::bench::entryCountsFrom(sizes);
    }
    for (int n = 1; n < argc; n += 2) {
        const std::string argument = argv[n];
        const char* value = n + 1 < argc ? argv[n + 1] : nullptr;
        if (argument == "--runs" && value) {
            options.runs = std::atoi(value);
        } else if (argument == "--sizes" && value) {
            options.sizes = jg::bench::entryCountsFrom(value);
        } else if (argument == "--corpora" && value) {
            options.corpora = listFrom(value);
        } else if (argument == "--libraries" && value) {
            options.libraries = QDir(QString::fromLocal8Bit(value)).absolutePath();
        } else if (argument == "--timeout" && value) {
            options.timeoutSeconds = std::atoi(value);
        } else if (argument == "--app" && value) {
            options.app = value;
        } else {
            std::fprintf(stderr,
                         "usage: LaunchMemoryBench [benchmark flags] [--runs N] [--sizes 10000,50000] "
                         "[--corpora lib,mix] [--libraries <folder>] [--timeout <seconds>] "
                         "[--app <path>]\n");
            std::exit(2);
        }
    }
    options.runs = std::max(options.runs, 1);
}

} // namespace

int main(int argc, char** argv)
{
    // The launches share a private session bus: the program starts again
    // inside one.
    if (!jg::bench::runsInside("LaunchMemoryBench: no private session bus", "JG_PRIVATE_SESSION_BUS",
                               "JG_SESSION_BUS_UNAVAILABLE", {JG_SCRIPTS "/with-session-bus"}, argc, argv)) {
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    parseOptions(argc, argv);
    const QString emptyLibrary = options.libraries + QStringLiteral("/empty");
    QDir().mkpath(emptyLibrary + QStringLiteral("/entries"));
    // Alternating the libraries run by run keeps a change in the machine's
    // load from falling on one of them only.
    std::vector<std::pair<QString, QString>> libraries = {{QStringLiteral("empty"), emptyLibrary}};
    for (const int count : options.sizes) {
        for (const QString& corpus : options.corpora) {
            libraries.emplace_back(corpus + u'-' + QString::number(count), libraryFor(corpus, count));
        }
    }
    for (int run = 0; run < options.runs; ++run) {
        for (const auto& [name, library] : libraries) {
            const std::string title = "LaunchMemory/" + name.toStdString() + "/run" + std::to_string(run);
            benchmark::RegisterBenchmark(
                title.c_str(),
                [name, library](benchmark::State& state) { runLaunches(state, name, library); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printTable();
    return 0;
}
