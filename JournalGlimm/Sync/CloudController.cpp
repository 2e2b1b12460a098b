/*
 * Keeps the journal key, the sync state file and the storage usage in step with the signed-in
 * account and the chosen sync kind. Changes of account, settings and sync runs are gathered by a
 * zero timer into inputsChanged, which evaluates the account, carries out a waiting state reset
 * and then handles a finished sync. Saves and removals of the key run on a one-thread pool to keep
 * their order. Each coroutine checks after waiting that the controller still exists, and those
 * that fetch also check the account. Nothing is evaluated before start has run and the first key
 * read is done.
 */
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
#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Foundation/WorkerCall.h"
#include "JournalGlimm/Model/LaunchOptions.h"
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
    // At most one of changed and stored is set: changed for the same account with a different key,
    // stored when there was no record or it was another account's. Neither means the fetched key
    // was already held.
    bool changed = false;
    bool stored = false;
    // False adds "memory only" to the log line.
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
    // A file that cannot be read, or that names another target, is left alone and reported as not
    // attempted. Otherwise its entries are replaced by an empty state: a file with 120 entries for
    // this target gives {true, 120, no failure}.
    const std::optional<SyncState> state = SyncState::read(path);
    if (!state || state->targetID != target) {
        return {};
    }
    SyncState fresh;
    fresh.targetID = target;
    StateReset outcome{true, state->entries.size(), std::nullopt};
    // A failed write is returned as text instead of thrown, so the caller can keep the target for
    // another try.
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

CloudController::CloudController(Host host, AppSettings& settings, const LaunchOptions& options,
                                 std::shared_ptr<ModelClock> clock, AccountController& account,
                                 QObject* parent)
    : QObject(parent), m_keyStore(std::make_shared<CloudKeyStore>(std::make_shared<InMemorySecretStore>())),
      m_monitor(std::make_shared<CloudSyncMonitor>()), m_signedIn(std::make_shared<SignedInAccount>()),
      m_host(std::move(host)), m_settings(settings), m_options(options), m_clock(std::move(clock)),
      m_account(account)
{
    // Zero interval and single shot: the timer fires once control is back in the event loop, and
    // several signals in one turn restart it and lead to a single inputsChanged.
    m_inputs.setSingleShot(true);
    m_inputs.setInterval(0);
    connect(&m_inputs, &QTimer::timeout, this, &CloudController::inputsChanged);
    // A single thread makes the pool a queue, so a removal asked for after a save also runs after
    // it.
    m_keyThread.setMaxThreadCount(1);
}

CloudController::~CloudController()
{
    // Saves and removals still queued are finished rather than dropped.
    m_keyThread.waitForDone();
}

// MARK: - State for the chain

bool CloudController::keyConfirmed() const
{
    // Being signed in is not enough. While a reset is waiting, running or failed, the state file
    // may still describe objects sealed with the old key, so the key does not count as confirmed
    // until that is over.
    if (!m_started || m_pendingStateReset || m_stateResetRunning || m_stateResetFailed) {
        return false;
    }
    const std::optional<QString> accountID = m_account.accountID();
    return accountID && m_keyCheckedFor == accountID;
}

bool CloudController::holdsSyncForStateReset()
{
    // Calling this may have an effect: after a failed reset it starts another try, unless a sync
    // is running. It still returns true then, since the sync at hand must wait; a reset that
    // succeeds asks for a new sync itself when the cloud is chosen.
    if (m_pendingStateReset || m_stateResetRunning) {
        return true;
    }
    if (!m_stateResetFailed) {
        return false;
    }
    if (!m_host.isSyncing()) {
        resetSyncState(*m_stateResetFailed);
    }
    return true;
}

std::shared_ptr<CloudSyncProvider> CloudController::makeClient(const QString& accountID) const
{
    if (!m_started) {
        return nullptr;
    }
    // Pinned to the account: once another one (or none) is signed in, the
    // client has no token to send and fails as signed out.
    CloudSyncProvider::TokenSource token = [tokens = m_account.tokenStore(), signedIn = m_signedIn,
                                            accountID]() -> std::optional<QString> {
        // May run on a sync thread, so it uses the captured holders and does not touch the
        // controller. The check is made for each token asked for, not once when the client is
        // built.
        if (!signedIn->is(accountID)) {
            return std::nullopt;
        }
        return tokens->secret(SecretKey::sessionToken);
    };
    return std::make_shared<CloudSyncProvider>(m_host.cloudServerURL(), ProviderSession::shared(),
                                               CloudStorageUsage::shared(), std::move(token));
}

