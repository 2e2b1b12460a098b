/*
 * Reads the recording test switches from the command line and plays them out against the running
 * application. Parsing fills a plain value; applying it sets the auto-stop delay, hands a
 * simulated sleep to the power monitor and starts a coroutine for each remaining scenario. The
 * crash scenario starts a recording itself, while the others poll until one runs. The scenarios
 * work on the same session, which can go during any wait, so they test it again after waiting and
 * before touching the recorder. Their results go to the log.
 */
#include "JournalGlimm/Recording/RecordingSafetyDebug.h"

#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Foundation/RollingLog.h"
#include "JournalGlimm/Recording/PowerMonitor.h"
#include "JournalGlimm/Recording/RecordingSession.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <QApplication>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <sys/resource.h>
#include <unistd.h>

namespace jg {

namespace {

// 600 looks, 0.1 s apart, make 60 s of waiting; the time the looks themselves take comes on top.
constexpr int recordingChecks = 600;
constexpr double recordingCheckSeconds = 0.1;
// A day is far beyond any useful wait or jump and keeps every count in range.
constexpr double longestSeconds = 86400;

// Unusable pieces are dropped without holding their place, so the later ones move up: "3,x,inf,5"
// gives 3 and 5. The finite test is needed because "inf" converts successfully. The C locale keeps
// the point as decimal sign whatever the user's language.
QList<double> numbers(const QString& value)
{
    QList<double> result;
    const QLocale c = QLocale::c();
    for (const QString& piece : value.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const double number = c.toDouble(piece.trimmed(), &ok);
        if (ok && std::isfinite(number)) {
            result.append(number);
        }
    }
    return result;
}

// Every task awaited below is named first: g++ 12 destroys temporaries made
// inside a co_await expression twice.

// Sleeps on the model's continuous clock; the scenarios go on after any
// wake-up, an interrupted sleep counting as finished.
QCoro::Task<> pause(std::shared_ptr<ModelClock> clock, double seconds)
{
    // Only the upper end is limited: 100000 becomes 86400, while a zero or negative wait reaches
    // the clock as it is. The clock is held by value, so it lives as long as the wait.
    QCoro::Task<bool> sleeping = clock->sleep(std::min(seconds, longestSeconds));
    co_await sleeping;
}

// How long the hide scenario waits for the recording panel: 2 s.
constexpr int hudLooks = 20;
constexpr double hudLookInterval = 0.1;

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString secondsText(double seconds)
{
    return SimulatedSleep::secondsText(seconds);
}

// User plus system time of this process, in seconds.
double cpuSeconds()
{
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) {
        return 0;
    }
    const auto seconds = [](const timeval& time) {
        return double(time.tv_sec) + double(time.tv_usec) / 1'000'000;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Polls the recorder's state. A paused recording does not count, and a session that has gone ends
// the wait at once with false.
QCoro::Task<bool> waitForRecording(RecordingSafetyDebug::Host host)
{
    for (int check = 0; check < recordingChecks; ++check) {
        if (!host.recording) {
            co_return false;
        }
        if (host.recording->recorder().state() == VoiceRecorder::State::recording) {
            co_return true;
        }
        QCoro::Task<> sleeping = pause(host.clock, recordingCheckSeconds);
        co_await sleeping;
    }
    // One more look after the last sleep, so a recording that began during it is still found.
    co_return host.recording&& host.recording->recorder().state() == VoiceRecorder::State::recording;
}

// Waits for a recording and then `seconds` into it; false when none started
// within about a minute or the session went meanwhile.
QCoro::Task<bool> waitIntoRecording(RecordingSafetyDebug::Host host, double seconds)
{
    QCoro::Task<bool> waiting = waitForRecording(host);
    if (!co_await waiting) {
        co_return false;
    }
    QCoro::Task<> sleeping = pause(host.clock, seconds);
    co_await sleeping;
    // True says that the session still exists, not that it is still recording: the recording may
    // have been paused or stopped during the wait.
    co_return !host.recording.isNull();
}

QCoro::Task<> crashScenario(RecordingSafetyDebug::Host host, double seconds)
{
    QCoro::Task<> beforeStart = pause(host.clock, 1.5);
    co_await beforeStart;
    if (!host.recording) {
        co_return;
    }
    const QString tag = QStringLiteral("self-test-crash-record: ");
    log(tag + QStringLiteral("starting recording"));
    QCoro::Task<> starting = host.toggleRecording();
    co_await starting;
    if (!host.recording) {
        co_return;
    }
    VoiceRecorder& recorder = host.recording->recorder();
    // The id is tested along with the state because it is dereferenced for the log line below.
    if (recorder.state() != VoiceRecorder::State::recording || !recorder.currentID()) {
        log(tag + QStringLiteral("recording did not start (state=") +
            VoiceRecorder::caseName(recorder.state()) + QStringLiteral(" error=") +
            host.recording->recordingError().value_or(QStringLiteral("none")) +
            QStringLiteral(" micDenied=") + boolText(host.recording->micDenied()) + u')');
        co_return;
    }
    log(tag + QStringLiteral("recording id=") + *recorder.currentID() +
        QStringLiteral("; exiting without stop() in ") + secondsText(seconds) + QStringLiteral(" s"));
    QCoro::Task<> recording = pause(host.clock, seconds);
    co_await recording;
    // With the session gone there is no recording left to cut off, so the process is left running.
    if (!host.recording) {
        co_return;
    }
    const VoiceRecorder& still = host.recording->recorder();
    log(tag + QStringLiteral("state=") + VoiceRecorder::caseName(still.state()) +
        QStringLiteral(" elapsed=") + QString::number(still.elapsed(), 'f', 2) +
        QStringLiteral(" s segments=") + QString::number(still.segments().size()) +
        QStringLiteral("; exit(0) now"));
    // A crash: no exit handler, destructor or quit step may close the
    // segment, so the recovery at the next launch meets it as a crash leaves it.
    RollingLog::shared().flush();
    // _exit does not write out the C library's buffers. Passing null flushes all open output
    // streams, so that text still held there is not lost.
    std::fflush(nullptr);
    ::_exit(0);
}

// Takes the meter's counters, the CPU time and the clock before the jump and again about 1 s after
// it, then logs the differences: counters going from 140 to 160 are reported as 20 ticks. The
// figures cover just that span, not the recording before it.
QCoro::Task<> clockJumpScenario(RecordingSafetyDebug::Host host, RecordingSafetyDebug::ClockJump jump)
{
    const QString tag = QStringLiteral("simulate-clock-jump: ");
    QCoro::Task<bool> waiting = waitForRecording(host);
    if (!co_await waiting) {
        log(tag + QStringLiteral("no recording started"));
        co_return;
    }
    QCoro::Task<> beforeJump = pause(host.clock, jump.wait);
    co_await beforeJump;
    if (!host.recording) {
        co_return;
    }
    VoiceRecorder& recorder = host.recording->recorder();
    const int iterations = recorder.meterIterations();
    const int resyncs = recorder.meterResyncs();
    const double cpu = cpuSeconds();
    const ModelClock::Instant since = host.clock->continuousNow();
    // The limit keeps the conversion to whole milliseconds in range, at most 86400000 either way.
    // Fractions of a millisecond are cut towards zero: 0.0019 s becomes 1 ms.
    const double jumpSeconds = std::clamp(jump.jump, -longestSeconds, longestSeconds);
    recorder.setPendingClockJump(
        std::chrono::milliseconds(static_cast<qint64>(std::trunc(jumpSeconds * 1000))));
    log(tag + QStringLiteral("pushed the meter deadline ") + secondsText(jump.jump) +
        QStringLiteral(" s into the past"));
    QCoro::Task<> afterJump = pause(host.clock, 1);
    co_await afterJump;
    if (!host.recording) {
        co_return;
    }
    // The span is measured, not taken as 1 s, since the sleep may end late or be interrupted; the
    // tick count has to be read against the real time.
    const std::chrono::duration<double> measured = host.clock->continuousNow() - since;
    log(tag + QStringLiteral("next ") + QString::number(measured.count(), 'f', 2) + QStringLiteral(" s: ") +
        QString::number(recorder.meterIterations() - iterations) +
        QStringLiteral(" meter ticks (≈20 expected), ") + QString::number(recorder.meterResyncs() - resyncs) +
        QStringLiteral(" resync(s), ") + QString::number((cpuSeconds() - cpu) * 1000, 'f', 0) +
        QStringLiteral(" ms CPU"));
}

QCoro::Task<> deviceLossScenario(RecordingSafetyDebug::Host host, double seconds)
{
    QCoro::Task<bool> waiting = waitIntoRecording(host, seconds);
    if (!co_await waiting) {
        co_return;
    }
    VoiceRecorder& recorder = host.recording->recorder();
    log(QStringLiteral("recorder: simulated device loss"));
    // Calls the recorder directly, without any device event, and then logs the state, the reason
    // and the segment count it is left with.
    recorder.interruptSegment(VoiceRecorder::PauseReason::deviceLost);
    log(QStringLiteral("simulate-device-lost: state=") + PowerMonitor::stateText(&recorder) +
        QStringLiteral(" reason=") + PowerMonitor::pauseReasonText(&recorder) + QStringLiteral(" segments=") +
        QString::number(recorder.segments().size()));
}

QCoro::Task<> powerOffScenario(RecordingSafetyDebug::Host host, double seconds,
                               std::function<void()> requestQuit)
{
    QCoro::Task<bool> waiting = waitIntoRecording(host, seconds);
    if (!co_await waiting) {
        co_return;
    }
    log(QStringLiteral("simulate-power-off: posting the power-off path, then quitting"));
    // The power-off handling is called before the quit is queued, which keeps the order of a real
    // shutdown. The timer's lambda takes over requestQuit because this coroutine may have finished
    // by the time it fires.
    PowerMonitor::shared().handleWillPowerOff();
    // On the next pass of the event loop, as a quit from the system would come.
    QTimer::singleShot(0, qApp, [requestQuit = std::move(requestQuit)] {
        if (requestQuit) {
            requestQuit();
        }
    });
}

QCoro::Task<> hideScenario(RecordingSafetyDebug::Host host)
{
    QCoro::Task<bool> waiting = waitIntoRecording(host, 0.5);
    if (!co_await waiting) {
        co_return;
    }
    RecordingSafetyDebug::hideApplication(host.mainWindow());
    // The panel comes once the model has seen the windows go, a moment
    // later: read it then, or a working panel would be reported missing.
    for (int look = 0; look < hudLooks && host.recording && !host.isRecordingPanelShowing(); ++look) {
        QCoro::Task<> looking = pause(host.clock, hudLookInterval);
        co_await looking;
    }
    if (!host.recording) {
        co_return;
    }
    log(QStringLiteral("p1-hide-app: app hidden=") + boolText(RecordingSafetyDebug::isApplicationHidden()) +
        QStringLiteral(" hud showing=") + boolText(host.isRecordingPanelShowing()));
}

} // namespace

namespace {

// The recording panel and the ready toast: tool windows that never take the
// focus, shown while the application is out of sight, which is their point.
bool isFloatingPanel(const QWidget* window)
{
    // The window type is compared whole, since Qt::Tool shares bits with Qt::Dialog and Qt::Popup
    // and a bit test would match those too. The attribute sets the panels apart from ordinary tool
    // windows.
    return window->windowType() == Qt::Tool && window->testAttribute(Qt::WA_ShowWithoutActivating);
}

} // namespace

// The main window is minimised even if it was not visible. With a null main window no window
// matches, so the visible ones are hidden, floating panels excepted. What was hidden is not
// remembered, so nothing here can bring it back.
void RecordingSafetyDebug::hideApplication(QWidget* mainWindow)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == mainWindow) {
            window->showMinimized();
        } else if (window->isVisible() && !isFloatingPanel(window)) {
            window->hide();
        }
    }
}

