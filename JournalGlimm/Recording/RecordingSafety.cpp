/*
 * Passes what the power monitor and the recorder report on to the application model, through the
 * functions in Host. Installing starts the monitor, fills the handlers still unset, follows the
 * processing state and applies the command-line switches last, when the handlers they exercise are
 * in place. A wake starts a coroutine that waits on the GUI thread, runs the recovery on a worker
 * thread and comes back to reload and process what was restored. The two threads share the live
 * recording's id, guarded by a mutex.
 */
#include "JournalGlimm/Recording/RecordingSafety.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Recording/PowerMonitor.h"
#include "JournalGlimm/Recording/RecordingSession.h"
#include "JournalGlimm/Recording/RecoveryService.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"

#include <memory>
#include <mutex>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTimer>
#include <QPointer>
#include <QtConcurrent>

namespace jg::RecordingSafety {

namespace {

using namespace std::chrono_literals;

// True from the accepted wake until its pass ends, the 2 s wait included. Both exits of recover
// clear it; an exit that did not would block later recoveries.
bool recoveringAfterWake = false;

// The recording the recorder holds, readable from the recovery's thread. Kept
// on every change of the recorder's state, so a recording started while the
// pass runs is left to the recorder too.
class LiveRecording {
public:
    void set(std::optional<QString> id)
    {
        const std::lock_guard lock(m_mutex);
        m_id = std::move(id);
    }
    bool is(const QString& id) const
    {
        const std::lock_guard lock(m_mutex);
        return m_id == id;
    }

private:
    mutable std::mutex m_mutex;
    std::optional<QString> m_id;
};

std::shared_ptr<LiveRecording> liveRecording(RecordingSession& session)
{
    static QPointer<RecordingSession> watched;
    static const std::shared_ptr<LiveRecording> live = std::make_shared<LiveRecording>();
    // Connects once per watched session, since a repeated call would add a second connection. The
    // recorder is also the context object, so the connection, and the reference its lambda holds,
    // end with it.
    if (watched != &session) {
        watched = &session;
        VoiceRecorder& recorder = session.recorder();
        QObject::connect(&recorder, &VoiceRecorder::stateChanged, &recorder,
                         [&recorder] { live->set(recorder.currentID()); });
    }
    // The signal tells of later changes only; an id already held when the connection is made is
    // taken here.
    live->set(session.recorder().currentID());
    return live;
}

// Both parameters are copies in the coroutine's frame, since the caller's reference may be gone
// after the first wait.
QCoro::Task<> recover(Host host, std::shared_ptr<EntryStore> store)
{
    co_await QCoro::sleepFor(2s);
    if (!host.recording) {
        recoveringAfterWake = false;
        co_return;
    }
    const std::optional<QString> skipping = host.recording->recorder().currentID();
    const std::shared_ptr<LiveRecording> live = liveRecording(*host.recording);
    QFuture<RecoveryService::Report> pass = QtConcurrent::run([store, skipping, live] {
        RecoveryService::Environment environment;
        environment.isLive = [live](const QString& id) {
            return live->is(id);
        };
        return RecoveryService::recoverWithReport(*store, skipping, environment);
    });
    const RecoveryService::Report report = co_await pass;
    log(QStringLiteral("recovery after wake: ") + QString::number(report.recovered.size()) +
        QStringLiteral(" restored, ") + QString::number(report.unrecoverable.size()) +
        QStringLiteral(" unrecoverable, ") + QString::number(report.retryLater.size()) +
        QStringLiteral(" to retry"));
    // The session may have gone while the pass ran, so it is tested again. The list is reloaded
    // before the ids are handed on.
    if (host.recording && !report.recovered.isEmpty()) {
        host.reloadEntries();
        for (const QString& id : report.recovered) {
            host.process(id);
        }
    }
    recoveringAfterWake = false;
}

void trackProcessing(const Host& host)
{
    static QPointer<RecordingSession> tracked;
    if (tracked == host.recording) {
        return;
    }
    tracked = host.recording;
    const auto follow = [isProcessing = host.isProcessing] {
        VoiceRecorder::setProcessing(isProcessing());
    };
    // The handler runs on later changes, so the present value is passed on once here.
    follow();
    host.onProcessingChanged(follow);
}

} // namespace

void install(const Host& host, const std::function<void()>& requestQuit)
{
    PowerMonitor& monitor = PowerMonitor::shared();
    VoiceRecorder& recorder = host.recording->recorder();
    monitor.start(&recorder);
    // Idle sleep is held off while a recording runs.
    VoiceRecorder::setActivityProvider(monitor.activityProvider());
    if (!recorder.hasOnAutoStop()) {
        recorder.setOnAutoStop(host.stopRecording);
    }
    if (!monitor.hasOnWake()) {
        monitor.setOnWake([host] { recoverAfterWake(host); });
    }
    if (!monitor.hasOnTerminateSignal()) {
        // A log-out or shut-down ends the process this way: what quitting
        // would have written is written here, or the last words typed
        // before it are lost.
        monitor.setOnTerminateSignal([host] {
            if (host.savePendingText) {
                host.savePendingText();
            }
            host.finalizePendingDelete();
        });
    }
    if (!monitor.hasOnWillPowerOff() && host.savePendingText) {
        monitor.setOnWillPowerOff(host.savePendingText);
    }
    trackProcessing(host);
    RecordingSafetyDebug::parse(QCoreApplication::arguments()).apply(host.debug, requestQuit);
}

void recoverAfterWake(const Host& host)
{
    if (recoveringAfterWake || !host.recording) {
        return;
    }
    const std::shared_ptr<EntryStore> store = host.store();
    if (!store) {
        return;
    }
    // Set before the call, because a QCoro task runs at once up to its first wait. Dropping the
    // returned task does not stop it.
    recoveringAfterWake = true;
    recover(host, store);
}

} // namespace jg::RecordingSafety