// MARK: - Start and the watched inputs

void CloudController::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    // Until here the store is the in-memory one from the constructor. It is replaced before
    // startWhenRead, which makes the first read from it.
    m_keyStore = std::make_shared<CloudKeyStore>(m_host.secrets());
    // The cloud self-test starts suspended and drives the controller by hand until resume(). A
    // self-test of another kind makes it passive, which resume() does not lift.
    m_suspended = m_options.selfTestCloud;
    const QStringList selfTests = m_options.selfTests();
    m_passive = std::any_of(selfTests.begin(), selfTests.end(), [](const QString& option) {
        return option != QLatin1String("--self-test-cloud");
    });
    // The date of a sync from an earlier run is noted as seen, so that it is not taken for one
    // that has just finished.
    m_lastSyncSeen = m_settings.lastSyncAt();
    // Set by hand before arm(), as the signal connected there reports later changes only.
    m_signedIn->set(m_account.accountID());
    arm();
    startWhenRead();
}

// The key record is read on the controller's thread (the keyring may
// block); the first evaluation waits for it.
QCoro::Task<> CloudController::startWhenRead()
{
    // The coroutine may resume after the controller is gone, so it keeps a guarded pointer and its
    // own share of the store.
    const QPointer<CloudController> self(this);
    const std::shared_ptr<CloudKeyStore> store = m_keyStore;
    auto reading = WorkerCall::run([store] { return store->record(); }, &m_keyThread);
    co_await reading;
    if (!self) {
        co_return;
    }
    m_ready = true;
    // Noted before evaluating, so that evaluate() reloads the sync state just when the target
    // differs from the one at the start.
    m_lastTarget = m_host.cloudReadyTargetID();
    if (!m_passive && !m_suspended) {
        evaluate();
    }
}

void CloudController::arm()
{
    // The chain's sources read this from sync threads: it follows the
    // account at once, not after the coalesced call.
    connect(&m_account, &AccountController::stateChanged, this,
            [this] { m_signedIn->set(m_account.accountID()); });
    const auto changed = [this] {
        m_inputs.start();
    };
    connect(&m_account, &AccountController::stateChanged, this, changed);
    connect(&m_account, &AccountController::isRestoredChanged, this, changed);
    connect(&m_settings, &AppSettings::syncKindChanged, this, changed);
    connect(&m_settings, &AppSettings::lastSyncAtChanged, this, changed);
}

void CloudController::syncingChanged()
{
    // Sync runs are watched only once the controller has started.
    if (m_started) {
        m_inputs.start();
    }
}

void CloudController::inputsChanged()
{
    if (!m_started || m_passive || m_suspended || !m_ready) {
        return;
    }
    // Runs first because a sign-out found here drops the waiting reset, which would otherwise be
    // run for an account that has gone.
    evaluate();
    if (!m_host.isSyncing() && m_pendingStateReset) {
        const QString target = *m_pendingStateReset;
        // Cleared before the reset starts; from then on m_stateResetRunning holds syncs back in
        // its place.
        m_pendingStateReset.reset();
        resetSyncState(target);
    }
    const std::optional<QDateTime> lastSyncAt = m_settings.lastSyncAt();
    // A date that changes during a run stays unseen until the run ends and syncingChanged() starts
    // the timer again. Noting it before the call makes each finished sync count once.
    if (!m_host.isSyncing() && lastSyncAt != m_lastSyncSeen) {
        m_lastSyncSeen = lastSyncAt;
        syncFinished();
    }
}

// MARK: - Evaluation