bool RecordingSafetyDebug::isApplicationHidden()
{
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    return std::none_of(windows.begin(), windows.end(), [](const QWidget* window) {
        // Qt still calls a minimised window visible, so without the second test the main window
        // would count as in view after hideApplication.
        return window->isVisible() && !window->isMinimized() && !isFloatingPanel(window);
    });
}

RecordingSafetyDebug RecordingSafetyDebug::parse(const QStringList& arguments)
{
    RecordingSafetyDebug result;
    // A value is not skipped once read, so the argument after a switch is looked at as a switch
    // too. In "--simulate-sleep --p1-hide-app" the second text holds no numbers, which leaves the
    // sleep unset, yet it still turns hiding on.
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QString& argument = arguments.at(index);
        const QList<double> values =
            index + 1 < arguments.size() ? numbers(arguments.at(index + 1)) : QList<double>();
        const auto first = [&values]() -> std::optional<double> {
            return values.isEmpty() ? std::nullopt : std::optional<double>(values.first());
        };
        if (argument == QLatin1String("--simulate-sleep")) {
            // Two numbers are enough and a third is optional: "5,10" gives no resume time,
            // "5,10,3" resumes after 3. Further numbers are ignored.
            if (values.size() >= 2) {
                result.simulatedSleep =
                    SimulatedSleep::Script{values.at(0), values.at(1),
                                           values.size() >= 3 ? std::optional(values.at(2)) : std::nullopt};
            }
        } else if (argument == QLatin1String("--simulate-clock-jump")) {
            // Exactly two numbers are needed here, so "5,30,1" sets nothing, unlike the sleep
            // switch.
            if (values.size() == 2) {
                result.clockJump = ClockJump{values.at(0), values.at(1)};
            }
        } else if (argument == QLatin1String("--sleep-auto-stop")) {
            result.sleepAutoStop = first();
        } else if (argument == QLatin1String("--self-test-crash-record")) {
            result.crashRecord = first();
        } else if (argument == QLatin1String("--simulate-device-lost")) {
            result.deviceLoss = first();
        } else if (argument == QLatin1String("--simulate-power-off")) {
            result.powerOff = first();
        } else if (argument == QLatin1String("--p1-hide-app")) {
            result.hideApp = true;
        }
    }
    return result;
}

