// What the main window costs while it sits idle: the application is started
// on an empty library on a private X server and session bus (as LaunchBench
// starts it), left to settle on its Home page, and its CPU time is read from
// /proc/<pid>/stat over a stretch of seconds in each of five conditions, in
// turns:
//   visible   the window mapped and idle, the mascot awake as it is for 15 s
//             after the pointer last crossed the page (goal: at most 2 % of
//             a core)
//   dozing    the window mapped and idle for longer, the mascot dozing as it
//             does through a day the window stays open (goal: the same)
//   unmapped  the window unmapped from outside, as a window manager hides or
//             minimises it (goal: 0)
//   blanked   the window mapped but the screen saver active, announced on the
//             session bus as a desktop's screen saver announces it (goal: 0)
//   covered   the window mapped under another client's window that covers the
//             whole screen, as a maximised window covers it (goal: 0)
//   build/bench/IdleWindowBench [--app <another build's journalglimm>]
//                               [--seconds N] [--rounds N]
// Figures are the median over the rounds, in per cent of one core and in
// clock ticks; "0" means no tick at all in the stretch.
//
// On a shared 8-core virtual machine (8 s stretches, 3 rounds, the builds
// interleaved), visible, median [min - max] at the load average beside it:
//   before the mascot's frames went to one pool thread, the record button's
//   face was kept as a picture and display frames were asked for once each:
//   5.25 % [4.12 - 5.50] (6.4), 7.62 % [6.50 - 8.00] (4.6), 6.00 % [5.00 -
//   8.25] (5.4), 4.88 % [4.88 - 5.50] (2.8);
//   after: 3.12 % [2.75 - 4.12] (5.6), 3.12 % [3.12 - 5.25] (8.5), 4.88 %
//   [3.88 - 4.88] (4.2), 3.62 % [3.38 - 3.88] (3.4).
// Covered, before the window's coverage was read: 6.62 % and 5.38 %; after:
// 0.12 % and 0. Unmapped and blanked: at most 1 tick in 8 s throughout.
// Then (10 s stretches) the mascot kept a picture of the still page beneath
// it, so the widgets under its rectangle no longer repaint at each frame,
// and on X11 fast frames ticked one timer instead of a timer and an update
// request. Before: 3.90 % [3.10 - 3.90] (0.0), 6.20 % [6.00 - 6.50] (14),
// 6.70 % [6.40 - 6.70] (10); after: 3.20 % [2.90 - 3.30] (0.0), 3.10 %
// [3.10 - 3.50] (0.3), 4.90 % [4.80 - 5.30] (14). From the 8th to the 28th
// second after launch (the mascot dozes, at 12 frames a second, from the
// 15th) at a load of 0.1, `perf stat` counted 493 and 452 ms before, 384 and
// 330 ms after. Repainting at once from the frame's timer rather than
// through a posted update request gained nothing: 3.10 % [3.00 - 3.10].
// With the mascot dozing (12 frames a second) after the same stillness, at
// a load of 2: 1.30 % [1.10 - 1.40], against 3.20 % [3.00 - 3.20] awake.
// What a visible idle frame still costs is the figure's drawing (a third of
// it, on one pool thread; drawing on the GUI thread instead costs more, as
// the raster engine then splits its fills across the pool), Qt's walk of the
// window's widgets to the mascot, the X server's round trip before a
// shared-memory backing store is painted again, and the pool's hand-off.
#include "support/AppLaunch.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <optional>
#include <poll.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <X11/Xlib.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::string app = JG_APP_EXECUTABLE;
    double seconds = 10;
    int rounds = 3;
    double settleSeconds = 5;
};
Options options;

// utime + stime of a process, in clock ticks.
std::optional<long long> cpuTicksOf(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray text = stat.readAll();
    // The command name may hold blanks; the fields that follow it are after
    // its closing parenthesis.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15, the 12th and 13th after the name.
    if (fields.size() < 13) {
        return std::nullopt;
    }
    return fields.at(11).toLongLong() + fields.at(12).toLongLong();
}