void CloudController::evaluate()
{
    // Until the saved account has been read, "signed out" means "not known
    // yet": acting on it would delete the key record of a signed-in user.
    if (!m_started || m_passive || m_suspended || !m_ready || !m_account.isRestored()) {
        return;
    }
    const std::optional<QString> accountID = m_account.accountID();
    // One account followed directly by another does not pass through the signed-out branch below,
    // so the former one's key check is forgotten here.
    if (accountID && m_lastAccess && *m_lastAccess != *accountID) {
        m_keyCheckedFor.reset();
    }
    m_lastAccess = accountID;

    if (accountID) {
        std::optional<CloudKeyRecord> record = m_keyStore->record();
        // The removal is only queued, so the local copy is cleared as well: m_hasKey turns false
        // at once, and a key fetched next is saved behind the removal.
        if (record && record->accountId != *accountID) {
            log(QStringLiteral("cloud: journal key belongs to another account: deleted"));
            removeKeyRecord();
            record.reset();
        }
        setHasKey(record.has_value());
        // Comes before the sync kind is read, so that an account switched on here has its key
        // fetched in the same pass.
        autoOnIfNeeded(*accountID);
        // A stored key alone does not confirm the account: m_keyCheckedFor is not saved, so a held
        // key is fetched again once after each launch, with the reason "key check" instead of
        // "sign-in".
        const bool confirmed = m_hasKey && m_keyCheckedFor == accountID;
        if (m_settings.syncKind() == SyncProviderKind::cloud && !confirmed && !keyFetchHeldBack()) {
            fetchKey(m_hasKey ? keyCheckReason : signInReason);
        }
    } else {
        // A save still on its way would land after this check: remove behind it.
        if (m_keyStore->record() || m_keyWrites > 0) {
            removeKeyRecord();
            log(QStringLiteral("cloud: signed out: journal key deleted"));
        }
        setHasKey(false);
        // All of this described the account that has gone. A failed reset left standing, for one,
        // would go on holding back the next account's syncs.
        setUsage(std::nullopt);
        setUsageUnavailable(false);
        setIssue(std::nullopt);
        m_keyChangedPasses = 0;
        m_pendingStateReset.reset();
        m_stateResetFailed.reset();
        m_keyCheckedFor.reset();
        m_refetchedAfterDecryptFailure = false;
        CloudStorageUsage::shared()->reset();
    }

    // Reached for both branches. The state is loaded and the timer restarted just when the target
    // changes; methods that do this themselves update m_lastTarget first, so it is not done twice.
    const std::optional<QString> target = m_host.cloudReadyTargetID();
    if (target == m_lastTarget) {
        return;
    }
    m_lastTarget = target;
    if (m_settings.syncKind() == SyncProviderKind::cloud) {
        m_host.loadSyncState();
        m_host.restartSyncTimer();
    }
}

bool CloudController::keyFetchHeldBack() const
{
    // The interval is in seconds. Were it 60, a failure 60000 ms ago would still hold the fetch
    // back and one 60001 ms ago would not. Only evaluate() asks this; the fetches after a sync go
    // straight to fetchKey().
    return m_lastKeyFailureAt && m_lastKeyFailureAt->msecsTo(now()) <= qint64(keyRetryInterval * 1000);
}

void CloudController::autoOnIfNeeded(const QString& accountID)
{
    const std::shared_ptr<PreferencesStore>& defaults = m_settings.defaults();
    QStringList decided = defaults->stringList(autoOnAccountsKey).value_or(QStringList());
    if (decided.contains(accountID) || !accountIsSignedIn(accountID)) {
        return;
    }
    // Decided once, whatever follows.
    decided.append(accountID);
    // Noted before the sync kind is looked at. An account that signs in while another kind is
    // chosen is thus settled too, and turning sync off later does not make the cloud switch itself
    // on.
    defaults->setStringList(autoOnAccountsKey, decided);
    const SyncProviderKind kind = m_settings.syncKind();
    if (kind != SyncProviderKind::off) {
        log(QStringLiteral("cloud: auto-on skipped (sync is ") + SyncProviderKinds::rawValue(kind) +
            QStringLiteral(")"));
        return;
    }
    m_settings.setSyncKind(SyncProviderKind::cloud);
    log(QStringLiteral("cloud: auto-on: sync switched from Off to Journal Glimm Cloud"));
    m_host.loadSyncState();
    m_host.restartSyncTimer();
    // Tells the end of evaluate() that this target has been loaded already.
    m_lastTarget = m_host.cloudReadyTargetID();
    // Without a key the fetch this evaluation starts brings the first sync.
    if (m_hasKey) {
        m_host.requestSync();
    }
}

// MARK: - The journal key

void CloudController::fetchKey(const QString& reason)
{
    // One fetch at a time: a request made while another runs is dropped, not queued.
    if (m_keyTask || !m_started) {
        return;
    }
    const std::optional<QString> accountID = m_account.accountID();
    if (!accountID) {
        return;
    }
    m_keyTask = true;
    setIsFetchingKey(true);
    runKeyFetch(*accountID, reason);
}

// The arguments are taken by value, because the coroutine goes on after the caller's references
// may have ended.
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
        // The failure was carried out of the handler so that the checks for a living controller
        // and the same account come first, for success and failure alike.
        if (key) {
            co_await keyFetched(*key, accountID, reason);
            if (!self) {
                co_return;
            }
        } else {
            keyFetchFailed(failure, reason);
        }
    }
    // Reached for a dropped result too, or no later fetch could start. After a success the save
    // has been waited for, so hasKey is settled before isFetchingKey falls.
    m_keyTask = false;
    setIsFetchingKey(false);
}

