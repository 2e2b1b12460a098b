// Launches of the real application beside the floor programs, on realistic
// libraries of 10,000 and 50,000 entries and on an empty one:
//   build/bench/LaunchBench [--runs N] [--sizes 10000,50000] [--libraries <folder>]
//                           [--app <another build's journalglimm>] [--tunables <GLIBC_TUNABLES>]
//   JG_LAUNCH_RUNS=5 JG_LAUNCH_SIZES=10000 scripts/bench LaunchBench
// The libraries are made once in <folder>/<count> (by default
// jg-launch-libraries in the temporary folder) and reused.
// Every launch runs in a fresh HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and
// XDG_RUNTIME_DIR (no user settings, no keyring: --no-keychain --no-env) on
// a private X server and session bus, which the program starts for itself
// (scripts/with-session-bus, scripts/with-xvfb). The floor is a Qt Widgets
// program that links Qt alone (bench/tools/launch_floor): the same kind of
// main window as the app's (menus, tool bar, a list beside a stacked page of
// labels and buttons, the same style and fonts) without the journal's store,
// sync, lock or model, of the main window's size, and reading the library.
// On the empty library a bare QWidget window of that size ("bare") is
// launched too, as a second figure. The programs take turns run by run, so
// a machine busy with other work weighs on each alike. A launch is timed
// from spawning the process to:
//   main    entering main (the "perf: main entered" line, "floor: main
//           entered" for the floors, read on the shared monotonic clock)
//   mapped  the X server mapping its first top-level window (seen from
//           outside, on the root window)
//   loaded  the "perf: library loaded" line (the floor: "floor: library read")
//   index   the "perf: search index built" line
// and its memory is read from /proc/<pid>/status once the index line came
// and the resident size stopped growing. The app is then ended with SIGTERM
// and must quit cleanly with status 0. --tunables starts every program with
// those C library settings (GLIBC_TUNABLES), to try allocator settings. One
// launch of each kind warms the page cache first and is not counted. The
// table after Google Benchmark's own lines gives the median and range of
// each figure and the ratios the launch is held to; the CPU column of those
// lines is this program's own.
#include "JournalGlimm/MainWindow/MainWindow.h"
#include "support/AppLaunch.h"
#include "support/GeneratedLibrary.h"
#include "support/RealisticLibrary.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cerrno>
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
#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int runs = 7;
    std::vector<int> sizes = {10'000, 50'000};
    QString libraries;
    int timeoutSeconds = 600;
    // Another build of the application, to compare with this one.
    std::string app = JG_APP_EXECUTABLE;
    std::string tunables;
};
Options options;

// What one launch showed; a figure is absent when its sign never came.
struct Launch {
    std::optional<double> main;
    std::optional<double> mapped;
    std::optional<double> loaded;
    std::optional<double> index;
    std::optional<double> rssKB;
    std::optional<double> hwmKB;
    bool cleanQuit = false;
};

struct Series {
    std::vector<Launch> launches;
    // Launches that went wrong, the uncounted first one among them; each is
    // tried again, up to three times in a row.
    QStringList failures;
};
enum class Program { app, floor, bare };

const char* nameOf(Program program)
{
    switch (program) {
    case Program::app:
        return "app";
    case Program::floor:
        return "floor";
    case Program::bare:
        return "bare";
    }
    return "";
}

// By entry count and program ("app", "floor", "bare").
std::map<std::pair<int, std::string>, Series> results;

double milliseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

QString libraryFolder(int count)
{
    const QString folder = options.libraries + u'/' + QString::number(count);
    if (count == 0) {
        QDir().mkpath(folder + QStringLiteral("/entries"));
        return folder;
    }
    return jg::bench::realisticLibrary(folder, count);
}

// Watches the private X server's root window for the top-level windows that
// get mapped.
class MapWatch {
public:
    MapWatch()
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display) {
            return;
        }
        // A window may be gone by the time its owner is asked for; Xlib's
        // own handler would end the program over that.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
        m_pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
        XFlush(m_display);
    }
    ~MapWatch()
    {
        if (m_display) {
            XCloseDisplay(m_display);
        }
    }
    bool isOpen() const { return m_display != nullptr; }
    int fd() const { return ConnectionNumber(m_display); }

    void drop()
    {
        XSync(m_display, False);
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
        }
    }

    // True when a real top-level window of `pid` was among the events read.
    bool mappedWindowOf(pid_t pid)
    {
        bool mapped = false;
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect && pidOf(event.xmap.window) == pid) {
                // Qt's own helper windows are 1x1 or 3x3 and never mapped;
                // the size check keeps it that way should that change.
                XWindowAttributes attributes;
                if (XGetWindowAttributes(m_display, event.xmap.window, &attributes) &&
                    attributes.width > 100) {
                    mapped = true;
                }
            }
        }
        return mapped;
    }

