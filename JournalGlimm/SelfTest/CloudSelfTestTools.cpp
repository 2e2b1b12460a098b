#include "JournalGlimm/SelfTest/CloudSelfTestTools.h"

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"
#include "JournalGlimm/Settings/AppSettings.h"

#include <chrono>
#include <cmath>
#include <map>
#include <QFileInfo>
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

QCoro::Task<> guardAgainstRecording(RecordingHost host, std::shared_ptr<ModelClock> clock,
                                    std::stop_token stop)
{
    while (!stop.stop_requested()) {
        if (host.isRecordingOrPaused()) {
            host.discard();
        }
        co_await clock->sleep(pollInterval, stop);
    }
}

std::optional<QString> audioPath(EntryStore& store, const Entry& entry)
{
    if (!entry.audio) {
        return std::nullopt;
    }
    try {
        const QString path = store.audioURL(entry);
        return QFileInfo::exists(path) ? std::optional<QString>(path) : std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

QList<LiveEntry> liveEntries(EntryStore& store, const QList<Entry>& entries)
{
    QList<LiveEntry> live;
    for (const Entry& entry : entries) {
        if (!entry.deleted) {
            live.append(LiveEntry{entry.id, audioPath(store, entry).has_value()});
        }
    }
    return live;
}

std::optional<QString> firstEntryNoLongerLive(EntryStore& store, const QList<LiveEntry>& before)
{
    std::map<QString, Entry> now;
    for (const Entry& entry : store.listAll(true)) {
        now.emplace(entry.id, entry);
    }
    for (const LiveEntry& entry : before) {
        const auto there = now.find(entry.id);
        if (there == now.end()) {
            return entry.id + QStringLiteral(" is gone");
        }
        if (there->second.deleted) {
            return entry.id + QStringLiteral(" was deleted");
        }
        if (entry.hasAudio && !audioPath(store, there->second)) {
            return entry.id + QStringLiteral(" lost its audio");
        }
    }
    return std::nullopt;
}

} // namespace CloudSelfTestTools

} // namespace jg
