/*
 * Runs the account session: sign-in by emailed code, periodic refresh, sign-out and the revoking
 * of device sessions. Service and storage work runs on worker threads and is awaited in
 * coroutines, which make sure that the controller still exists before they touch its members
 * again. m_isWorking keeps user-started calls apart, while m_sessionEpoch, raised when the session
 * changes, lets a late answer for an earlier one be dropped. Until start() has run, the host's
 * stores, the cache file and the launch options are not used.
 */
#include "JournalGlimm/Account/AccountController.h"

#include "JournalCore/Support/ExceptionType.h"
#include "JournalCore/Support/KnownSecrets.h"
#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Account/AccountText.h"
#include "JournalGlimm/Account/AccountTokenStore.h"
#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Foundation/WorkerCall.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalServices/Account/AccountCache.h"
#include "JournalServices/Account/AccountClient.h"
#include "JournalServices/Account/AccountFailure.h"
#include "JournalServices/Account/AccountInput.h"
#include "JournalServices/Account/AccountService.h"
#include "JournalServices/Account/DeviceIdentity.h"
#include "JournalServices/Account/DeviceIDStore.h"
#include "Platform/Host/ComputerName.h"

#include <cmath>
#include <exception>
#include <QAction>
#include <QCoroFuture>
#include <QToolBar>
#include <QWidget>
#include <utility>

#ifndef JG_APP_VERSION
#define JG_APP_VERSION ""
#endif