// Reads and drops what the program writes, until `until` or a line that
// holds `awaited` (when given) came; false when the output ended first.
bool readOutput(int output, Clock::time_point until, const char* awaited, std::string& pending)
{
    while (Clock::now() < until) {
        pollfd fd{output, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        ::poll(&fd, 1, int(std::clamp<long long>(left, 1, 200)));
        if (!(fd.revents & (POLLIN | POLLHUP))) {
            continue;
        }
        char buffer[4096];
        const ssize_t got = ::read(output, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        pending.append(buffer, size_t(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            if (awaited && pending.substr(0, end).find(awaited) != std::string::npos) {
                pending.erase(0, end + 1);
                return true;
            }
        }
    }
    return awaited == nullptr;
}

// The application's top-level windows, found on the root window: on its
// private X server no other program shows one.
class Windows {
public:
    Windows() : m_display(XOpenDisplay(nullptr))
    {
        if (m_display) {
            XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        }
    }
    ~Windows()
    {
        if (m_display && m_cover) {
            XDestroyWindow(m_display, m_cover);
        }
        if (m_display) {
            XCloseDisplay(m_display);
        }
    }
    bool isOpen() const { return m_display != nullptr; }

    // Its large top-level windows (Qt's helper windows are tiny).
    std::vector<Window> ofApp()
    {
        std::vector<Window> found;
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count)) {
            return found;
        }
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (children[i] != m_cover && XGetWindowAttributes(m_display, children[i], &attributes) &&
                attributes.width > 100 && !attributes.override_redirect) {
                found.push_back(children[i]);
            }
        }
        XFree(children);
        return found;
    }
    bool anyMapped()
    {
        for (const Window window : ofApp()) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable) {
                return true;
            }
        }
        return false;
    }
    void setMapped(const std::vector<Window>& windows, bool mapped)
    {
        for (const Window window : windows) {
            if (mapped) {
                XMapWindow(m_display, window);
            } else {
                XUnmapWindow(m_display, window);
            }
        }
        XSync(m_display, False);
    }

    // A window of this client's over the whole screen, mapped above the
    // others or unmapped.
    void setCovered(bool covered)
    {
        if (!m_cover) {
            const int screen = DefaultScreen(m_display);
            m_cover = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0,
                                          unsigned(DisplayWidth(m_display, screen)),
                                          unsigned(DisplayHeight(m_display, screen)), 0, 0, 0);
        }
        if (covered) {
            XMapRaised(m_display, m_cover);
        } else {
            XUnmapWindow(m_display, m_cover);
        }
        XSync(m_display, False);
    }

private:
    Display* m_display;
    Window m_cover = 0;
};

// The screen saver's announcement, from a connection that owns its name on
// the session bus, which the app listens to.
class ScreenSaver {
public:
    ScreenSaver()
        : m_bus(
              QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("idle-bench-saver")))
    {
        m_owned = m_bus.isConnected() && m_bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver"));
    }
    bool isReady() const { return m_owned; }
    void announce(bool active)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                         QStringLiteral("org.freedesktop.ScreenSaver"),
                                                         QStringLiteral("ActiveChanged"));
        signal << active;
        m_bus.send(signal);
        m_bus.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    }

private:
    QDBusConnection m_bus;
    bool m_owned = false;
};

const char* const conditions[] = {"visible", "dozing", "unmapped", "blanked", "covered"};
// Ticks per condition, one per round.
std::map<std::string, std::vector<long long>> ticks;
long ticksPerSecond = 100;