// The session must exist when this is called. The scenarios take Host by value, so the caller's
// reference need not outlive the call. Their returned tasks are dropped and run on through the
// event loop, side by side when several switches are given, so a recording started by the crash
// scenario also serves those waiting for one.
void RecordingSafetyDebug::apply(const Host& host, const std::function<void()>& requestQuit) const
{
    // Set before the sleep is simulated, so that the shorter delay already applies to it. Zero and
    // negative values leave the recorder's own delay in place.
    if (sleepAutoStop && *sleepAutoStop > 0) {
        host.recording->recorder().setAutoStopAfterSleep(std::min(*sleepAutoStop, longestSeconds));
    }
    if (simulatedSleep) {
        PowerMonitor::shared().simulateSleep(simulatedSleep->after, simulatedSleep->wakeAfter,
                                             simulatedSleep->resumeAfter);
    }
    if (crashRecord) {
        crashScenario(host, *crashRecord);
    }
    if (clockJump) {
        clockJumpScenario(host, *clockJump);
    }
    if (deviceLoss) {
        deviceLossScenario(host, *deviceLoss);
    }
    if (powerOff) {
        powerOffScenario(host, *powerOff, requestQuit);
    }
    if (hideApp) {
        hideScenario(host);
    }
}

} // namespace jg