private:
    long pidOf(Window window)
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        long pid = -1;
        if (XGetWindowProperty(m_display, window, m_pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                               &after, &data) == Success &&
            data) {
            if (format == 32 && items == 1) {
                pid = long(*reinterpret_cast<unsigned long*>(data));
            }
            XFree(data);
        }
        return pid;
    }

    Display* m_display = nullptr;
    Atom m_pidAtom = None;
};

MapWatch& mapWatch()
{
    static MapWatch watch;
    return watch;
}

QString describe(int status)
{
    if (WIFEXITED(status)) {
        return QStringLiteral("exit status %1").arg(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return QStringLiteral("killed by signal %1").arg(WTERMSIG(status));
    }
    return QStringLiteral("status %1").arg(status);
}

// One launch of the app or the floor on `library`; throws a text when it
// went wrong, after printing what the program wrote.
Launch launch(Program program, const QString& library)
{
    const bool app = program == Program::app;
    MapWatch& watch = mapWatch();
    const QString root = jg::bench::launchRoot(QStringLiteral("jg-launch"));
    std::vector<std::string> arguments;
    if (app) {
        arguments = {options.app,           "--library",     library.toStdString(),
                     "--log-search-timing", "--no-keychain", "--no-env"};
    } else {
        const QSize size = jg::MainWindow::defaultSize;
        arguments = {JG_FLOOR_EXECUTABLE, library.toStdString(),
                     std::to_string(size.width()) + 'x' + std::to_string(size.height())};
        if (program == Program::bare) {
            arguments.push_back("--bare");
        }
    }
    watch.drop();
    const Clock::time_point spawned = Clock::now();
    const jg::bench::Spawned child =
        jg::bench::spawnWithOutput(arguments, jg::bench::launchEnvironment(root, "xcb", options.tunables));
    const pid_t pid = child.pid;
    const int output = child.output;

    Launch result;
    std::string pending;
    std::string log;
    bool outputOpen = true;
    std::optional<Clock::time_point> loadedAt;
    std::vector<std::pair<Clock::time_point, double>> samples;
    std::optional<int> exitStatus;
    QString failure;
    const Clock::time_point giveUp = spawned + std::chrono::seconds(options.timeoutSeconds);

    const auto line = [&](const std::string& text, Clock::time_point at) {
        log += text + '\n';
        const double elapsed = milliseconds(spawned, at);
        // Both programs read the clock this one's steady clock reads.
        const std::string entered = app ? "perf: main entered at " : "floor: main entered at ";
        if (long long enteredNs = 0;
            text.find(entered) != std::string::npos &&
            std::sscanf(text.c_str() + text.find(entered) + entered.size(), "%lld ns", &enteredNs) == 1) {
            const auto spawnedNs =
                std::chrono::duration_cast<std::chrono::nanoseconds>(spawned.time_since_epoch()).count();
            result.main = double(enteredNs - spawnedNs) / 1e6;
        } else if (text.find(app ? "perf: library loaded" : "floor: library read") != std::string::npos) {
            result.loaded = elapsed;
            loadedAt = at;
        } else if (text.find("perf: search index built") != std::string::npos) {
            result.index = elapsed;
        } else if (double rss = 0, hwm = 0;
                   !app &&
                   std::sscanf(text.c_str(), "floor: memory VmRSS %lf kB, VmHWM %lf kB", &rss, &hwm) == 2) {
            result.rssKB = rss;
            result.hwmKB = hwm;
        }
    };

    // The memory is read once the index line came (or, when the app never
    // logs one, a while after the load) and the resident size held still
    // for half a second.
    Clock::time_point lastSample;

    while (true) {
        const Clock::time_point now = Clock::now();
        if (now > giveUp) {
            failure = QStringLiteral("no figures after %1 s").arg(options.timeoutSeconds);
            break;
        }
        if (!app && !outputOpen) {
            break; // The floor quits by itself.
        }
        if (app && loadedAt && result.mapped) {
            if (now - lastSample >= std::chrono::milliseconds(100)) {
                lastSample = now;
                if (const auto memory = jg::bench::residentSizeOf(pid)) {
                    samples.emplace_back(now, memory->first);
                }
            }
            const double sinceLoaded = milliseconds(*loadedAt, now);
            const bool indexWaitOver = result.index || sinceLoaded > std::max(5'000.0, 2 * *result.loaded);
            if (indexWaitOver && jg::bench::residentSizeHeldStill(samples, now)) {
                if (const auto memory = jg::bench::residentSizeOf(pid)) {
                    result.rssKB = memory->first;
                    result.hwmKB = memory->second;
                }
                break;
            }
        }
        if (int status = 0; waitpid(pid, &status, WNOHANG) == pid) {
            exitStatus = status;
            if (app) {
                failure = QStringLiteral("the app ended before its figures came (%1)").arg(describe(status));
                break;
            }
        }

        pollfd fds[2] = {{watch.fd(), POLLIN, 0}, {output, short(outputOpen ? POLLIN : 0), 0}};
        ::poll(fds, 2, 20);
        const Clock::time_point at = Clock::now();
        // Read on every pass, so that later events do not keep the poll awake.
        if (watch.mappedWindowOf(pid) && !result.mapped) {
            result.mapped = milliseconds(spawned, at);
        }
        if (outputOpen && (fds[1].revents & (POLLIN | POLLHUP))) {
            char buffer[4096];
            const ssize_t got = ::read(output, buffer, sizeof buffer);
            if (got <= 0) {
                outputOpen = false;
            } else {
                pending.append(buffer, size_t(got));
                for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
                    line(pending.substr(0, end), at);
                }
            }
        }
    }

    if (!exitStatus) {
        if (app) {
            ::kill(pid, SIGTERM);
        }
        ::fcntl(output, F_SETFL, O_NONBLOCK);
        exitStatus = jg::bench::waitForExit(pid, output, 30);
        if (!exitStatus) {
            ::kill(pid, SIGKILL);
            jg::bench::waitForExit(pid, output, 30);
            if (failure.isEmpty()) {
                failure = QStringLiteral("it did not quit within 30 s of SIGTERM and was killed");
            }
        }
    }
    ::close(output);
    QDir(root).removeRecursively();
    result.cleanQuit = exitStatus && WIFEXITED(*exitStatus) && WEXITSTATUS(*exitStatus) == 0;
    if (failure.isEmpty() && !result.cleanQuit) {
        failure = QStringLiteral("it did not quit cleanly (%1)").arg(describe(exitStatus.value_or(-1)));
    }
    if (failure.isEmpty() && (!result.mapped || !result.loaded)) {
        failure = QStringLiteral("no window was mapped or no load was logged");
    }
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s: %s; its output:\n%s\n", arguments.front().c_str(), qPrintable(failure),
                     log.c_str());
        throw failure.toStdString();
    }
    return result;
}

