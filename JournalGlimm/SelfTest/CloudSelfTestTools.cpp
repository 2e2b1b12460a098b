#include "JournalGlimm/SelfTest/CloudSelfTestTools.h"

#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"

#include <chrono>
#include <cmath>
#include <QPointer>

namespace jg {

namespace CloudSelfTestTools {

namespace {

double secondsSince(const ModelClock& clock, ModelClock::Instant start)
{
    return std::chrono::duration<double>(clock.continuousNow() - start).count();
}

} // namespace

SyncProbe syncProbe(AppModel& model)
{
    const QPointer<AppModel> alive(&model);
    return SyncProbe{
        [alive]() -> std::optional<QDateTime> {
            return alive ? alive->settings().lastSyncAt() : std::nullopt;
        },
        [alive] { return alive && alive->isSyncing(); },
        [alive] {
            if (alive) {
                alive->requestSync(false);
            }
        },
    };
}

QCoro::Task<bool> syncAndWait(SelfTestRun& run, std::shared_ptr<ModelClock> clock, SyncProbe probe,
                              QString label, double timeout)
{
    const std::optional<QDateTime> before = probe.lastSyncAt();
    probe.requestSync();
    const ModelClock::Instant start = clock->continuousNow();
    while (secondsSince(*clock, start) < timeout && !run.isStopped()) {
        // The time first: a run sets it before it clears isSyncing.
        const std::optional<QDateTime> now = probe.lastSyncAt();
        if (now != before && !probe.isSyncing()) {
            co_await run.pause(0.3);
            co_return true;
        }
        co_await run.pause(pollInterval);
    }
    run.say(label + QStringLiteral(": no sync finished in ") + QString::number(qint64(std::trunc(timeout))) +
            QStringLiteral(" s"));
    co_return false;
}

RecordingHost recordingHost(AppModel& model)
{
    const QPointer<AppModel> alive(&model);
    return RecordingHost{
        [alive] { return alive && RecorderStatus::isActive(alive->recorder().state()); },
        [alive] {
            if (alive) {
                alive->discardRecording();
            }
        },
    };
}

QCoro::Task<> guardAgainstRecording(RecordingHost host, std::shared_ptr<ModelClock> clock, std::stop_token stop)
{
    while (!stop.stop_requested()) {
        if (host.isRecordingOrPaused()) {
            host.discard();
        }
        co_await clock->sleep(pollInterval, stop);
    }
}

} // namespace CloudSelfTestTools

} // namespace jg
