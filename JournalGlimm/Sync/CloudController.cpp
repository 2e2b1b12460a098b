#include "JournalGlimm/Sync/CloudController.h"

#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/KnownSecrets.h"
#include "JournalCore/Support/Log.h"
#include "JournalCore/Support/SecretStore.h"
#include "JournalCore/Sync/SyncEngine.h"
#include "JournalCore/Sync/SyncProvider.h"
#include "JournalCore/Sync/SyncState.h"
#include "JournalCore/Sync/SyncTargetID.h"
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Account/AccountTokenStore.h"
#include "JournalGlimm/Foundation/ErrorDescription.h"
#include "JournalGlimm/Foundation/WorkerCall.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Sync/CloudKeyRecord.h"
#include "JournalGlimm/Sync/CloudKeyStore.h"
#include "JournalGlimm/Sync/CloudSyncMonitor.h"
#include "JournalGlimm/Sync/SignedInAccount.h"
#include "JournalServices/Cloud/CloudJournalKey.h"
#include "JournalServices/Cloud/CloudStorageUsage.h"
#include "JournalServices/Cloud/CloudSyncProvider.h"
#include "JournalServices/Http/ProviderSession.h"

#include <chrono>
#include <QCoroFuture>
#include <QCoroTimer>

namespace jg {

namespace {

const QString signInReason = QStringLiteral("sign-in");
const QString keyCheckReason = QStringLiteral("key check");
const QString keyChangedReason = QStringLiteral("key_changed");
const QString decryptFailureReason = QStringLiteral("decrypt failure");

// What saving a fetched key did, worked out on the key thread so that it
// sees every earlier removal.
struct SavedKey {
    std::optional<CloudKeyRecord> previous;
    bool changed = false;
    bool stored = false;
    bool persisted = false;
};

// What a sync-state reset did on disk.
struct StateReset {
    // The file named the target and was rewritten (or failed to be).
    bool attempted = false;
    qsizetype records = 0;
    std::optional<QString> failure;
};

StateReset resetStateFile(const QString& path, const QString& target)
{
    const std::optional<SyncState> state = SyncState::read(path);
    if (!state || state->targetID != target) {
        return {};
    }
    SyncState fresh;
    fresh.targetID = target;
    StateReset outcome{true, state->entries.size(), std::nullopt};
    try {
        DurableFile::write(fresh.encoded(), path, true);
    } catch (...) {
        outcome.failure = ErrorDescription::of(std::current_exception());
    }
    return outcome;
}

QString keyText(const QString& keyID, quint32 version)
{
    return keyID + QStringLiteral(" v") + QString::number(version);
}

} // namespace

CloudController::CloudController(QObject* parent)
    : QObject(parent), m_keyStore(std::make_shared<CloudKeyStore>(std::make_shared<InMemorySecretStore>())),
      m_monitor(std::make_shared<CloudSyncMonitor>()), m_signedIn(std::make_shared<SignedInAccount>())
{
    m_inputs.setSingleShot(true);
    m_inputs.setInterval(0);
    connect(&m_inputs, &QTimer::timeout, this, &CloudController::inputsChanged);
    m_keyThread.setMaxThreadCount(1);
}

CloudController::~CloudController()
{
    m_keyThread.waitForDone();
}

// MARK: - State for the chain

bool CloudController::keyConfirmed() const
{
    if (!m_model || m_pendingStateReset || m_stateResetRunning || m_stateResetFailed) {
        return false;
    }
    const std::optional<QString> accountID = m_model->cloudAccountID();
    return accountID && m_keyCheckedFor == accountID;
}

bool CloudController::holdsSyncForStateReset()
{
    if (m_pendingStateReset || m_stateResetRunning) {
        return true;
    }
    if (!m_stateResetFailed) {
        return false;
    }
    if (m_model && !m_model->isSyncing()) {
        resetSyncState(*m_stateResetFailed);
    }
    return true;
}

std::shared_ptr<CloudSyncProvider> CloudController::makeClient(const QString& accountID) const
{
    if (!m_model) {
        return nullptr;
    }
    // Pinned to the account: once another one (or none) is signed in, the
    // client has no token to send and fails as signed out.
    CloudSyncProvider::TokenSource token = [tokens = m_model->account().tokenStore(), signedIn = m_signedIn,
                                            accountID]() -> std::optional<QString> {
        if (!signedIn->is(accountID)) {
            return std::nullopt;
        }
        return tokens->secret(SecretKey::sessionToken);
    };
    return std::make_shared<CloudSyncProvider>(m_model->cloudServerURL(), ProviderSession::shared(),
                                               CloudStorageUsage::shared(), std::move(token));
}

// MARK: - Start and the watched inputs

void CloudController::start(AppModel* model)
{
    if (m_started || !model) {
        return;
    }
    m_started = true;
    m_model = model;
    m_keyStore = std::make_shared<CloudKeyStore>(model->sharedSecrets());
    const LaunchOptions& options = model->launchOptions();
    m_suspended = options.selfTestCloud;
    const QStringList selfTests = options.selfTests();
    m_passive = std::any_of(selfTests.begin(), selfTests.end(), [](const QString& option) {
        return option != QLatin1String("--self-test-cloud");
    });
    m_lastSyncSeen = model->settings().lastSyncAt();
    m_signedIn->set(model->cloudAccountID());
    arm();
    startWhenRead();
}

// The key record is read on the controller's thread (the keyring may
// block); the first evaluation waits for it.
QCoro::Task<> CloudController::startWhenRead()
{
    const QPointer<CloudController> self(this);
    const std::shared_ptr<CloudKeyStore> store = m_keyStore;
    auto reading = WorkerCall::run([store] { return store->record(); }, &m_keyThread);
    co_await reading;
    if (!self || !m_model) {
        co_return;
    }
    m_ready = true;
    m_lastTarget = m_model->cloudReadyTargetID();
    if (!m_passive && !m_suspended) {
        evaluate();
    }
}

void CloudController::arm()
{
    AccountController& account = m_model->account();
    // The chain's sources read this from sync threads: it follows the
    // account at once, not after the coalesced call.
    connect(&account, &AccountController::stateChanged, this,
            [this] { m_signedIn->set(m_model ? m_model->cloudAccountID() : std::nullopt); });
    const auto changed = [this] {
        m_inputs.start();
    };
    connect(&account, &AccountController::stateChanged, this, changed);
    connect(&account, &AccountController::isRestoredChanged, this, changed);
    connect(&m_model->settings(), &AppSettings::syncKindChanged, this, changed);
    connect(&m_model->settings(), &AppSettings::lastSyncAtChanged, this, changed);
    connect(m_model, &AppModel::isSyncingChanged, this, changed);
}

void CloudController::inputsChanged()
{
    AppModel* model = m_model;
    if (!model || m_passive || m_suspended || !m_ready) {
        return;
    }
    evaluate();
    if (!model->isSyncing() && m_pendingStateReset) {
        const QString target = *m_pendingStateReset;
        m_pendingStateReset.reset();
        resetSyncState(target);
    }
    const std::optional<QDateTime> lastSyncAt = model->settings().lastSyncAt();
    if (!model->isSyncing() && lastSyncAt != m_lastSyncSeen) {
        m_lastSyncSeen = lastSyncAt;
        syncFinished();
    }
}

// MARK: - Evaluation

void CloudController::evaluate()
{
    AppModel* model = m_model;
    // Until the saved account has been read, "signed out" means "not known
    // yet": acting on it would delete the key record of a signed-in user.
    if (!model || m_passive || m_suspended || !m_ready || !model->account().isRestored()) {
        return;
    }
    const std::optional<QString> accountID = model->cloudAccountID();
    if (accountID && m_lastAccess && *m_lastAccess != *accountID) {
        m_keyCheckedFor.reset();
    }
    m_lastAccess = accountID;

    if (accountID) {
        std::optional<CloudKeyRecord> record = m_keyStore->record();
        if (record && record->accountId != *accountID) {
            log(QStringLiteral("cloud: journal key belongs to another account: deleted"));
            removeKeyRecord();
            record.reset();
        }
        setHasKey(record.has_value());
        autoOnIfNeeded(*accountID);
        const bool confirmed = m_hasKey && m_keyCheckedFor == accountID;
        if (model->settings().syncKind() == SyncProviderKind::cloud && !confirmed && !keyFetchHeldBack()) {
            fetchKey(m_hasKey ? keyCheckReason : signInReason);
        }
    } else {
        // A save still on its way would land after this check: remove behind it.
        if (m_keyStore->record() || m_keyWrites > 0) {
            removeKeyRecord();
            log(QStringLiteral("cloud: signed out: journal key deleted"));
        }
        setHasKey(false);
        setUsage(std::nullopt);
        setIssue(std::nullopt);
        m_keyChangedPasses = 0;
        m_pendingStateReset.reset();
        m_stateResetFailed.reset();
        m_keyCheckedFor.reset();
        m_refetchedAfterDecryptFailure = false;
        CloudStorageUsage::shared()->reset();
    }

    const std::optional<QString> target = model->cloudReadyTargetID();
    if (target == m_lastTarget) {
        return;
    }
    m_lastTarget = target;
    if (model->settings().syncKind() == SyncProviderKind::cloud) {
        model->loadSyncState();
        model->restartSyncTimer();
    }
}

bool CloudController::keyFetchHeldBack() const
{
    return m_lastKeyFailureAt && m_lastKeyFailureAt->msecsTo(now()) <= qint64(keyRetryInterval * 1000);
}

void CloudController::autoOnIfNeeded(const QString& accountID)
{
    AppModel* model = m_model;
    const std::shared_ptr<PreferencesStore>& defaults = model->settings().defaults();
    QStringList decided = defaults->stringList(autoOnAccountsKey).value_or(QStringList());
    if (decided.contains(accountID) || !accountIsSignedIn(accountID)) {
        return;
    }
    // Decided once, whatever follows.
    decided.append(accountID);
    defaults->setStringList(autoOnAccountsKey, decided);
    const SyncProviderKind kind = model->settings().syncKind();
    if (kind != SyncProviderKind::off) {
        log(QStringLiteral("cloud: auto-on skipped (sync is ") + SyncProviderKinds::rawValue(kind) +
            QStringLiteral(")"));
        return;
    }
    model->settings().setSyncKind(SyncProviderKind::cloud);
    log(QStringLiteral("cloud: auto-on: sync switched from Off to Journal Glimm Cloud"));
    model->loadSyncState();
    model->restartSyncTimer();
    m_lastTarget = model->cloudReadyTargetID();
    // Without a key the fetch this evaluation starts brings the first sync.
    if (m_hasKey) {
        model->requestSync(false);
    }
}

// MARK: - The journal key

void CloudController::fetchKey(const QString& reason)
{
    if (m_keyTask || !m_model) {
        return;
    }
    const std::optional<QString> accountID = m_model->cloudAccountID();
    if (!accountID) {
        return;
    }
    m_keyTask = true;
    setIsFetchingKey(true);
    runKeyFetch(*accountID, reason);
}

QCoro::Task<> CloudController::runKeyFetch(QString accountID, QString reason)
{
    const QPointer<CloudController> self(this);
    const std::shared_ptr<CloudSyncProvider> client = makeClient(accountID);
    std::optional<CloudJournalKey> key;
    std::exception_ptr failure;
    auto fetching = WorkerCall::run([client] { return client->fetchKey(); });
    try {
        key = co_await fetching;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    // A result for an account that is no longer the signed-in one is dropped.
    if (accountIsSignedIn(accountID)) {
        if (key) {
            co_await keyFetched(*key, accountID, reason);
            if (!self) {
                co_return;
            }
        } else {
            keyFetchFailed(failure, reason);
        }
    }
    m_keyTask = false;
    setIsFetchingKey(false);
}

void CloudController::keyFetchFailed(const std::exception_ptr& error, const QString& reason)
{
    m_lastKeyFailureAt = now();
    const CloudIssue issue = CloudIssue::classify(error).value_or(CloudIssue::keyUnavailable());
    setIssue(issue);
    log(QStringLiteral("cloud: journal key fetch failed (") + reason + QStringLiteral("): ") + issue.code());
    if (issue == CloudIssue::problem(CloudProblem::sessionExpired)) {
        refreshAccountQuietly();
    }
}

QCoro::Task<> CloudController::keyFetched(CloudJournalKey key, QString accountID, QString reason)
{
    const QPointer<CloudController> self(this);
    m_keyCheckedFor = accountID;
    m_lastKeyFailureAt.reset();
    const CloudKeyRecord fresh = CloudKeyRecord::fromKey(accountID, key);

    // Compared and saved on the key thread, behind any removal asked before.
    ++m_keyWrites;
    auto saving = WorkerCall::run(
        [store = m_keyStore, fresh] {
            SavedKey saved;
            saved.previous = store->record();
            const bool sameAccount = saved.previous && saved.previous->accountId == fresh.accountId;
            saved.changed = sameAccount && (saved.previous->key != fresh.key ||
                                            saved.previous->keyVersion != fresh.keyVersion ||
                                            saved.previous->keyId != fresh.keyId);
            saved.stored = !sameAccount;
            if (saved.changed || saved.stored) {
                store->save(fresh);
            }
            saved.persisted = store->persisted();
            return saved;
        },
        &m_keyThread);
    const SavedKey saved = co_await saving;
    if (!self) {
        co_return;
    }
    --m_keyWrites;
    AppModel* model = m_model;
    if (!model || !accountIsSignedIn(accountID)) {
        co_return;
    }
    const KeyOutcome outcome =
        saved.changed ? KeyOutcome::replaced : (saved.stored ? KeyOutcome::stored : KeyOutcome::unchanged);
    setHasKey(true);

    const QString memoryOnly = saved.persisted ? QString() : QStringLiteral(", memory only");
    if (outcome == KeyOutcome::replaced) {
        log(QStringLiteral("cloud: journal key replaced (") + reason + QStringLiteral(", ") +
            keyText(saved.previous->keyId, saved.previous->keyVersion) + QStringLiteral(" → ") +
            keyText(fresh.keyId, fresh.keyVersion) + memoryOnly + QStringLiteral(")"));
    } else {
        log(QStringLiteral("cloud: journal key ") +
            (outcome == KeyOutcome::stored ? QStringLiteral("stored") : QStringLiteral("unchanged")) +
            QStringLiteral(" (") + reason + QStringLiteral(", ") + keyText(fresh.keyId, fresh.keyVersion) +
            memoryOnly + QStringLiteral(")"));
    }

    if (m_issue == CloudIssue::keyUnavailable() ||
        (m_issue == CloudIssue::decryptFailed() && outcome != KeyOutcome::unchanged)) {
        setIssue(std::nullopt);
    }
    m_lastTarget = model->cloudReadyTargetID();

    const QString target = SyncTargetID::cloud(accountID);
    const bool cloudChosen = model->settings().syncKind() == SyncProviderKind::cloud;
    if (outcome == KeyOutcome::replaced) {
        if (model->isSyncing()) {
            m_pendingStateReset = target;
        } else {
            resetSyncState(target);
        }
    } else if (outcome == KeyOutcome::stored && cloudChosen) {
        model->loadSyncState();
        model->restartSyncTimer();
        model->requestSync(false);
    } else if ((m_writesHeldForKey || reason == keyChangedReason) && cloudChosen) {
        // The writes held back while the key was unconfirmed are made now.
        m_writesHeldForKey = false;
        model->requestSync(false);
    }
}

void CloudController::removeKeyRecord()
{
    ++m_keyWrites;
    [](QPointer<CloudController> self, std::shared_ptr<CloudKeyStore> store,
       QThreadPool* thread) -> QCoro::Task<> {
        auto removing = WorkerCall::run([store] { store->remove(); }, thread);
        co_await removing;
        if (self) {
            --self->m_keyWrites;
        }
    }(this, m_keyStore, &m_keyThread);
}

// MARK: - After a sync

void CloudController::syncFinished()
{
    AppModel* model = m_model;
    if (!model || model->settings().syncKind() != SyncProviderKind::cloud || !model->cloudAccountID()) {
        return;
    }
    const CloudSyncMonitor::Pass pass = m_monitor->current();
    setIssue(pass.issue);
    if (pass.issue) {
        log(QStringLiteral("cloud: last sync: ") + pass.issue->code() + QStringLiteral(" (") +
            QString::number(pass.errors) + QStringLiteral(" error") +
            (pass.errors == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(")"));
    }

    if (pass.keyChanged) {
        ++m_keyChangedPasses;
        if (m_keyChangedPasses == 1) {
            log(QStringLiteral(
                "cloud: the Worker says the journal key changed (409 key_changed): fetching it again"));
            m_keyCheckedFor.reset();
            m_lastKeyFailureAt.reset();
            fetchKey(keyChangedReason);
        } else {
            setIssue(CloudIssue::problem(CloudProblem::keyChanged));
        }
    } else {
        m_keyChangedPasses = 0;
    }

    if (pass.decryptFailed) {
        if (!m_refetchedAfterDecryptFailure) {
            m_refetchedAfterDecryptFailure = true;
            m_keyCheckedFor.reset();
            fetchKey(decryptFailureReason);
        }
    } else {
        m_refetchedAfterDecryptFailure = false;
    }

    if (m_issue == CloudIssue::problem(CloudProblem::sessionExpired)) {
        refreshAccountQuietly();
    }
    applySharedUsage();
    refreshUsage();
}

void CloudController::resetSyncState(const QString& target)
{
    if (!m_model || !m_model->store() || m_stateResetRunning) {
        return;
    }
    m_stateResetRunning = target;
    runStateReset(target);
}

// The records describe objects sealed with the old key: until the reset has
// been done no chain is built, and a failed reset is tried again before the
// next sync instead of letting that sync write from them.
QCoro::Task<> CloudController::runStateReset(QString target)
{
    const QPointer<CloudController> self(this);
    const QString path = m_model->store()->rootURL() + QLatin1Char('/') + SyncEngine::stateFileName;
    auto resetting = WorkerCall::run([path, target] { return resetStateFile(path, target); });
    const StateReset outcome = co_await resetting;
    if (!self) {
        co_return;
    }
    m_stateResetRunning.reset();
    if (outcome.failure) {
        log(QStringLiteral("cloud: sync state reset failed: ") + *outcome.failure);
        m_stateResetFailed = target;
        co_return;
    }
    m_stateResetFailed.reset();
    if (outcome.attempted) {
        log(QStringLiteral("cloud: sync state reset for ") + target + QStringLiteral(" (") +
            QString::number(outcome.records) +
            QStringLiteral(" records): the next sync uploads the library again"));
    }
    AppModel* model = m_model;
    if (!model || !model->store()) {
        co_return;
    }
    m_writesHeldForKey = false;
    if (model->settings().syncKind() == SyncProviderKind::cloud) {
        model->loadSyncState();
        model->restartSyncTimer();
        model->requestSync(false);
    }
}

// MARK: - Storage usage

void CloudController::applySharedUsage()
{
    const std::shared_ptr<CloudStorageUsage>& shared = CloudStorageUsage::shared();
    if (const auto used = shared->bytesUsed()) {
        setUsage(Usage{used->first, shared->bytesIncluded()});
    }
}

void CloudController::refreshUsage()
{
    if (!m_model || m_passive || m_suspended || m_usageTask) {
        return;
    }
    const std::optional<QString> accountID = m_model->cloudAccountID();
    if (!accountID) {
        return;
    }
    m_usageTask = true;
    runUsageFetch(*accountID);
}

QCoro::Task<> CloudController::runUsageFetch(QString accountID)
{
    const QPointer<CloudController> self(this);
    const std::shared_ptr<CloudSyncProvider> client = makeClient(accountID);
    std::optional<CloudUsage> answer;
    auto fetching = WorkerCall::run([client] { return client->fetchUsage(); });
    try {
        answer = co_await fetching;
    } catch (...) {
        // Failures fall back to what the service's answers said, silently.
    }
    if (!self) {
        co_return;
    }
    m_usageTask = false;
    if (!m_model || !m_model->cloudAccountID()) {
        co_return;
    }
    if (answer) {
        setUsage(Usage{answer->bytesUsed, answer->bytesIncluded});
    } else {
        applySharedUsage();
    }
}

// MARK: - Self-test hooks

QCoro::Task<> CloudController::useKeyStore(std::shared_ptr<CloudKeyStore> store)
{
    const QPointer<CloudController> self(this);
    m_keyStore = std::move(store);
    auto reading = WorkerCall::run([store = m_keyStore] { return store->record(); }, &m_keyThread);
    const std::optional<CloudKeyRecord> record = co_await reading;
    if (!self) {
        co_return;
    }
    const std::optional<QString> accountID = m_model ? m_model->cloudAccountID() : std::nullopt;
    setHasKey(record && accountID && record->accountId == *accountID);
}

QCoro::Task<> CloudController::settle()
{
    const QPointer<CloudController> self(this);
    while (self &&
           (m_keyTask || m_usageTask || m_keyWrites > 0 || m_stateResetRunning || m_inputs.isActive())) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    }
}

void CloudController::resume()
{
    m_suspended = false;
    if (m_model) {
        m_lastSyncSeen = m_model->settings().lastSyncAt();
    }
    evaluate();
}

// MARK: - Helpers

void CloudController::refreshAccountQuietly()
{
    if (!m_model) {
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<CloudController>(this)] {
            if (self && self->m_model) {
                self->m_model->account().refresh(true);
            }
        },
        Qt::QueuedConnection);
}

QDateTime CloudController::now() const
{
    return m_model ? m_model->clock().now() : QDateTime::currentDateTimeUtc();
}

bool CloudController::accountIsSignedIn(const QString& accountID) const
{
    return m_model && m_model->cloudAccountID() == accountID;
}

} // namespace jg
