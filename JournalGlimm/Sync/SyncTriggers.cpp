// The automatic sync triggers (coming to the front, waking) and the upkeep
// of the remote-first entry ids that tell where entries came from.
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/Log.h"
#include "JournalCore/Sync/SyncEngine.h"
#include "JournalCore/Sync/SyncTargetID.h"
#include "JournalGlimm/Foundation/WorkerCall.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"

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

std::optional<QString> AppModel::originTargetID() const
{
    switch (m_settings.syncKind()) {
    case SyncProviderKind::off:
        return std::nullopt;
    case SyncProviderKind::folder: {
        // The state's own id first: it names the folder as the runs saw it,
        // which a moved or re-chosen folder's path may not.
        if (m_syncState.targetID && m_syncState.targetID->startsWith(QLatin1String("folder:"))) {
            return m_syncState.targetID;
        }
        const std::optional<QString> folder = m_settings.syncFolderPath();
        if (!folder) {
            return std::nullopt;
        }
        return SyncTargetID::folder(QDir::cleanPath(*folder));
    }
    case SyncProviderKind::s3: {
        const std::optional<S3Config> config = m_settings.s3Config();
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

void AppModel::refreshOriginInfo()
{
    SyncTriggerState& triggers = m_syncTriggers;
    if (!m_store) {
        triggers.appliedKey.reset();
        if (!remoteFirstIDs().isEmpty()) {
            setRemoteFirstIDs({});
        }
        return;
    }
    if (triggers.refreshing) {
        triggers.refreshAgain = true;
        return;
    }
    triggers.refreshing = true;
    const QString stateFile = QDir(m_store->rootURL()).filePath(SyncEngine::stateFileName);

    [](QPointer<AppModel> self, std::weak_ptr<EntryStore> noted, QString path,
       std::optional<QString> targetID, std::optional<SyncStateFileKey> applied) -> QCoro::Task<> {
        auto reading =
            WorkerCall::run([path, targetID, applied] { return readOrigins(path, targetID, applied); });
        const std::optional<OriginRead> read = co_await reading;
        if (!self) {
            co_return;
        }
        SyncTriggerState& state = self->m_syncTriggers;
        state.refreshing = false;
        // What was read for a library closed meanwhile is not this one's;
        // the refresh its opening asked for follows below.
        if (read && sameStore(noted, self->m_store)) {
            state.appliedKey = read->key;
            ++state.reads;
            if (read->remoteFirstIDs != self->remoteFirstIDs()) {
                self->setRemoteFirstIDs(read->remoteFirstIDs);
            }
        }
        if (state.refreshAgain) {
            state.refreshAgain = false;
            self->refreshOriginInfo();
        }
    }(this, m_store, stateFile, originTargetID(), triggers.appliedKey);
}

// MARK: - Triggers

void AppModel::syncOnActivation()
{
    refreshOriginInfo();
    if (!m_isLoaded) {
        return;
    }
    const QDateTime now = m_clock->now();
    // The first sync after launch covers its first seconds.
    if (m_launchedAt.msecsTo(now) < qint64(firstSyncDelay * 1000)) {
        return;
    }
    if (m_syncTriggers.wakeTask.isRunning()) {
        return;
    }
    if (!SyncEngine::shouldSyncOnActivation(now, m_settings.lastSyncAt(), m_isSyncing,
                                            m_settings.isSyncConfigured(), m_settings.syncOnActivate(),
                                            SyncEngine::activationMinimumInterval)) {
        return;
    }
    log(QStringLiteral("sync: the app came to the front"));
    requestSync(true);
}

void AppModel::syncOnWake()
{
    [](QPointer<AppModel> self, std::shared_ptr<ModelClock> clock, QDateTime wokeAt,
       std::stop_token stop) -> QCoro::Task<> {
        co_await clock->sleep(afterWakeDelay, stop);
        // A newer wake has taken the handle over.
        if (stop.stop_requested() || !self) {
            co_return;
        }
        self->m_syncTriggers.wakeTask.finished(stop);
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
    }(this, m_clock, m_clock->now(), m_syncTriggers.wakeTask.restart());
}

} // namespace jg
