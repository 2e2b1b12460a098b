// Requests and runs, the first sync after launch and the periodic loop, the
// target of each kind, and the outcome in the settings and the status text.
#include "JournalGlimm/Sync/SyncCoordinator.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/KnownSecrets.h"
#include "JournalCore/Sync/SyncTargetID.h"
#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Foundation/WorkerCall.h"
#include "JournalGlimm/L10n/HumanError.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/TimeText.h"
#include "JournalGlimm/Model/LaunchOptions.h"
#include "JournalGlimm/Model/ResultTexts.h"
#include "JournalGlimm/Model/TimedAction.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/FolderBookmark.h"

#include <QDir>
#include <QPointer>

namespace jg {

namespace {

// Seconds between periodic syncs.
constexpr double syncInterval = 600;
// How long the sync button shows its success.
constexpr double successFlash = 2;

// The name a failure message gives the target of `kind`.
QString providerName(SyncProviderKind kind)
{
    switch (kind) {
    case SyncProviderKind::s3:
        return QStringLiteral("Cloudflare R2");
    case SyncProviderKind::cloud:
        return L10n::string(QStringLiteral("Journal Glimm Cloud"));
    case SyncProviderKind::off:
    case SyncProviderKind::folder:
        break;
    }
    return L10n::string(QStringLiteral("The sync folder"));
}

} // namespace

SyncCoordinator::SyncCoordinator(Host host, AppSettings& settings, const LaunchOptions& options,
                                 std::shared_ptr<ModelClock> clock, std::shared_ptr<SecretStore> secrets,
                                 AccountController& account, CloudController& cloud,
                                 std::shared_ptr<SyncEngineFactory> engines,
                                 std::shared_ptr<SyncTargetFactory> targets, QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_settings(settings), m_options(options),
      m_clock(std::move(clock)), m_secrets(std::move(secrets)), m_account(account), m_cloud(cloud),
      m_engines(engines ? std::move(engines) : SyncEngineFactory::standard()),
      m_targets(targets ? std::move(targets) : SyncTargetFactory::standard())
{
}

SyncCoordinator::~SyncCoordinator() = default;

// MARK: - Observed

void SyncCoordinator::setIsSyncing(bool value)
{
    if (m_isSyncing != value) {
        m_isSyncing = value;
        emit isSyncingChanged();
    }
}

void SyncCoordinator::setSyncJustSucceeded(bool value)
{
    if (m_syncJustSucceeded != value) {
        m_syncJustSucceeded = value;
        emit syncJustSucceededChanged();
    }
}

void SyncCoordinator::setSyncState(const SyncState& value)
{
    const bool differs = !(m_syncState == value);
    m_syncState = value;
    if (differs) {
        emit syncStateChanged();
    }
}

// MARK: - Requests and runs

void SyncCoordinator::undoableDeleteChanged()
{
    // A run already under way when a delete is offered must not publish the
    // entry's tombstone while the delete can still be undone.
    const std::optional<QString> id = m_host.undoableDeleteID();
    m_syncHeld->set(id ? QSet<QString>{*id} : QSet<QString>{});
}

void SyncCoordinator::requestSync(bool automatic)
{
    ++m_syncRequestCount;
    if (!m_settings.isSyncConfigured() || !m_host.store() || m_host.undoableDeleteID()) {
        return;
    }
    // The photo self-test adds test photos to an entry and deletes it: none
    // of that may reach the user's target and from there every device, so
    // no run of this process syncs, the first one after launch included.
    if (m_options.selfTestPhotos) {
        return;
    }
    if (automatic && m_firstSyncTask.isRunning()) {
        return;
    }
    if (m_isSyncing) {
        m_syncAgain = true;
        return;
    }
    // Started in a later turn: requests of this turn find that run about to
    // start and are covered by it, as it has not listed anything yet.
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<SyncCoordinator>(this)] {
            if (self) {
                self->runSync();
            }
        },
        Qt::QueuedConnection);
}