// The programs launched on a library of `count` entries, in the order they
// take turns.
std::vector<Program> programsFor(int count)
{
    if (count == 0) {
        return {Program::app, Program::floor, Program::bare};
    }
    return {Program::app, Program::floor};
}

void runLaunches(benchmark::State& state, int count)
{
    if (!mapWatch().isOpen()) {
        state.SkipWithError("cannot open the X display");
        return;
    }
    const QString library = libraryFolder(count);
    const auto attempt = [&](Program program, const char* which) -> std::optional<Launch> {
        Series& series = results[{count, nameOf(program)}];
        for (int tries = 0; tries < 3; ++tries) {
            try {
                return launch(program, library);
            } catch (const std::string& failure) {
                series.failures.append(QString::fromLatin1(which) + QStringLiteral(": ") +
                                       QString::fromStdString(failure));
            }
        }
        return std::nullopt;
    };
    for (const Program program : programsFor(count)) {
        if (!attempt(program, "uncounted first launch")) {
            state.SkipWithError("three launches in a row failed");
            return;
        }
    }
    for (auto _ : state) {
        for (const Program program : programsFor(count)) {
            const std::optional<Launch> one = attempt(program, "launch");
            if (!one) {
                state.SkipWithError("three launches in a row failed");
                return;
            }
            if (program == Program::app) {
                state.SetIterationTime(*one->loaded / 1000);
            }
            results[{count, nameOf(program)}].launches.push_back(*one);
        }
    }
}

std::vector<double> figures(const Series& series, std::optional<double> Launch::*field)
{
    std::vector<double> values;
    for (const Launch& one : series.launches) {
        if (one.*field) {
            values.push_back(*(one.*field));
        }
    }
    std::sort(values.begin(), values.end());
    return values;
}

