#pragma once

#include "JournalGlimm/Recording/VoiceRecorderOptions.h"
#include "Platform/Power/BootClockTimer.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <QObject>
#include <QPointer>
#include <QString>

namespace jg {

class SleepAcknowledgement;
class SystemPowerNotifier;
class TerminationSignal;
class VoiceRecorder;

// Keeps a recording intact when the system sleeps, wakes, powers off or the
// process receives SIGTERM. The system's announcements arrive on a thread of
// the notifier's own and are handed to the GUI thread, where the monitor
// tells the recorder to pause before sleep, to arm its auto-stop after the
// wake, or to close its open segment before the process exits. A will-sleep
// announcement is acknowledged exactly once: when the recorder has paused,
// or at the deadline (1.0 s) if the GUI thread is busy. The monitor also
// remembers for two minutes that a power-off was announced, so that quitting
// then saves the recording without asking.
//
// One monitor per process (`shared()`), started once when launching has
// finished. Without a system bus or logind it logs one line and the rest
// (SIGTERM, the handlers, the simulated sleep) still works.
class PowerMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPoweringOff READ isPoweringOff NOTIFY isPoweringOffChanged)

public:
    struct Options {
        // The bus logind is reached on; empty: the system bus.
        QString busAddress;
        std::chrono::milliseconds acknowledgeDeadline{1000};
        // How long a power-off announcement counts, suspended time included.
        std::chrono::milliseconds powerOffHold{std::chrono::seconds(120)};
        // Off for monitors that must leave SIGTERM to someone else.
        bool watchesTerminationSignal = true;
        // How long SIGTERM waits for the GUI thread before the process exits.
        std::chrono::milliseconds terminationWait{3000};
    };

    // The process's monitor, made on first use on the GUI thread and never
    // destroyed.
    static PowerMonitor& shared();

    // Blocks SIGTERM so that it reaches the monitor's thread instead of
    // ending the process. Call first thing in main, before any thread starts.
    static void blockTerminationSignal();

    explicit PowerMonitor(QObject* parent = nullptr);
    explicit PowerMonitor(Options options, QObject* parent = nullptr);
    ~PowerMonitor() override;

    // Remembers the recorder (weakly) every time; the first call also starts
    // the notification thread and the SIGTERM thread.
    void start(VoiceRecorder* recorder);
    bool isStarted() const { return m_notifier != nullptr; }
    VoiceRecorder* recorder() const;

    // Called on the GUI thread after each wake has been handled, and after
    // SIGTERM has been handled (just before the process exits).
    void setOnWake(std::function<void()> handler) { m_onWake = std::move(handler); }
    bool hasOnWake() const { return bool(m_onWake); }
    void setOnTerminateSignal(std::function<void()> handler) { m_onTerminateSignal = std::move(handler); }
    bool hasOnTerminateSignal() const { return bool(m_onTerminateSignal); }
    // Called on the GUI thread after each power-off announcement.
    void setOnWillPowerOff(std::function<void()> handler) { m_onWillPowerOff = std::move(handler); }
    bool hasOnWillPowerOff() const { return bool(m_onWillPowerOff); }

    // True from a power-off announcement until `powerOffHold` after the latest one.
    bool isPoweringOff() const { return m_isPoweringOff; }

    // Pauses the recorder for sleep; `source` names where the notice came from.
    void handleWillSleep(const QString& source);
    // Lets the recorder arm its auto-stop, then calls the wake handler.
    void handleDidWake(const QString& source);
    void handleWillPowerOff();

    // Whether the quit being handled was sent by the session for a log-out,
    // restart or shut-down (the session manager is saving the session).
    static bool isSystemQuitEvent();

    // Plays a whole sleep and wake through the notifier once a recording
    // runs: sleeps `after` s, injects will-sleep, waits `wakeAfter` s, injects
    // the wake and, with `resumeAfter`, resumes the recording that much later.
    // Returns at once; every step is logged.
    void simulateSleep(double after, double wakeAfter, std::optional<double> resumeAfter);

    // Holds off idle sleep while a recording runs (a logind "block" lock),
    // for VoiceRecorder::setActivityProvider. Activities that allow idle
    // sleep need nothing on this system and get no token; before `start`,
    // or once this monitor is gone, no activity is taken.
    RecorderActivityProvider activityProvider();

    // The notifier, once started; the simulated sleep injects through it.
    SystemPowerNotifier* notifier() const { return m_notifier.get(); }

    // How the log lines write a recorder: its state ("-" without one), its
    // pause reason ("none" when not paused or without one), its number of
    // segments, and its auto-stop time ("2026-01-05 07:30:00 +0000" or "none").
    static QString stateText(const VoiceRecorder* recorder);
    static QString pauseReasonText(const VoiceRecorder* recorder);
    static qsizetype segmentCount(const VoiceRecorder* recorder);
    static QString autoStopText(const VoiceRecorder* recorder);

signals:
    void isPoweringOffChanged();
    // After each wake has been handled, beside the wake handler.
    void didWake();

private:
    void handleTerminateSignal();
    // On the SIGTERM thread: hands the signal to the GUI thread, waits for it
    // at most `terminationWait` and ends the process with status 0.
    void terminationSignalReceived();
    void setPoweringOff(bool poweringOff);

    const Options m_options;
    QPointer<VoiceRecorder> m_recorder;
    std::function<void()> m_onWake;
    std::function<void()> m_onTerminateSignal;
    std::function<void()> m_onWillPowerOff;
    bool m_isPoweringOff = false;
    BootClockTimer m_powerOffReset;
    std::unique_ptr<SystemPowerNotifier> m_notifier;
    std::unique_ptr<TerminationSignal> m_terminationSignal;
};

} // namespace jg