QCoro::Task<> SyncCoordinator::runSync()
{
    // A delete that can still be undone holds every run back, also one
    // requested before the delete was offered: its finalisation or undo
    // requests the sync.
    if (m_isSyncing || !m_host.store() || m_host.undoableDeleteID()) {
        co_return;
    }
    const std::shared_ptr<EntryStore> store = m_host.store();
    std::shared_ptr<SyncEngineFactory::Engine> engine;
    try {
        engine = makeEngine(store);
    } catch (...) {
        // A target that cannot even be built is an incomplete one.
        co_return;
    }
    if (!engine) {
        co_return;
    }
    m_firstSyncTask.cancel();
    setIsSyncing(true);
    setSyncJustSucceeded(false);
    const SyncProviderKind kind = m_settings.syncKind();
    const qint64 generation = m_host.libraryGeneration();
    const std::stop_token stop = m_syncRunTask.restart();
    QPointer<SyncCoordinator> self(this);

    std::optional<SyncReport> report;
    std::exception_ptr failure;
    auto running = WorkerCall::run([engine, stop] { return engine->sync(stop); });
    try {
        report = co_await running;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    m_syncRunTask.finished(stop);

    m_settings.setLastSyncAt(m_clock->now());
    if (report) {
        refreshOriginInfo();
        m_settings.setLastSyncMessage(ResultTexts::describe(*report));
        m_settings.setLastSyncFailed(false);
        auto loading = WorkerCall::run([engine] { return engine->loadState(); });
        const SyncState state = co_await loading;
        if (!self) {
            co_return;
        }
        // The state of a library closed during the run is not this one's.
        if (m_host.libraryGeneration() == generation) {
            if (state != m_syncState) {
                setSyncState(state);
            }
            co_await m_host.reloadEntries();
            if (!self) {
                co_return;
            }
        }
        flashSyncSuccess();
    } else {
        m_settings.setLastSyncMessage(L10n::string(QStringLiteral("Sync failed")) + QStringLiteral(": ") +
                                      HumanError::describe(failure, providerName(kind), stop));
        m_settings.setLastSyncFailed(true);
    }

    setIsSyncing(false);
    if (m_syncAgain) {
        m_syncAgain = false;
        requestSync(false);
    }
}

void SyncCoordinator::flashSyncSuccess()
{
    setSyncJustSucceeded(true);
    TimedAction::runAfter(this, m_syncFlashTask, m_clock, successFlash,
                          [this] { setSyncJustSucceeded(false); });
}

// MARK: - The first sync and the loop

void SyncCoordinator::scheduleFirstSync()
{
    m_firstSyncTask.cancel();
    const double delay = firstSyncDelay - m_host.launchedAt().msecsTo(m_clock->now()) / 1000.0;
    if (delay > 0) {
        TimedAction::runAfter(this, m_firstSyncTask, m_clock, delay, [this] { requestSync(false); });
        return;
    }
    requestSync(false);
}

void SyncCoordinator::restartSyncTimer()
{
    m_syncTimerTask.cancel();
    if (!m_settings.isSyncConfigured()) {
        return;
    }
    [](QPointer<SyncCoordinator> self, std::shared_ptr<ModelClock> clock,
       std::stop_token stop) -> QCoro::Task<> {
        while (co_await clock->sleep(syncInterval, stop) && self) {
            self->requestSync(true);
        }
    }(this, m_clock, m_syncTimerTask.restart());
}

// MARK: - The sync state

void SyncCoordinator::loadSyncState()
{
    m_syncStateTask.cancel();
    std::shared_ptr<SyncEngineFactory::Engine> engine;
    if (const std::shared_ptr<EntryStore> store = m_host.store()) {
        try {
            engine = makeEngine(store);
        } catch (...) {
            engine.reset();
        }
    }
    // The origin information is refreshed after each load: the state's
    // target id is part of what it is read for.
    if (!engine) {
        setSyncState(SyncState{});
        refreshOriginInfo();
        return;
    }
    [](QPointer<SyncCoordinator> self, std::shared_ptr<SyncEngineFactory::Engine> loader, qint64 generation,
       std::stop_token stop) -> QCoro::Task<> {
        auto loading = WorkerCall::run([loader] { return loader->loadState(); });
        const SyncState state = co_await loading;
        if (!self || stop.stop_requested() || self->m_host.libraryGeneration() != generation) {
            co_return;
        }
        self->m_syncStateTask.finished(stop);
        if (state != self->m_syncState) {
            self->setSyncState(state);
        }
        self->refreshOriginInfo();
    }(this, engine, m_host.libraryGeneration(), m_syncStateTask.restart());
}

// MARK: - Targets

std::optional<SyncTarget> SyncCoordinator::makeProvider()
{
    switch (m_settings.syncKind()) {
    case SyncProviderKind::off:
        return std::nullopt;
    case SyncProviderKind::folder: {
        const std::optional<QString> folder = resolveSyncFolder();
        if (!folder) {
            return std::nullopt;
        }
        const QString path = QDir::cleanPath(*folder);
        return SyncTarget{m_targets->folder(path), SyncTargetID::folder(path)};
    }
    case SyncProviderKind::s3: {
        const std::optional<S3Config> config = m_settings.s3Config();
        if (!config) {
            return std::nullopt;
        }
        return SyncTarget{m_targets->s3(*config, m_secrets), SyncTargetID::s3(*config)};
    }
    case SyncProviderKind::cloud:
        if (std::optional<SyncTarget> standIn = m_targets->cloud()) {
            return standIn;
        }
        return makeCloudProvider();
    }
    return std::nullopt;
}

std::optional<QString> SyncCoordinator::resolveSyncFolder()
{
    if (m_scopedSyncFolderURL) {
        return m_scopedSyncFolderURL;
    }
    std::optional<QString> folder;
    if (const std::optional<QByteArray> bookmark = m_settings.syncFolderBookmark()) {
        if (const auto resolved = FolderBookmark::resolve(*bookmark)) {
            if (resolved->refreshed) {
                m_settings.setSyncFolderBookmark(resolved->refreshed);
            }
            folder = resolved->path;
        }
    }
    if (!folder) {
        folder = m_settings.syncFolderPath();
    }
    if (!folder) {
        return std::nullopt;
    }
    if (FolderBookmark::startAccessing(*folder)) {
        m_scopedSyncFolderURL = folder;
    }
    return folder;
}

std::shared_ptr<SyncEngineFactory::Engine>
SyncCoordinator::makeEngine(const std::shared_ptr<EntryStore>& store)
{
    std::optional<SyncTarget> target = makeProvider();
    if (!target || !target->provider) {
        return nullptr;
    }
    auto provider = std::make_shared<HoldingSyncProvider>(std::move(target->provider), m_syncHeld);
    return m_engines->make(store, std::move(provider), target->targetID);
}

void SyncCoordinator::chooseSyncFolder(const QString& folder)
{
    if (m_scopedSyncFolderURL) {
        FolderBookmark::stopAccessing(*m_scopedSyncFolderURL);
        m_scopedSyncFolderURL.reset();
    }
    // Without a bookmark the folder is still synced by its path.
    m_settings.setSyncFolderBookmark(FolderBookmark::make(folder));
    m_settings.setSyncFolderPath(folder);
    loadSyncState();
    restartSyncTimer();
}

// MARK: - Status text

QString SyncCoordinator::syncTooltip() const
{
    const std::optional<QDateTime> last = m_settings.lastSyncAt();
    if (!last) {
        return L10n::string(QStringLiteral("Not synced yet"));
    }
    return L10n::string(QStringLiteral("Last sync")) + QStringLiteral(": ") + TimeText::dateAndTime(*last) +
           QLatin1Char('\n') + m_settings.lastSyncMessage().value_or(QString());
}

} // namespace jg