void CloudController::keyFetchFailed(const std::exception_ptr& error, const QString& reason)
{
    // Starts the wait that keyFetchHeldBack() measures.
    m_lastKeyFailureAt = now();
    // An error that classify does not recognise is shown as an unavailable key.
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
            // For the same account, version 1 followed by version 2 is changed and the same key
            // again is neither, which skips the save. No record, or one of another account, is
            // stored.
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
    // Lowered before the account check, so that leaving early does not keep the count up, which
    // would make settle() wait without end.
    --m_keyWrites;
    if (!accountIsSignedIn(accountID)) {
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

    // Any successful fetch answers "key unavailable", but a decryption failure is cleared just
    // when a different key came: the same key would fail on the same data.
    if (m_issue == CloudIssue::keyUnavailable() ||
        (m_issue == CloudIssue::decryptFailed() && outcome != KeyOutcome::unchanged)) {
        setIssue(std::nullopt);
    }
    // The new key may have changed the target; noted here because the branches below load the
    // state where needed.
    m_lastTarget = m_host.cloudReadyTargetID();

    const QString target = SyncTargetID::cloud(accountID);
    const bool cloudChosen = m_settings.syncKind() == SyncProviderKind::cloud;
    if (outcome == KeyOutcome::replaced) {
        // The state file is not reset under a running sync. The target waits for inputsChanged(),
        // and meanwhile keyConfirmed() is false.
        if (m_host.isSyncing()) {
            m_pendingStateReset = target;
        } else {
            resetSyncState(target);
        }
    } else if (outcome == KeyOutcome::stored && cloudChosen) {
        m_host.loadSyncState();
        m_host.restartSyncTimer();
        m_host.requestSync();
    } else if ((m_writesHeldForKey || reason == keyChangedReason) && cloudChosen) {
        // The writes held back while the key was unconfirmed are made now.
        m_writesHeldForKey = false;
        m_host.requestSync();
    }
}

void CloudController::removeKeyRecord()
{
    // Counted at once and lowered when the removal has run, so evaluate() and settle() know that
    // key work is outstanding.
    ++m_keyWrites;
    // The lambda captures nothing on purpose: its closure is a temporary that ends with this
    // statement, while parameters are copied into the coroutine's frame and survive the wait.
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
    if (!m_started || m_settings.syncKind() != SyncProviderKind::cloud || !m_account.accountID()) {
        return;
    }
    const CloudSyncMonitor::Pass pass = m_monitor->current();
    // A pass without an issue clears the one shown before.
    setIssue(pass.issue);
    if (pass.issue) {
        log(QStringLiteral("cloud: last sync: ") + pass.issue->code() + QStringLiteral(" (") +
            QString::number(pass.errors) + QStringLiteral(" error") +
            (pass.errors == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(")"));
    }

    if (pass.keyChanged) {
        // Counts passes in a row that report a changed key. The first fetches it again; a second
        // shows the problem instead of fetching in a loop; a pass without the report sets the
        // count back to 0.
        ++m_keyChangedPasses;
        if (m_keyChangedPasses == 1) {
            log(QStringLiteral(
                "cloud: the Worker says the journal key changed (409 key_changed): fetching it again"));
            // Without this the old confirmation would stand while the new key is on its way.
            // Clearing the failure time lets evaluate() fetch as well if this request finds
            // another one running.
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
        // One new fetch per run of failing passes. The flag falls again after a pass that
        // decrypts, so a later failure gets its own fetch.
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
    // The numbers already known are shown at once, while the request after it is still on its way.
    applySharedUsage();
    refreshUsage();
}

void CloudController::resetSyncState(const QString& target)
{
    // One reset at a time. The target is noted before the coroutine starts, so the hold on syncs
    // begins with this call.
    if (!m_started || !m_host.store() || m_stateResetRunning) {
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
    // The path is put together here, so that the worker need not touch the host.
    const QString path = m_host.store()->rootURL() + QLatin1Char('/') + SyncEngine::stateFileName;
    auto resetting = WorkerCall::run([path, target] { return resetStateFile(path, target); });
    const StateReset outcome = co_await resetting;
    if (!self) {
        co_return;
    }
    m_stateResetRunning.reset();
    if (outcome.failure) {
        log(QStringLiteral("cloud: sync state reset failed: ") + *outcome.failure);
        // Kept as the target that holdsSyncForStateReset() tries again.
        m_stateResetFailed = target;
        co_return;
    }
    m_stateResetFailed.reset();
    // A file that was not for this target needed no reset, which counts as success: just the log
    // line is skipped, and the sync below is still asked for.
    if (outcome.attempted) {
        log(QStringLiteral("cloud: sync state reset for ") + target + QStringLiteral(" (") +
            QString::number(outcome.records) +
            QStringLiteral(" records): the next sync uploads the library again"));
    }
    // The library may have been closed during the wait.
    if (!m_host.store()) {
        co_return;
    }
    m_writesHeldForKey = false;
    if (m_settings.syncKind() == SyncProviderKind::cloud) {
        m_host.loadSyncState();
        m_host.restartSyncTimer();
        m_host.requestSync();
    }
}

// MARK: - Storage usage

void CloudController::applySharedUsage()
{
    const std::shared_ptr<CloudStorageUsage>& shared = CloudStorageUsage::shared();
    // With no number known, the usage shown before is left as it is.
    if (const auto used = shared->bytesUsed()) {
        setUsage(Usage{used->first, shared->bytesIncluded()});
    }
}

void CloudController::refreshUsage()
{
    if (!m_started || m_passive || m_suspended || m_usageTask) {
        return;
    }
    const std::optional<QString> accountID = m_account.accountID();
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
    std::exception_ptr failure;
    auto fetching = WorkerCall::run([client] { return client->fetchUsage(); });
    try {
        answer = co_await fetching;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    // Lowered before the account check, as refreshUsage() would otherwise return at its own guard
    // and the new account would not be asked for.
    m_usageTask = false;
    if (m_account.accountID() != accountID) {
        // Asked for an account that has gone: ask again for the one here now.
        refreshUsage();
        co_return;
    }
    if (answer) {
        setUsage(Usage{answer->bytesUsed, answer->bytesIncluded});
        setUsageUnavailable(false);
        co_return;
    }
    log(QStringLiteral("cloud: storage usage not fetched (") + ErrorDescription::of(failure) +
        QStringLiteral("); asked again after the next sync"));
    // What the service's other answers said stands in for the usage.
    applySharedUsage();
    // Unavailable just when there is no number at all; an earlier or shared one stays on show.
    setUsageUnavailable(!m_usage.has_value());
}

// MARK: - Self-test hooks

QCoro::Task<> CloudController::useKeyStore(std::shared_ptr<CloudKeyStore> store)
{
    const QPointer<CloudController> self(this);
    // Replaced before the read, so work asked for from now on uses the new store, while tasks
    // already queued keep their share of the old one.
    m_keyStore = std::move(store);
    auto reading = WorkerCall::run([store = m_keyStore] { return store->record(); }, &m_keyThread);
    const std::optional<CloudKeyRecord> record = co_await reading;
    if (!self) {
        co_return;
    }
    // Before start() no account counts, so hasKey becomes false whatever the store holds.
    const std::optional<QString> accountID = m_started ? m_account.accountID() : std::nullopt;
    setHasKey(record && accountID && record->accountId == *accountID);
}

QCoro::Task<> CloudController::settle()
{
    const QPointer<CloudController> self(this);
    // Polls every 5 ms. An active input timer counts as work, since the evaluation it brings may
    // start new tasks, and self is tested first because the controller may go during a sleep.
    while (self &&
           (m_keyTask || m_usageTask || m_keyWrites > 0 || m_stateResetRunning || m_inputs.isActive())) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    }
}

void CloudController::resume()
{
    m_suspended = false;
    if (m_started) {
        // Syncs that finished while suspended are noted as seen, so they are not handled as new
        // ones.
        m_lastSyncSeen = m_settings.lastSyncAt();
    }
    // Called directly instead of through the timer; it checks for itself whether the controller
    // has started and is ready.
    evaluate();
}

// MARK: - Helpers

void CloudController::refreshAccountQuietly()
{
    if (!m_started) {
        return;
    }
    // Queued so that the refresh runs from the event loop and not inside the sync or key handling
    // that asked for it, whose state it could change halfway.
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<CloudController>(this)] {
            if (self) {
                self->m_account.refresh(true);
            }
        },
        Qt::QueuedConnection);
}

QDateTime CloudController::now() const
{
    // The injected clock is used once started; before that the system's time in UTC serves.
    return m_started ? m_clock->now() : QDateTime::currentDateTimeUtc();
}

bool CloudController::accountIsSignedIn(const QString& accountID) const
{
    return m_started && m_account.accountID() == accountID;
}

} // namespace jg