std::optional<double> median(const std::vector<double>& sorted)
{
    if (sorted.empty()) {
        return std::nullopt;
    }
    const size_t half = sorted.size() / 2;
    return sorted.size() % 2 ? sorted[half] : (sorted[half - 1] + sorted[half]) / 2;
}

std::string cell(const std::vector<double>& sorted, double scale, const char* format)
{
    if (sorted.empty()) {
        return "-";
    }
    char text[96];
    std::snprintf(text, sizeof text, format, *median(sorted) / scale, sorted.front() / scale,
                  sorted.back() / scale);
    return text;
}

std::optional<double> medianOf(const std::string& program, int count, std::optional<double> Launch::*field)
{
    const auto found = results.find({count, program});
    return found == results.end() ? std::nullopt : median(figures(found->second, field));
}

// A ratio of medians with its goal; without a goal (0), the ratio alone.
std::string ratio(std::optional<double> numerator, std::optional<double> denominator, double target)
{
    if (!numerator || !denominator || *denominator <= 0) {
        return "-";
    }
    const double value = *numerator / *denominator;
    char text[64];
    if (target <= 0) {
        std::snprintf(text, sizeof text, "%.2fx (no goal)", value);
    } else {
        std::snprintf(text, sizeof text, "%.2fx (target <= %.1fx: %s)", value, target,
                      value <= target ? "met" : "MISSED");
    }
    return text;
}

// Each run's ratio of the app's figure to a floor's, launched in the same
// turn: min, median and max.
std::string perRunRatios(int count, const std::string& floor, std::optional<double> Launch::*field)
{
    const auto app = results.find({count, "app"});
    const auto other = results.find({count, floor});
    if (app == results.end() || other == results.end()) {
        return "-";
    }
    std::vector<double> ratios;
    for (size_t run = 0; run < std::min(app->second.launches.size(), other->second.launches.size()); ++run) {
        const Launch& one = app->second.launches[run];
        const Launch& beside = other->second.launches[run];
        if (one.*field && beside.*field && *(beside.*field) > 0) {
            ratios.push_back(*(one.*field) / *(beside.*field));
        }
    }
    std::sort(ratios.begin(), ratios.end());
    return cell(ratios, 1, "per run %.2f [%.2f - %.2f]");
}

void printTable()
{
    std::printf("\nLaunch figures: median [min - max] of %d runs; times from spawning the process\n",
                options.runs);
    std::printf("%-7s %-8s %-20s %-24s %-24s %-24s %-22s %-22s %s\n", "entries", "program", "main entered ms",
                "window mapped ms", "library loaded ms", "search index ms", "VmRSS MB", "VmHWM MB", "quit");
    for (const auto& [key, series] : results) {
        const std::string quit =
            series.failures.isEmpty() ? "clean" : std::to_string(series.failures.size()) + " failed (below)";
        std::printf("%-7d %-8s %-20s %-24s %-24s %-24s %-22s %-22s %s\n", key.first, key.second.c_str(),
                    cell(figures(series, &Launch::main), 1, "%.1f [%.1f - %.1f]").c_str(),
                    cell(figures(series, &Launch::mapped), 1, "%.0f [%.0f - %.0f]").c_str(),
                    cell(figures(series, &Launch::loaded), 1, "%.0f [%.0f - %.0f]").c_str(),
                    cell(figures(series, &Launch::index), 1, "%.0f [%.0f - %.0f]").c_str(),
                    cell(figures(series, &Launch::rssKB), 1024, "%.0f [%.0f - %.0f]").c_str(),
                    cell(figures(series, &Launch::hwmKB), 1024, "%.0f [%.0f - %.0f]").c_str(), quit.c_str());
    }
    for (const auto& [key, series] : results) {
        for (const QString& failure : series.failures) {
            std::printf("%d %s failed: %s\n", key.first, key.second.c_str(), qPrintable(failure));
        }
    }
    const bool indexLogged = std::any_of(results.begin(), results.end(), [](const auto& result) {
        return result.first.second == "app" && !figures(result.second, &Launch::index).empty();
    });
    if (!indexLogged) {
        std::printf(
            "(the app logged no \"perf: search index built\" line: memory was read once it held still, at "
            "least 5 s after the load)\n");
    }
    const std::optional<double> emptyMapped = medianOf("app", 0, &Launch::mapped);
    std::printf("\nEmpty library, app / floor (a main window of the same kind without the journal's "
                "services), beside the old floor (a bare QWidget window):\n");
    std::printf("  main entered / floor's:          %s; / bare window's: %s\n",
                ratio(medianOf("app", 0, &Launch::main), medianOf("floor", 0, &Launch::main), 1.5).c_str(),
                ratio(medianOf("app", 0, &Launch::main), medianOf("bare", 0, &Launch::main), 0).c_str());
    std::printf("  window mapped / floor's:         %s, %s\n",
                ratio(emptyMapped, medianOf("floor", 0, &Launch::mapped), 1.5).c_str(),
                perRunRatios(0, "floor", &Launch::mapped).c_str());
    std::printf("  window mapped / bare window's:   %s, %s\n",
                ratio(emptyMapped, medianOf("bare", 0, &Launch::mapped), 0).c_str(),
                perRunRatios(0, "bare", &Launch::mapped).c_str());
    const std::optional<double> emptyRSS = medianOf("app", 0, &Launch::rssKB);
    for (const int count : options.sizes) {
        const QString library = options.libraries + u'/' + QString::number(count);
        const qint64 text = jg::bench::entryFilesSize(library);
        std::printf("\n%d entries: entry.json files %.1f MB in all (%.0f bytes each)\n", count,
                    double(text) / 1e6, count ? double(text) / count : 0.0);
        std::printf(
            "  loaded / floor loaded:           %s\n",
            ratio(medianOf("app", count, &Launch::loaded), medianOf("floor", count, &Launch::loaded), 1.5)
                .c_str());
        std::printf("  window mapped / empty library's: %s\n",
                    ratio(medianOf("app", count, &Launch::mapped), emptyMapped, 1.3).c_str());
        const std::optional<double> rss = medianOf("app", count, &Launch::rssKB);
        if (rss && emptyRSS) {
            // The floor LaunchMemoryBench holds the app to as well.
            const double floor = double(text) / 1024 + *emptyRSS;
            std::printf(
                "  VmRSS %.0f MB / (entry.json bytes + empty app's VmRSS = %.0f MB): %s; %.0f bytes per "
                "entry above the empty app\n",
                *rss / 1024, floor / 1024, ratio(*rss, floor, 2).c_str(),
                count ? (*rss - *emptyRSS) * 1024 / count : 0.0);
        }
    }
}

