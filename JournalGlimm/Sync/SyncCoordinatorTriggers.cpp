// The automatic sync triggers (coming to the front, waking) and the upkeep
// of the remote-first entry ids that tell where entries came from.
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/Log.h"
#include "JournalCore/Sync/SyncEngine.h"
#include "JournalCore/Sync/SyncTargetID.h"
#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Foundation/WorkerCall.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Sync/SyncCoordinator.h"

#include <QDir>
#include <QPointer>

namespace jg {

namespace {

// Seconds after a wake before its sync: the network is often not back at
// the moment of waking.
constexpr double afterWakeDelay = 5;

// What one read of the state file found.
struct OriginRead {
    SyncStateFileKey key;
    QSet<QString> remoteFirstIDs;
};

// Worker side of a refresh: nothing when the file and the target are those
// already applied, else the file's remote-first ids for the target. The
// attributes are taken before the content, so a file rewritten in between
// differs from the applied key next time and is read again.
std::optional<OriginRead> readOrigins(const QString& path, const std::optional<QString>& targetID,
                                      const std::optional<SyncStateFileKey>& applied)
{
    SyncStateFileKey key(path, targetID);
    if (key == applied) {
        return std::nullopt;
    }
    const std::optional<SyncState> state = SyncState::read(path);
    return OriginRead{std::move(key), state ? state->remoteFirstIDs(targetID) : QSet<QString>{}};
}

bool sameStore(const std::weak_ptr<EntryStore>& noted, const std::shared_ptr<EntryStore>& current)
{
    return current && !noted.owner_before(current) && !current.owner_before(noted);
}

} // namespace

// MARK: - Origin information

std::optional<QString> SyncCoordinator::originTargetID() const
{
    const AppSettings& settings = m_settings;
    switch (settings.syncKind()) {
    case SyncProviderKind::off:
        return std::nullopt;
    case SyncProviderKind::folder: {
        // The state's own id first: it names the folder as the runs saw it,
        // which a moved or re-chosen folder's path may not.
        if (m_syncState.targetID && m_syncState.targetID->startsWith(QLatin1String("folder:"))) {
            return m_syncState.targetID;
        }
        const std::optional<QString> folder = settings.syncFolderPath();
        if (!folder) {
            return std::nullopt;
        }
        return SyncTargetID::folder(QDir::cleanPath(*folder));
    }
    case SyncProviderKind::s3: {
        const std::optional<S3Config> config = settings.s3Config();
        if (!config) {
            return std::nullopt;
        }
        return SyncTargetID::s3(*config);
    }
    case SyncProviderKind::cloud:
        // The signed-in account's; none while signed out.
        return cloudTargetID();
    }
    return std::nullopt;
}

void SyncCoordinator::refreshOriginInfo()
{
    SyncTriggerState& triggers = m_triggers;
    const std::shared_ptr<EntryStore> store = m_host.store();
    if (!store) {
        triggers.appliedKey.reset();
        if (!m_host.remoteFirstIDs().isEmpty()) {
            m_host.setRemoteFirstIDs({});
        }
        return;
    }
    if (triggers.refreshing) {
        triggers.refreshAgain = true;
        return;
    }
    triggers.refreshing = true;
    const QString stateFile = QDir(store->rootURL()).filePath(SyncEngine::stateFileName);

    [](QPointer<SyncCoordinator> self, std::weak_ptr<EntryStore> noted, QString path,
       std::optional<QString> targetID, std::optional<SyncStateFileKey> applied) -> QCoro::Task<> {
        auto reading =
            WorkerCall::run([path, targetID, applied] { return readOrigins(path, targetID, applied); });
        const std::optional<OriginRead> read = co_await reading;
        if (!self) {
            co_return;
        }
        SyncTriggerState& state = self->m_triggers;
        state.refreshing = false;
        const Host& host = self->m_host;
        // What was read for a library closed meanwhile is not this one's;
        // the refresh its opening asked for follows below.
        if (read && sameStore(noted, host.store())) {
            state.appliedKey = read->key;
            ++state.reads;
            if (read->remoteFirstIDs != host.remoteFirstIDs()) {
                host.setRemoteFirstIDs(read->remoteFirstIDs);
            }
        }
        if (state.refreshAgain) {
            state.refreshAgain = false;
            self->refreshOriginInfo();
        }
    }(this, store, stateFile, originTargetID(), triggers.appliedKey);
}

// MARK: - Triggers

void SyncCoordinator::syncOnActivation()
{
    refreshOriginInfo();
    if (!m_host.isLoaded()) {
        return;
    }
    const QDateTime now = m_clock->now();
    // The first sync after launch covers its first seconds.
    if (m_host.launchedAt().msecsTo(now) < qint64(firstSyncDelay * 1000)) {
        return;
    }
    if (m_triggers.wakeTask.isRunning()) {
        return;
    }
    const AppSettings& settings = m_settings;
    if (!SyncEngine::shouldSyncOnActivation(now, settings.lastSyncAt(), m_isSyncing,
                                            settings.isSyncConfigured(), settings.syncOnActivate(),
                                            SyncEngine::activationMinimumInterval)) {
        return;
    }
    log(QStringLiteral("sync: the app came to the front"));
    requestSync(true);
}

void SyncCoordinator::syncOnWake()
{
    [](QPointer<SyncCoordinator> self, std::shared_ptr<ModelClock> clock, QDateTime wokeAt,
       std::stop_token stop) -> QCoro::Task<> {
        co_await clock->sleep(afterWakeDelay, stop);
        // A newer wake has taken the handle over.
        if (stop.stop_requested() || !self) {
            co_return;
        }
        self->m_triggers.wakeTask.finished(stop);
        const AppSettings& settings = self->m_settings;
        std::optional<QDateTime> lastSyncAt = settings.lastSyncAt();
        // An attempt that failed after the wake (the network not back yet)
        // must not hold this sync back by the interval.
        if (settings.lastSyncFailed() && lastSyncAt && *lastSyncAt >= wokeAt) {
            lastSyncAt.reset();
        }
        if (!SyncEngine::shouldSyncOnActivation(clock->now(), lastSyncAt, self->m_isSyncing,
                                                settings.isSyncConfigured(), settings.syncOnActivate(),
                                                SyncEngine::activationMinimumInterval)) {
            co_return;
        }
        log(QStringLiteral("sync: after wake"));
        self->requestSync(true);
    }(this, m_clock, m_clock->now(), m_triggers.wakeTask.restart());
}

} // namespace jg
