#include "JournalGlimm/Recording/PowerMonitor.h"

#include "JournalCore/Library/LibraryLock.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Foundation/RollingLog.h"
#include "JournalGlimm/Recording/SimulatedSleep.h"
#include "JournalGlimm/Recording/SleepAcknowledgement.h"
#include "JournalGlimm/Recording/SystemPowerNotifier.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "Platform/Power/TerminationSignal.h"

#include <cstdio>
#include <QGuiApplication>
#include <QSemaphore>
#include <unistd.h>

namespace jg {

PowerMonitor& PowerMonitor::shared()
{
    // Never destroyed: its threads serve the process to the very end, and a
    // static destructor must not race a SIGTERM being handled.
    static PowerMonitor* monitor = new PowerMonitor();
    return *monitor;
}

void PowerMonitor::blockTerminationSignal()
{
    TerminationSignal::block();
}

PowerMonitor::PowerMonitor(QObject* parent) : PowerMonitor(Options(), parent) {}

PowerMonitor::PowerMonitor(Options options, QObject* parent) : QObject(parent), m_options(std::move(options))
{
    // The hold counts the time the machine spends suspended, and never ends
    // early (a coarse QTimer may fire up to 5% before its time).
    connect(&m_powerOffReset, &BootClockTimer::timeout, this, [this] { setPoweringOff(false); });
}

PowerMonitor::~PowerMonitor()
{
    // The threads call back into this object; they end before it goes.
    m_terminationSignal.reset();
    m_notifier.reset();
}

VoiceRecorder* PowerMonitor::recorder() const
{
    return m_recorder;
}

void PowerMonitor::start(VoiceRecorder* recorder)
{
    m_recorder = recorder;
    if (m_notifier) {
        return;
    }
    // The handlers run on the notification thread and only hand on: the
    // monitor's state is touched on the GUI thread alone.
    SystemPowerNotifier::Handlers handlers;
    handlers.onWillSleep = [this](std::shared_ptr<SleepAcknowledgement> acknowledgement) {
        QMetaObject::invokeMethod(
            this,
            [this, acknowledgement] {
                handleWillSleep(QStringLiteral("power notifier"));
                acknowledgement->complete();
            },
            Qt::QueuedConnection);
    };
    handlers.onWake = [this] {
        QMetaObject::invokeMethod(
            this, [this] { handleDidWake(QStringLiteral("power notifier")); }, Qt::QueuedConnection);
    };
    handlers.onWillPowerOff = [this] {
        QMetaObject::invokeMethod(
            this, [this] { handleWillPowerOff(); }, Qt::QueuedConnection);
    };
    m_notifier = std::make_unique<SystemPowerNotifier>(std::move(handlers), m_options.busAddress);
    if (m_options.watchesTerminationSignal) {
        if (!TerminationSignal::isBlocked()) {
            // Threads started before the block would take SIGTERM's default
            // action and end the process with the segment still open.
            log(QStringLiteral(
                "power: SIGTERM is not blocked (blockTerminationSignal must run first in main); "
                "it may end the process before the recording is closed"));
        }
        m_terminationSignal = std::make_unique<TerminationSignal>(QStringLiteral("app.journalglimm.sigterm"),
                                                                  [this] { terminationSignalReceived(); });
    }
    log(QStringLiteral("power: watching sleep/wake, power off and SIGTERM"));
    // Last, so that a missing logind is reported after the line above.
    m_notifier->start(m_options.acknowledgeDeadline);
}

RecorderActivityProvider PowerMonitor::activityProvider()
{
    return [monitor = QPointer<PowerMonitor>(this)](const QString& reason,
                                                    bool allowsIdleSleep) -> VoiceRecorder::ActivityToken {
        if (allowsIdleSleep || !monitor || !monitor->m_notifier) {
            return nullptr;
        }
        return monitor->m_notifier->holdOffIdleSleep(reason);
    };
}

void PowerMonitor::handleWillSleep(const QString& source)
{
    const QString before = stateText(m_recorder);
    if (m_recorder) {
        m_recorder->prepareForSleep();
    }
    log(QStringLiteral("power: will sleep (") + source + QStringLiteral("); recorder ") + before +
        QStringLiteral(" -> ") + stateText(m_recorder) + QStringLiteral(", pause reason ") +
        pauseReasonText(m_recorder) + QStringLiteral(", segments ") +
        QString::number(segmentCount(m_recorder)));
}

void PowerMonitor::handleDidWake(const QString& source)
{
    if (m_recorder) {
        m_recorder->didWake();
    }
    log(QStringLiteral("power: did wake (") + source + QStringLiteral("); recorder ") +
        stateText(m_recorder) + QStringLiteral(", pause reason ") + pauseReasonText(m_recorder) +
        QStringLiteral(", auto stop at ") + autoStopText(m_recorder));
    if (m_onWake) {
        m_onWake();
    }
    emit didWake();
}

void PowerMonitor::handleWillPowerOff()
{
    log(QStringLiteral(
        "power: will power off (log out, restart or shut down); quitting saves without asking"));
    setPoweringOff(true);
    // Every announcement counts from its own arrival.
    m_powerOffReset.start(m_options.powerOffHold);
    if (m_onWillPowerOff) {
        m_onWillPowerOff();
    }
}

bool PowerMonitor::isSystemQuitEvent()
{
    const auto* application = qobject_cast<const QGuiApplication*>(QCoreApplication::instance());
    return application != nullptr && application->isSavingSession();
}

void PowerMonitor::simulateSleep(double after, double wakeAfter, std::optional<double> resumeAfter)
{
    SimulatedSleep::play(this, SimulatedSleep::Script{after, wakeAfter, resumeAfter});
}

void PowerMonitor::handleTerminateSignal()
{
    log(QStringLiteral("power: SIGTERM; closing the recording segment and exiting"));
    if (m_recorder) {
        m_recorder->finalizeForTermination();
    }
    if (m_onTerminateSignal) {
        m_onTerminateSignal();
    }
}

void PowerMonitor::terminationSignalReceived()
{
    log(QStringLiteral("power: SIGTERM received"));
    // Shared with the posted work, which may run after the wait gave up.
    auto handled = std::make_shared<QSemaphore>(0);
    QMetaObject::invokeMethod(
        this,
        [this, handled] {
            handleTerminateSignal();
            handled->release();
        },
        Qt::QueuedConnection);
    handled->tryAcquire(1, static_cast<int>(m_options.terminationWait.count()));
    // The stores are never closed on this way out; the libraries are still
    // recorded as closed cleanly, so the next launch does not look through
    // every entry folder as it does after a crash.
    LibraryLock::recordCleanClosesBeforeExit();
    // _exit, not exit: the GUI thread may still be running (it did not finish
    // in time), and static destructors must not pull its objects away under
    // it. What exit would have written is written here first.
    RollingLog::shared().flush();
    std::fflush(nullptr);
    ::_exit(0);
}

void PowerMonitor::setPoweringOff(bool poweringOff)
{
    if (m_isPoweringOff == poweringOff) {
        return;
    }
    m_isPoweringOff = poweringOff;
    emit isPoweringOffChanged();
}

QString PowerMonitor::stateText(const VoiceRecorder* recorder)
{
    return recorder != nullptr ? VoiceRecorder::caseName(recorder->state()) : QStringLiteral("-");
}

QString PowerMonitor::pauseReasonText(const VoiceRecorder* recorder)
{
    if (recorder == nullptr || !recorder->pauseReason()) {
        return QStringLiteral("none");
    }
    return VoiceRecorder::caseName(*recorder->pauseReason());
}

qsizetype PowerMonitor::segmentCount(const VoiceRecorder* recorder)
{
    return recorder != nullptr ? recorder->segments().size() : 0;
}

QString PowerMonitor::autoStopText(const VoiceRecorder* recorder)
{
    if (recorder == nullptr || !recorder->autoStopAt()) {
        return QStringLiteral("none");
    }
    return recorder->autoStopAt()->toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QStringLiteral(" +0000");
}

} // namespace jg