// Our own options, taken out of the arguments Google Benchmark has left.
void parseOptions(int argc, char** argv)
{
    options.libraries = QDir::tempPath() + QStringLiteral("/jg-launch-libraries");
    // Also from the environment, for scripts/bench, which passes no arguments.
    if (const char* runs = std::getenv("JG_LAUNCH_RUNS")) {
        options.runs = std::atoi(runs);
    }
    if (const char* sizes = std::getenv("JG_LAUNCH_SIZES")) {
        options.sizes = jg::bench::entryCountsFrom(sizes);
    }
    for (int n = 1; n < argc; ++n) {
        const std::string argument = argv[n];
        const char* value = n + 1 < argc ? argv[n + 1] : nullptr;
        if (argument == "--runs" && value) {
            options.runs = std::atoi(value);
        } else if (argument == "--sizes" && value) {
            options.sizes = jg::bench::entryCountsFrom(value);
        } else if (argument == "--libraries" && value) {
            options.libraries = QDir(QString::fromLocal8Bit(value)).absolutePath();
        } else if (argument == "--timeout" && value) {
            options.timeoutSeconds = std::atoi(value);
        } else if (argument == "--app" && value) {
            options.app = value;
        } else if (argument == "--tunables" && value) {
            options.tunables = value;
        } else {
            std::fprintf(stderr, "usage: LaunchBench [benchmark flags] [--runs N] [--sizes 10000,50000] "
                                 "[--libraries <folder>] [--timeout <seconds per launch>] [--app <path>] "
                                 "[--tunables <GLIBC_TUNABLES>]\n");
            std::exit(2);
        }
        ++n;
    }
    if (options.runs < 1) {
        options.runs = 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The launches need a private X server and session bus: the program
    // starts again inside them.
    if (!jg::bench::runsInside("LaunchBench: no private X server", "JG_PRIVATE_X_DISPLAY",
                               "JG_X_DISPLAY_UNAVAILABLE",
                               {JG_SCRIPTS "/with-session-bus", JG_SCRIPTS "/with-xvfb"}, argc, argv)) {
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    parseOptions(argc, argv);
    std::vector<int> counts = {0};
    counts.insert(counts.end(), options.sizes.begin(), options.sizes.end());
    for (const int count : counts) {
        const std::string name = "Launch/" + std::to_string(count);
        benchmark::RegisterBenchmark(name.c_str(),
                                     [count](benchmark::State& state) { runLaunches(state, count); })
            ->Iterations(options.runs)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printTable();
    return 0;
}