namespace jg {

namespace {

// Carries only whether a token exists, so the token itself does not leave the storage job that
// reads it.
struct SavedState {
    std::optional<AccountSnapshot> cached;
    bool hasToken = false;
};

} // namespace

// The in-memory stores stand in until start() swaps in the host's. Two clocks are kept apart:
// m_modelClock paces the refresh loop's sleeps, while m_now stamps snapshots and code requests.
AccountController::AccountController(Host host, LaunchOptions launchOptions,
                                     std::shared_ptr<ModelClock> clock, QObject* parent)
    : QObject(parent), m_deviceIDStore(std::make_shared<InMemoryDeviceIDStore>()), m_host(std::move(host)),
      m_launchOptions(std::move(launchOptions)), m_modelClock(std::move(clock)),
      m_tokenStore(std::make_shared<AccountTokenStore>(std::make_shared<InMemorySecretStore>())),
      m_now([] { return QDateTime::currentDateTimeUtc(); })
{
    // One storage thread keeps the keychain and the cache file in the order
    // the operations asked for them.
    m_storage.setMaxThreadCount(1);
}

AccountController::~AccountController()
{
    // Service calls under way are asked to stop first; the wait then lets storage jobs already
    // queued, such as a cache write, run to their end.
    m_calls.request_stop();
    m_storage.waitForDone();
}

// MARK: - Observed

void AccountController::setEmail(const QString& value)
{
    assign(m_email, value, &AccountController::emailChanged);
}

void AccountController::setCode(const QString& value)
{
    // The cleaned form is what is stored, so verify() checks and sends that and not the raw
    // typing.
    assign(m_code, AccountInput::sanitizedCode(value), &AccountController::codeChanged);
}

void AccountController::setRequestedTab(const std::optional<QString>& value)
{
    assign(m_requestedTab, value, &AccountController::requestedTabChanged);
}

void AccountController::setAutoVerify(bool value)
{
    assign(m_autoVerify, value, &AccountController::autoVerifyChanged);
}

void AccountController::setServiceOverride(std::shared_ptr<AccountService> service)
{
    // A null service ends the override, since service() then builds a real client again. Calls
    // under way keep the service they were started with.
    m_serviceOverride = std::move(service);
    emit serviceOverrideChanged();
}

// MARK: - Derived

std::optional<QString> AccountController::cacheURL() const
{
    // Without a path, before start() or with no library open, apply() writes nothing,
    // forgetSession() removes only the token, and loadFromDisk() finds no snapshot.
    const std::optional<QString> library = m_started ? m_host.openLibrary() : std::nullopt;
    if (!library) {
        return std::nullopt;
    }
    return AccountCache::url(*library);
}

std::shared_ptr<AccountService> AccountController::service() const
{
    if (m_serviceOverride) {
        return m_serviceOverride;
    }
    const std::optional<QString> server = m_started ? m_launchOptions.accountServer : std::nullopt;
    // A new client is made for each call. Callers build it in the lambda's capture, on their own
    // thread, so the worker holds its own share and reads no member of the controller.
    return std::make_shared<AccountClient>(AccountClient::baseURL(server), ProviderSession::shared(),
                                           serviceTimeout);
}

QString AccountController::appVersion()
{
    const QString version = QStringLiteral(JG_APP_VERSION);
    return version.isEmpty() ? QStringLiteral("dev") : version;
}

DeviceInfo AccountController::deviceInfo()
{
    // The id stays empty here because its hash has to be awaited; verify() fills it in before
    // sending.
    return DeviceInfo{ComputerName::current(), QString::fromLatin1(platform), appVersion(), std::nullopt};
}

std::optional<QString> AccountController::accountID() const
{
    if (const std::optional<AccountSnapshot> current = snapshot()) {
        return current->account.id;
    }
    return std::nullopt;
}

std::shared_ptr<DeviceIDStore>
AccountController::makeDeviceIDStore(const std::optional<QString>& openLibrary, bool noKeychain,
                                     const std::shared_ptr<DeviceIDStore>& keychain)
{
    std::shared_ptr<DeviceIDStore> file;
    if (openLibrary) {
        file = std::make_shared<FileDeviceIDStore>(DeviceIdentity::url(*openLibrary));
    }
    // With noKeychain set, or no keychain given, an open library yields the file store alone. With
    // no library either, the id lives in memory and is lost with the store.
    if (noKeychain || !keychain) {
        return file ? file : std::make_shared<InMemoryDeviceIDStore>();
    }
    QList<std::shared_ptr<DeviceIDStore>> stores{keychain};
    if (file) {
        stores.append(file);
    }
    return std::make_shared<FallbackDeviceIDStore>(stores);
}

void AccountController::startDeviceIDHash()
{
    // Dropping the cached hash and raising the generation belong together: a deviceIDHash() still
    // waiting on the former store then finds its number outdated and does not put the old hash
    // back.
    m_cachedDeviceIDHash.reset();
    ++m_deviceIDGeneration;
    // Not on the storage thread: a first save of the id may wait on the
    // keyring's prompt, and the token and cache reads must not queue behind it.
    m_deviceIDHashing =
        QtConcurrent::run([store = m_deviceIDStore] { return DeviceIdentity::hashedID(*store); });
}

QCoro::Task<QString> AccountController::deviceIDHash()
{
    if (m_cachedDeviceIDHash) {
        // A copy: handed an lvalue, the task's promise moves from it, which
        // would empty the cache for every later caller.
        co_return QString(*m_cachedDeviceIDHash);
    }
    // A default-constructed future is invalid, so the first caller before start() sets the hashing
    // off. Later callers share that future instead of reading the store again.
    if (!m_deviceIDHashing.isValid()) {
        startDeviceIDHash();
    }
    const QPointer<AccountController> self(this);
    // If the store is replaced during the wait, say generation 1 becomes 2, this call still
    // returns the hash it waited for but leaves the cache alone.
    const quint64 generation = m_deviceIDGeneration;
    const QFuture<QString> hashing = m_deviceIDHashing;
    const QString hash = co_await hashing;
    // The store may have been replaced meanwhile: only its own hash is kept.
    if (self && generation == m_deviceIDGeneration) {
        m_cachedDeviceIDHash = hash;
    }
    co_return hash;
}

QCoro::Task<std::optional<QString>> AccountController::readToken()
{
    // Running on the one-thread storage pool puts the read behind token writes and removals queued
    // earlier. The store is captured by value, so replacing m_tokenStore meanwhile does not
    // disturb it.
    auto reading = WorkerCall::run(
        [tokens = m_tokenStore] { return tokens->secret(SecretKey::sessionToken); }, &m_storage);
    co_return co_await reading;
}

// The token for an operation about to start, given only while no
// user-started call runs, before the read and after it. Nothing also when the
// controller went away meanwhile: the caller then returns without touching it.
QCoro::Task<std::optional<QString>> AccountController::tokenWhileIdle()
{
    if (m_isWorking) {
        co_return std::nullopt;
    }
    const QPointer<AccountController> self(this);
    std::optional<QString> token = co_await readToken();
    if (!self || m_isWorking) {
        co_return std::nullopt;
    }
    co_return token;
}

// MARK: - Start

void AccountController::start()
{
    if (m_started) {
        return;
    }
    // Raised before the work below because cacheURL() and service() look at it: loadFromDisk()
    // would otherwise get no cache path. The token store must also be in place by then, as the
    // load captures it.
    m_started = true;
    m_tokenStore = std::make_shared<AccountTokenStore>(m_host.secrets());
    m_deviceIDStore =
        makeDeviceIDStore(m_host.openLibrary(), m_launchOptions.noKeychain, m_host.deviceIDKeychain());
    startDeviceIDHash();
    loadFromDisk();
    if (m_launchOptions.selfTestAccount) {
        // The account self-test drives every refresh itself.
        return;
    }
    runRefreshLoop(m_refreshLoop.restart());
}

// Sleeps once before the first check and again after each one, and ends when a sleep reports that
// it was cut short. The clock is held in a local because the controller may be destroyed during
// refreshIfDue(), and the sleep that follows must not reach into it.
QCoro::Task<> AccountController::runRefreshLoop(std::stop_token stop)
{
    const QPointer<AccountController> self(this);
    const std::shared_ptr<ModelClock> clock = m_modelClock;
    if (!co_await clock->sleep(firstRefreshCheck, stop)) {
        co_return;
    }
    while (self && !stop.stop_requested()) {
        co_await refreshIfDue();
        if (!co_await clock->sleep(refreshCheckPeriod, stop)) {
            co_return;
        }
    }
}

QCoro::Task<> AccountController::loadFromDisk()
{
    const QPointer<AccountController> self(this);
    // Taken before the read starts, so that a session change during it shows up as a different
    // number afterwards.
    const quint64 epoch = m_sessionEpoch;
    auto reading = WorkerCall::run(
        [url = cacheURL(), tokens = m_tokenStore] {
            return SavedState{url ? AccountCache::load(*url) : std::nullopt,
                              tokens->secret(SecretKey::sessionToken).has_value()};
        },
        &m_storage);
    const SavedState saved = co_await reading;
    if (!self) {
        co_return;
    }
    // A sign-in or sign-out while the files were read decides the state.
    if (epoch == m_sessionEpoch) {
        if (saved.cached) {
            setEmail(saved.cached->account.email);
        }
        // Signed in needs both parts. A snapshot without a token only fills in the email field,
        // and a token without a snapshot leaves the state signed out until a refresh brings the
        // details. A code request made during the read is not overwritten by signed out.
        if (saved.cached && saved.hasToken) {
            setState(AccountState::signedIn(*saved.cached));
        } else if (m_state.kind() != AccountState::Kind::codeSent) {
            setState(AccountState::signedOut());
        }
    }
    // Set even when the values read were dropped: it tells that the reading is over, not that a
    // session was found.
    assign(m_restored, true, &AccountController::isRestoredChanged);
}

// MARK: - Refresh

QCoro::Task<> AccountController::refreshIfDue()
{
    // Used only to learn whether a refresh makes sense now; refresh() reads the token again for
    // itself.
    const std::optional<QString> token = co_await tokenWhileIdle();
    if (!token) {
        co_return;
    }
    // The first check goes to the service however fresh the cached snapshot is, unless an earlier
    // refresh or sign-in has already recorded an attempt.
    if (!m_lastAttemptAt) {
        co_await refresh(true);
        co_return;
    }
    if (const std::optional<AccountSnapshot> current = m_state.snapshot()) {
        // Age in seconds. It is negative when the clock was set back after the fetch; with a clock
        // moved back an hour, the snapshot would otherwise pass as fresh for an hour too long.
        const double age = double(current->fetchedAt.msecsTo(m_now())) / 1000;
        if (age >= snapshotMaxAge || age < 0) {
            co_await refresh(true);
        }
        co_return;
    }
    // A token is there but no snapshot, as when the cache file was missing and the last attempt
    // failed: each check tries again.
    co_await refresh(true);
}

QCoro::Task<> AccountController::refresh(bool quiet)
{
    const std::optional<QString> token = co_await tokenWhileIdle();
    if (!token) {
        co_return;
    }
    const QPointer<AccountController> self(this);
    // Only a loud refresh holds isWorking, so only it may lower it again: a
    // quiet one lowering it would let a second sign-out start beside a first.
    if (!quiet) {
        setIsWorking(true);
        setError(std::nullopt);
    }
    m_lastAttemptAt = m_now();
    // Read before the waits for the device hash and the service, so a sign-in, sign-out or
    // revocation during either makes the answer stale and it is ignored.
    const quint64 epoch = m_sessionEpoch;
    const QString deviceID = co_await deviceIDHash();
    if (!self) {
        co_return;
    }
    std::optional<AccountDetails> details;
    std::exception_ptr failure;
    auto fetching =
        WorkerCall::run([service = service(), token = *token, deviceID, stop = m_calls.get_token()] {
            return service->account(token, deviceID, stop);
        });
    try {
        details = co_await fetching;
    } catch (...) {
        // Kept for later because C++ does not allow co_await inside a catch handler, and an
        // expired session has to await forgetSession().
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (epoch == m_sessionEpoch) {
        if (details) {
            apply(AccountSnapshot::fromDetails(*details, m_now()));
            setRefreshNote(std::nullopt);
        } else {
            // An expired session is removed and the user signed out, even by a quiet refresh. A
            // cancelled call says nothing. Other failures keep the session and its last snapshot,
            // and go to the note or to the error depending on who asked.
            const AccountFailure kind = AccountFailures::classify(failure, AccountCall::account);
            if (kind == AccountFailure::sessionExpired) {
                co_await forgetSession();
                if (!self) {
                    co_return;
                }
                showSignedOut(AccountText::message(AccountFailure::sessionExpired));
            } else if (kind != AccountFailure::cancelled) {
                if (quiet) {
                    setRefreshNote(AccountText::message(kind));
                } else {
                    setError(AccountText::message(kind));
                }
            }
        }
    }
    // Outside the epoch test, because a loud refresh raised the flag itself and must lower it even
    // when its answer was dropped.
    if (!quiet) {
        setIsWorking(false);
    }
}

// MARK: - Sign-in

QCoro::Task<> AccountController::requestCode()
{
    if (m_isWorking) {
        co_return;
    }
    const std::optional<QString> address = AccountInput::normalizedEmail(m_email);
    if (!address) {
        setError(L10n::string(QStringLiteral("Enter your email address.")));
        co_return;
    }
    // The field takes the normalized form, so the user sees the address that the code is sent to.
    setEmail(*address);
    setIsWorking(true);
    setError(std::nullopt);
    const QPointer<AccountController> self(this);
    std::exception_ptr failure;
    auto requesting = WorkerCall::run(
        [service = service(), address = *address, language = L10n::language(), stop = m_calls.get_token()] {
            service->requestCode(address, QString::fromLatin1(client), language, stop);
        });
    try {
        co_await requesting;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        setError(AccountText::message(AccountFailures::classify(failure, AccountCall::requestCode)));
    } else {
        setCode(QString());
        // The state keeps the address and the time of sending: verify() uses this address, so
        // later edits of the email field do not matter, and resendWait() counts from this time.
        setState(AccountState::codeSent(*address, m_now()));
    }
    setIsWorking(false);
}

int AccountController::resendWait(const QDateTime& date) const
{
    const std::optional<AccountState::CodeRequest> request = m_state.codeRequest();
    if (!request) {
        return 0;
    }
    const double elapsed = double(request->sentAt.msecsTo(date)) / 1000;
    // Rounded up, so that 0 is returned only once the whole interval has passed: with 12.3 s left
    // the result is 13, with 0.2 s left it is 1. Past the interval the difference is negative and
    // is held at 0.
    return std::max(0, int(std::ceil(resendInterval - elapsed)));
}

QCoro::Task<> AccountController::verify()
{
    if (m_isWorking) {
        co_return;
    }
    const std::optional<AccountState::CodeRequest> request = m_state.codeRequest();
    if (!request) {
        co_return;
    }
    if (!AccountInput::isCompleteCode(m_code)) {
        setError(L10n::string(QStringLiteral("Enter the six digits from the email.")));
        co_return;
    }
    setIsWorking(true);
    setError(std::nullopt);
    const QPointer<AccountController> self(this);
    // Copied because the code field can still be edited while the hash and the service are
    // awaited.
    const QString code = m_code;
    const QString deviceID = co_await deviceIDHash();
    if (!self) {
        co_return;
    }
    std::optional<AccountVerification> verification;
    std::exception_ptr failure;
    auto verifying = WorkerCall::run(
        [service = service(), email = request->email, code, deviceID, stop = m_calls.get_token()] {
            DeviceInfo device = deviceInfo();
            device.id = deviceID;
            return service->verify(email, code, device, stop);
        });
    try {
        verification = co_await verifying;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    // The token is stored before any state changes, so the controller does not show a session
    // whose token was refused by the store. A failure here takes the same path as a rejected code.
    if (verification) {
        // The token store keeps a refused token in memory: this never throws
        // for the session token, but a failure still must not sign in.
        auto storing = WorkerCall::run(
            [tokens = m_tokenStore, token = verification->token] {
                tokens->setSecret(token, SecretKey::sessionToken);
            },
            &m_storage);
        try {
            co_await storing;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!self) {
        co_return;
    }
    // The state stays at codeSent, so the user can type another code for the same request; only
    // the field is emptied.
    if (failure) {
        setIsWorking(false);
        setCode(QString());
        setError(AccountText::message(AccountFailures::classify(failure, AccountCall::verify)));
        co_return;
    }
    ++m_sessionEpoch;
    // The list of device sessions is empty at first, since the answer to the code is used only for
    // the account and the token.
    apply(AccountSnapshot{verification->account, {}, m_now()});
    setCode(QString());
    // Must come before the refresh below: tokenWhileIdle() gives nothing while the flag is up, and
    // the refresh would return at once.
    setIsWorking(false);
    m_lastAttemptAt = m_now();
    // Fills in the device sessions.
    co_await refresh(true);
}

void AccountController::useAnotherEmail()
{
    if (m_isWorking) {
        return;
    }
    // The email field keeps its text for correction; the code request is dropped with the state.
    setCode(QString());
    setError(std::nullopt);
    setState(AccountState::signedOut());
}

// MARK: - Sign-out and devices

QCoro::Task<> AccountController::signOut()
{
    if (m_isWorking) {
        co_return;
    }
    setIsWorking(true);
    // Answers of calls under way belong to the session that is ending.
    ++m_sessionEpoch;
    const QPointer<AccountController> self(this);
    // readToken() is called directly, since this method has just raised m_isWorking and
    // tokenWhileIdle() would refuse it.
    const std::optional<QString> token = co_await readToken();
    if (!self) {
        co_return;
    }
    // The service needs the token to end the session, so this precedes forgetSession(). Without a
    // token only the local removal is left to do.
    if (token) {
        auto loggingOut = WorkerCall::run([service = service(), token = *token, stop = m_calls.get_token()] {
            service->logout(token, stop);
        });
        try {
            co_await loggingOut;
        } catch (...) {
            // Signing out always completes on this computer, also offline.
        }
        if (!self) {
            co_return;
        }
    }
    co_await forgetSession();
    if (self) {
        setIsWorking(false);
        showSignedOut(std::nullopt);
    }
}

QCoro::Task<> AccountController::revoke(QString sessionID)
{
    const std::optional<QString> token = co_await tokenWhileIdle();
    if (!token) {
        co_return;
    }
    const QPointer<AccountController> self(this);
    // A copy of the snapshot as it stands before the call; on success the revoked entry is taken
    // out of it, without fetching the list again.
    std::optional<AccountSnapshot> kept = m_state.snapshot();
    if (!kept) {
        co_return;
    }
    setIsWorking(true);
    setError(std::nullopt);
    // Outdates a quiet refresh already under way, whose answer could still list the session being
    // revoked and would bring it back.
    const quint64 epoch = ++m_sessionEpoch;
    std::exception_ptr failure;
    auto revoking =
        WorkerCall::run([service = service(), sessionID, token = *token, stop = m_calls.get_token()] {
            service->revokeSession(sessionID, token, stop);
        });
    try {
        co_await revoking;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    // Another session change has overtaken this call, so its result must not be applied; only the
    // flag it raised is lowered.
    if (epoch != m_sessionEpoch) {
        setIsWorking(false);
        co_return;
    }
    // "other" is a mere filler when nothing failed: the test below looks at the missing failure
    // first.
    const AccountFailure kind =
        failure ? AccountFailures::classify(failure, AccountCall::revokeSession) : AccountFailure::other;
    if (!failure || kind == AccountFailure::notFound) {
        // A session the service no longer knows is as good as revoked.
        kept->sessions.removeIf([&](const AccountSession& session) { return session.id == sessionID; });
        // The snapshot keeps its fetchedAt, so revoking does not put off the next periodic
        // refresh.
        apply(*kept);
    } else if (kind == AccountFailure::sessionExpired) {
        co_await forgetSession();
        if (!self) {
            co_return;
        }
        showSignedOut(AccountText::message(AccountFailure::sessionExpired));
    } else {
        setError(AccountText::message(kind));
    }
    setIsWorking(false);
}

// MARK: - Session state

void AccountController::apply(const AccountSnapshot& snapshot)
{
    setState(AccountState::signedIn(snapshot));
    setEmail(snapshot.account.email);
    if (const std::optional<QString> url = cacheURL()) {
        // Fire and forget on the storage thread, which writes in order.
        m_storage.start([snapshot, url = *url] {
            // An exception leaving a job of the thread pool would end the program, so it stops
            // here. The state is already set by then, and a failed write costs only the cached
            // copy.
            try {
                AccountCache::save(snapshot, url);
            } catch (...) {
                log(QStringLiteral("account: the cache could not be written (") +
                    ExceptionType::currentName() + QLatin1Char(')'));
            }
        });
    }
}

// Removes the stored token and the cached snapshot but leaves the visible state alone; callers go
// on to showSignedOut(). Both removals share one job on the storage thread, behind any cache write
// that apply() queued earlier. On another thread such a write could land after the removal and
// restore the file.
QCoro::Task<> AccountController::forgetSession()
{
    const QPointer<AccountController> self(this);
    auto forgetting = WorkerCall::run(
        [tokens = m_tokenStore, url = cacheURL()] {
            // The token store hides a token it cannot delete: the removal never throws.
            tokens->setSecret(std::nullopt, SecretKey::sessionToken);
            if (url) {
                AccountCache::remove(*url);
            }
        },
        &m_storage);
    co_await forgetting;
    if (!self) {
        co_return;
    }
    // Raised after the token is gone, so a refresh that read it meanwhile is
    // dropped when it answers.
    ++m_sessionEpoch;
}

void AccountController::showSignedOut(const std::optional<QString>& message)
{
    // The email field is left as it is, ready for the next sign-in. A message of nullopt clears an
    // earlier error.
    setCode(QString());
    setRefreshNote(std::nullopt);
    setState(AccountState::signedOut());
    setError(message);
}

// MARK: - Settings and stores

void AccountController::openSettings()
{
    // Requested before the window is opened, so the tab is already known when it appears. Before
    // start() only the request is recorded.
    setRequestedTab(QStringLiteral("account"));
    if (m_started) {
        m_host.openSettingsWindow();
    }
}

bool AccountController::selectAccountTab()
{
    // Tabs are found by their translated title, so the same text serves for choosing the tab and
    // for comparing it with the checked action below.
    const QString account = L10n::string(QStringLiteral("Account"));
    if (!AppModel::selectSettingsTab(account)) {
        return false;
    }
    const QWidget* window = AppModel::settingsWindowForTest();
    if (window == nullptr) {
        return false;
    }
    // Triggering a tab can be refused by the window; only the checked tab
    // action tells what it shows now.
    for (const QToolBar* toolbar : window->findChildren<QToolBar*>()) {
        for (const QAction* action : toolbar->actions()) {
            if (action->isCheckable() && action->isChecked() && action->text() == account) {
                return true;
            }
        }
    }
    return false;
}

void AccountController::useTokenStore(std::shared_ptr<AccountTokenStore> store)
{
    // Jobs already queued finish with the store they captured. start() installs the host's store,
    // so a replacement has to come after it to last.
    m_tokenStore = std::move(store);
}

void AccountController::useDeviceIDStore(std::shared_ptr<DeviceIDStore> store)
{
    m_deviceIDStore = std::move(store);
    // The hash of the former store no longer applies, so it is computed anew at once; calls that
    // start from here on wait for the new one.
    startDeviceIDHash();
}

} // namespace jg