void idleWindow(benchmark::State& state)
{
    Windows windows;
    ScreenSaver saver;
    if (!windows.isOpen()) {
        state.SkipWithError("cannot open the X display");
        return;
    }
    const QString root = jg::bench::launchRoot(QStringLiteral("jg-idle"));
    const QString library = root + QStringLiteral("/library");
    QDir().mkpath(library + QStringLiteral("/entries"));
    const jg::bench::Spawned child = jg::bench::spawnWithOutput(
        {options.app, "--library", library.toStdString(), "--log-search-timing", "--no-keychain", "--no-env"},
        jg::bench::launchEnvironment(root, "xcb"));
    std::string pending;
    if (!readOutput(child.output, Clock::now() + std::chrono::seconds(120), "perf: library loaded",
                    pending)) {
        state.SkipWithError("the app never logged its library loaded");
    }
    const Clock::time_point mappedBy = Clock::now() + std::chrono::seconds(60);
    while (!windows.anyMapped() && Clock::now() < mappedBy) {
        readOutput(child.output, Clock::now() + std::chrono::milliseconds(50), nullptr, pending);
    }
    const std::vector<Window> shown = windows.ofApp();
    readOutput(child.output, Clock::now() + std::chrono::milliseconds(int(options.settleSeconds * 1000)),
               nullptr, pending);

    const auto measure = [&](const char* condition) {
        const std::optional<long long> before = cpuTicksOf(child.pid);
        readOutput(child.output, Clock::now() + std::chrono::milliseconds(int(options.seconds * 1000)),
                   nullptr, pending);
        const std::optional<long long> after = cpuTicksOf(child.pid);
        if (before && after) {
            ticks[condition].push_back(*after - *before);
        }
    };
    // A condition's first second goes to reaching it (the last frames, the
    // notice crossing the bus), and is not counted.
    const auto settle = [&] {
        readOutput(child.output, Clock::now() + std::chrono::seconds(1), nullptr, pending);
    };
    for (auto _ : state) {
        if (shown.empty() || !windows.anyMapped()) {
            state.SkipWithError("the app shows no window");
            break;
        }
        measure("visible");
        // The mascot dozes once the page has been still for 15 s, counted
        // from the settling before the first round and from the pointer's
        // crossing when the covering window went in later ones.
        const double untilDozing = std::max(1.0, 17.0 - 1.0 - options.seconds);
        readOutput(child.output, Clock::now() + std::chrono::milliseconds(int(untilDozing * 1000)), nullptr,
                   pending);
        measure("dozing");
        windows.setMapped(shown, false);
        settle();
        measure("unmapped");
        windows.setMapped(shown, true);
        settle();
        if (saver.isReady()) {
            saver.announce(true);
            settle();
            measure("blanked");
            saver.announce(false);
        }
        settle();
        windows.setCovered(true);
        settle();
        measure("covered");
        windows.setCovered(false);
        settle();
    }
    ::kill(child.pid, SIGTERM);
    ::fcntl(child.output, F_SETFL, O_NONBLOCK);
    if (!jg::bench::waitForExit(child.pid, child.output, 30)) {
        ::kill(child.pid, SIGKILL);
        jg::bench::waitForExit(child.pid, child.output, 30);
    }
    ::close(child.output);
    QDir(root).removeRecursively();
}

void printTable()
{
    std::printf(
        "\nIdle Home page, empty library, private X server: CPU over %.0f s stretches, median [min - max] "
        "of %d rounds\n",
        options.seconds, options.rounds);
    for (const char* condition : conditions) {
        std::vector<long long> values = ticks[condition];
        if (values.empty()) {
            std::printf("  %-9s -\n", condition);
            continue;
        }
        std::sort(values.begin(), values.end());
        const auto percent = [](long long value) {
            return 100.0 * double(value) / (double(ticksPerSecond) * options.seconds);
        };
        const long long median = values[values.size() / 2];
        const bool visible = std::string(condition) == "visible" || std::string(condition) == "dozing";
        const bool met = visible ? percent(median) <= 2.0 : median == 0;
        std::printf("  %-9s %.2f %% of a core [%.2f - %.2f] (%lld ticks [%lld - %lld]); target %s: %s\n",
                    condition, percent(median), percent(values.front()), percent(values.back()), median,
                    values.front(), values.back(), visible ? "<= 2 %" : "0", met ? "met" : "MISSED");
    }
}

void parseOptions(int argc, char** argv)
{
    for (int n = 1; n < argc; ++n) {
        const std::string argument = argv[n];
        const char* value = n + 1 < argc ? argv[n + 1] : nullptr;
        if (argument == "--app" && value) {
            options.app = value;
        } else if (argument == "--seconds" && value) {
            options.seconds = std::max(1.0, std::atof(value));
        } else if (argument == "--rounds" && value) {
            options.rounds = std::max(1, std::atoi(value));
        } else {
            std::fprintf(stderr, "usage: IdleWindowBench [benchmark flags] [--app <path>] [--seconds N] "
                                 "[--rounds N]\n");
            std::exit(2);
        }
        ++n;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (!jg::bench::runsInside("IdleWindowBench: no private X server", "JG_PRIVATE_X_DISPLAY",
                               "JG_X_DISPLAY_UNAVAILABLE",
                               {JG_SCRIPTS "/with-session-bus", JG_SCRIPTS "/with-xvfb"}, argc, argv)) {
        return 1;
    }
    QCoreApplication application(argc, argv);
    ticksPerSecond = sysconf(_SC_CLK_TCK);
    benchmark::Initialize(&argc, argv);
    parseOptions(argc, argv);
    benchmark::RegisterBenchmark("IdleWindow", idleWindow)
        ->Iterations(options.rounds)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printTable();
    return 0;
}
