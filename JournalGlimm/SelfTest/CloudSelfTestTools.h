#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <stop_token>

namespace jg {

class AppModel;
class EntryStore;
struct Entry;
class ModelClock;
class SelfTestRun;

// The waits the cloud self-test shares. They read the application through
// small closures, so a test drives them with a fake clock and plain values.
namespace CloudSelfTestTools {

// How often the waits look again, in seconds.
inline constexpr double pollInterval = 0.2;

// What a sync wait reads of the application, and how it asks for a sync.
struct SyncProbe {
    std::function<std::optional<QDateTime>()> lastSyncAt;
    std::function<bool()> isSyncing;
    // A sync that is not automatic.
    std::function<void()> requestSync;
};

// The probe of the application's own sync.
SyncProbe syncProbe(AppModel& model);

// Asks for a sync and waits until a run has ended after the request: the
// last sync time differs from the one before and no run is going on. A run
// that failed ends like any other (it sets the time too), so the caller
// judges the outcome. At the time-out writes "<label>: no sync finished in
// <n> s" through `run` and returns false.
QCoro::Task<bool> syncAndWait(SelfTestRun& run, std::shared_ptr<ModelClock> clock, SyncProbe probe,
                              QString label, double timeout);

// What the recording guard reads of the recorder and how it throws a
// recording away. `isRecordingOrPaused` reads false once the model is gone.
struct RecordingHost {
    std::function<bool()> isRecordingOrPaused;
    std::function<void()> discard;
};

RecordingHost recordingHost(AppModel& model);

// Throws away every recording that is going on or paused, at once and then
// every poll interval, until `stop` is requested. A recorder that is idle or
// finishing its file is left alone.
QCoro::Task<> guardAgainstRecording(RecordingHost host, std::shared_ptr<ModelClock> clock,
                                    std::stop_token stop);

// The audio file of `entry` in `store` when its record names one that is
// on disk.
std::optional<QString> audioPath(EntryStore& store, const Entry& entry);

// An entry that is live, and whether its audio file is on disk.
struct LiveEntry {
    QString id;
    bool hasAudio = false;
};

// The live entries among `entries`, in their order, as `store` holds them now.
QList<LiveEntry> liveEntries(EntryStore& store, const QList<Entry>& entries);

// The first of `before` that is not live now: gone from `store`, deleted,
// or without the audio file it had ("<id> was deleted"). None when every one
// is as it was. A count of entries alone would pass a sync that tombstoned
// the whole journal.
std::optional<QString> firstEntryNoLongerLive(EntryStore& store, const QList<LiveEntry>& before);

} // namespace CloudSelfTestTools

} // namespace jg
