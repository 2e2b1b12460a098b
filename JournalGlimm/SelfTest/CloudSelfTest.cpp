/*
 * Plays a user with cloud sync against a fake server on the loopback address, and checks what that
 * server stores, what a second library gets back and what the application shows. CloudRun carries
 * the scenario: run() saves the settings and stores it will replace, startFakes() swaps in the
 * fakes, a fixed list of steps follows, and finish() puts the saved values back. Later steps lean
 * on earlier ones through the shared worker, the signed-in account and the entry list taken after
 * the first sync, so their order matters. Everything runs as coroutines, so the model can go away
 * or the run can be stopped during a wait; gone() tells the steps to leave early.
 */
#include "JournalGlimm/SelfTest/CloudSelfTest.h"

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/SecretStore.h"
#include "JournalCore/Sync/CloudCrypto.h"
#include "JournalCore/Sync/SyncEngine.h"
#include "JournalCore/Sync/SyncReport.h"
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Account/AccountTokenStore.h"
#include "JournalGlimm/Account/AIRouting.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/LaunchOptions.h"
#include "JournalGlimm/SelfTest/CloudFakeAccountService.h"
#include "JournalGlimm/SelfTest/CloudSelfTestLibrary.h"
#include "JournalGlimm/SelfTest/CloudSelfTestTools.h"
#include "JournalGlimm/SelfTest/FakeCloudWorker.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Settings/PreferencesStore.h"
#include "JournalGlimm/Sync/CloudController.h"
#include "JournalGlimm/Sync/CloudFormat.h"
#include "JournalGlimm/Sync/CloudKeyStore.h"
#include "JournalGlimm/Sync/SyncTarget.h"
#include "JournalServices/Account/AccountCache.h"
#include "JournalServices/Cloud/CloudStorageUsage.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QUuid>
#include <stop_token>

namespace jg {

namespace {

const QString cloudPrefix = QStringLiteral("self-test-cloud: ");
const QString accountID = QString::fromLatin1(CloudFakeAccountService::accountID);
// This has to match what the model builds as its target id after sign-in, here
// "cloud:acc_cloud_selftest"; signIn() compares the two.
const QString targetID = QStringLiteral("cloud:") + accountID;
const QString loopback = QStringLiteral("127.0.0.1");
// 20 × 1024 × 1024 × 1024 bytes. usage() expects the server to report exactly this allowance and
// the usage line to show it as "20 GB".
constexpr qint64 includedBytes = 21474836480;
constexpr double stateSwitchTimeout = 10;
// Also the limit for the upload after the key change, because that sends the whole library again,
// just as the first sync does.
constexpr double firstSyncTimeout = 120;
constexpr double requestedSyncTimeout = 90;

// Meant for catch blocks, which pass std::current_exception(), so that one helper can word
// whatever was thrown for a check's label.
QString errorText(const std::exception_ptr& error)
{
    return JournalError::userText(error);
}

// The entry id a stored object key names: its second-to-last segment.
QString entryIDOfKey(const QString& key)
{
    // For "entries/2024/abc/entry.json" the segments are entries, 2024, abc and entry.json, and
    // the second-to-last gives "abc". A key with fewer than two segments gives an empty string
    // instead of an out-of-range access.
    const QStringList segments = key.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return segments.size() < 2 ? QString() : segments.at(segments.size() - 2);
}

// Builds the key under which the sync is expected to store one of an entry's files. The checks
// look such keys up literally, so this layout has to follow the one the sync engine uses;
// entryIDOfKey() reads the same layout backwards.
QString objectKey(const Entry& entry, const QString& fileName)
{
    return QStringLiteral("entries/") + EntryID::yearFolder(entry.id) + QLatin1Char('/') + entry.id +
           QLatin1Char('/') + fileName;
}

// Searches the raw stored bytes, so text must be passed as UTF-8. An empty needle would be found
// in every body, which is why the callers only pass titles and snippets above a minimum length.
bool anyObjectContains(const QMap<QString, QByteArray>& stored, const QByteArray& needle)
{
    return std::any_of(stored.cbegin(), stored.cend(),
                       [&needle](const QByteArray& body) { return body.contains(needle); });
}

// The scenario's settings and stores as found at its start, put back by
// its finish.
struct SavedState {
    SyncProviderKind syncKind = SyncProviderKind::off;
    std::optional<QDateTime> lastSyncAt;
    std::optional<QString> lastSyncMessage;
    bool lastSyncFailed = false;
    AppearancePreference appearance = AppearancePreference::system;
    // Empty means the key was absent from the preferences. finish() then removes the key, rather
    // than leaving an empty list where there was nothing.
    std::optional<QVariant> autoOnAccounts;
    // The raw bytes of the account cache file, or empty if they could not be read. startFakes()
    // removes that file, so this copy is what finish() puts back.
    std::optional<QByteArray> accountCache;
    // Holding shared pointers keeps the user's own stores alive while the in-memory ones take
    // their place in the controllers.
    std::shared_ptr<AccountTokenStore> tokenStore;
    std::shared_ptr<CloudKeyStore> keyStore;
};

// One pass through the scenario. It holds plain references into the model, so code that resumes
// after a wait has to ask gone(), or m_alive during cleanup, before it touches them. The object
// lives in the frame of CloudSelfTest::run() and has to outlast the steps it awaits.
class CloudRun {
public:
    CloudRun(AppModel& model, std::function<void()> quit)
        : m_alive(&model), m_model(model), m_settings(model.settings()), m_account(model.account()),
          m_cloud(model.cloud()), m_clock(model.clock().shared_from_this()),
          m_run({cloudPrefix, m_clock, std::move(quit)}), m_stop(std::make_shared<std::stop_source>())
    {
    }

    // Covers the paths that leave without finish(), such as a model that disappeared in the middle
    // of a step. Without it the detached recording guard would keep running. Asking a second time
    // after finish() has no effect.
    ~CloudRun() { m_stop->request_stop(); }

    QCoro::Task<> run();

private:
    // True when the model was destroyed or the run was stopped. The two cases differ for cleanup:
    // a stopped run still restores the settings, a destroyed model has nothing left to restore
    // into, so run() and finish() test m_alive alone.
    bool gone() const { return !m_alive || m_run.isStopped(); }
    // Returns a copy of the server's state at this moment, so two copies can be compared later, as
    // keyChange() does with its counters. It needs m_worker, which exists from startFakes() until
    // finish().
    FakeCloudWorker::State workerState() const { return m_worker->state(); }
    QCoro::Task<bool> waitFor(double timeout, std::function<bool()> condition);
    QCoro::Task<bool> syncAndWait(QString label, double timeout);
    QCoro::Task<CloudSelfTestLibrary> connectLibrary(QString name);
    QCoro::Task<std::pair<bool, QString>> freshLibraryDecrypts(QString name, qsizetype expected);
    QCoro::Task<> shot(QString name);

    void saveState();
    QCoro::Task<bool> startFakes();
    QCoro::Task<> signIn();
    QCoro::Task<> firstSync();
    void checkFirstSync(bool finished);
    QCoro::Task<> secondLibrary();
    QCoro::Task<> deletePropagation();
    QCoro::Task<> usage();
    QCoro::Task<> storageFull();
    QCoro::Task<> keyChange();
    void checkNothingDeleted(const QList<Entry>& expected, const QList<CloudSelfTestTools::LiveEntry>& live);
    QCoro::Task<> syncOff();
    QCoro::Task<> signOut();
    QCoro::Task<> finish();

    // Turns null when the model is destroyed. The references below cannot show that, and using
    // them afterwards would be undefined behaviour.
    QPointer<AppModel> m_alive;
    AppModel& m_model;
    AppSettings& m_settings;
    AccountController& m_account;
    CloudController& m_cloud;
    // Must stay declared above m_run: members are initialised in declaration order, and m_run is
    // built from this clock.
    std::shared_ptr<ModelClock> m_clock;
    SelfTestRun m_run;
    // Ends the worker calls and the recording guard.
    std::shared_ptr<std::stop_source> m_stop;
    SavedState m_saved;
    // Where the account cache lives. Without a location the cache could not be saved and put back,
    // so run() gives up before replacing anything.
    std::optional<QString> m_cacheURL;
    // Empty when no private folder could be had. run() then stops early, and finish() skips the
    // recursive removal.
    QString m_scratch;
    std::shared_ptr<EntryStore> m_store;
    // Null before startFakes() and again after finish(), or when the server could not be started.
    std::unique_ptr<FakeCloudWorker> m_worker;
    std::shared_ptr<CloudFakeAccountService> m_service;
    // What the first sync judged, for the second library.
    QList<Entry> m_entries;
    // Up to three titles searched for in the stored objects. deletePropagation() leaves entries
    // with these titles alone.
    QStringList m_knownTitles;
    std::optional<CloudSelfTestLibrary> m_second;
    // Taken right after the code was accepted; firstSync() measures the user's waiting time from
    // here.
    ModelClock::Instant m_signedInAt{};
};

// Polls the condition until it holds or the time is up. The result is also false when the model
// went away or the run was stopped meanwhile, so a caller that gets true may go on using the
// model. The condition is taken by value because the coroutine outlives the call expression that
// created it.
QCoro::Task<bool> CloudRun::waitFor(double timeout, std::function<bool()> condition)
{
    auto waiting = m_run.waitUntil(std::move(condition), CloudSelfTestTools::pollInterval, timeout);
    const bool held = co_await waiting;
    co_return held && !gone();
}

QCoro::Task<bool> CloudRun::syncAndWait(QString label, double timeout)
{
    auto waiting = CloudSelfTestTools::syncAndWait(m_run, m_clock, CloudSelfTestTools::syncProbe(m_model),
                                                   label, timeout);
    co_return co_await waiting;
}

// Opens a separate library in its own subfolder of the scratch folder, using the same server
// address and token as the application. It acts as the user's second device; the stop token lets
// the end of the run cut its server calls short.
QCoro::Task<CloudSelfTestLibrary> CloudRun::connectLibrary(QString name)
{
    auto connecting = CloudSelfTestLibrary::connect(QDir(m_scratch).filePath(name), m_model.cloudServerURL(),
                                                    m_worker->token(), m_stop->get_token());
    co_return co_await connecting;
}

// Syncs a new library once and counts what arrived. As it starts without entries, each one it ends
// up with had to be downloaded and decrypted with the key the server hands out now. The count
// includes deleted entries, so the expected number must be taken with listAll(true) as well.
// Exceptions from connecting or syncing pass to the caller.
QCoro::Task<std::pair<bool, QString>> CloudRun::freshLibraryDecrypts(QString name, qsizetype expected)
{
    auto connecting = connectLibrary(name);
    const CloudSelfTestLibrary library = co_await connecting;
    auto syncing = library.sync(m_stop->get_token());
    const SyncReport report = co_await syncing;
    const qsizetype count = library.store->listAll(true).size();
    const bool ok = report.errors.isEmpty() && count == expected;
    co_return std::pair{ok, QStringLiteral("%1 of %2 from %3 v%4, errors %5")
                                .arg(count)
                                .arg(expected)
                                .arg(library.key.keyID)
                                .arg(library.key.keyVersion)
                                .arg(report.errors.size())};
}

// The Sync settings in both appearances, held for the screenshots.
QCoro::Task<> CloudRun::shot(QString name)
{
    // Screenshots are wanted only when the run has a hold time; otherwise the settings window is
    // not even opened.
    if (m_run.hold() <= 0 || gone()) {
        co_return;
    }
    m_model.raiseSettingsOpenRequest();
    // The settings window needs a moment before its tab can be selected, so this tries up to 25
    // times, 0.12 apart, about 3 seconds in all. If the tab never turns up, the shots are still
    // announced.
    for (int attempt = 0; attempt < 25; ++attempt) {
        co_await m_run.pause(0.12);
        if (gone() || AppModel::selectSettingsTab(L10n::string(QStringLiteral("Sync")))) {
            break;
        }
    }
    const std::pair<AppearancePreference, QString> looks[] = {
        {AppearancePreference::light, QStringLiteral("light")},
        {AppearancePreference::dark, QStringLiteral("dark")},
    };
    for (const auto& [appearance, word] : looks) {
        if (gone()) {
            co_return;
        }
        m_settings.setAppearance(appearance);
        // Lets the window redraw in the new appearance before the line that announces the shot is
        // printed; the pause after that line keeps the picture still while it is taken.
        co_await m_run.pause(1.2);
        m_run.say(QStringLiteral("shot ") + name + QLatin1Char('-') + word);
        co_await m_run.pause(m_run.hold());
    }
    if (!gone()) {
        m_settings.setAppearance(m_saved.appearance);
    }
}

// Has to run before startFakes(), which overwrites most of these values. Anything the scenario
// starts to change later needs a line here and its counterpart in finish().
void CloudRun::saveState()
{
    m_saved.syncKind = m_settings.syncKind();
    m_saved.lastSyncAt = m_settings.lastSyncAt();
    m_saved.lastSyncMessage = m_settings.lastSyncMessage();
    m_saved.lastSyncFailed = m_settings.lastSyncFailed();
    m_saved.appearance = m_settings.appearance();
    m_saved.autoOnAccounts = m_settings.defaults()->value(CloudController::autoOnAccountsKey);
    m_cacheURL = m_account.cacheURL();
    m_saved.accountCache = m_cacheURL ? readBytes(*m_cacheURL) : std::nullopt;
    m_saved.tokenStore = m_account.tokenStore();
    m_saved.keyStore = m_cloud.keyStore();
}

QCoro::Task<> CloudRun::run()
{
    saveState();
    // A private folder of the user's own, never the shared temporary one:
    // it holds the fake cloud's objects and the scenario's libraries.
    try {
        // The random suffix gives each run its own folder, so leftovers of an interrupted run
        // cannot mix with the new one.
        m_scratch = QDir(PrivateScratch::folder())
                        .filePath(QStringLiteral("gl-cloud-selftest-") +
                                  QUuid::createUuid().toString(QUuid::WithoutBraces));
    } catch (...) {
        m_scratch.clear();
    }
    if (!m_model.entries().isEmpty()) {
        m_model.setSelectedID(m_model.entries().first().id);
    }
    // Fire and forget: it ends when the stop source is asked to stop.
    CloudSelfTestTools::guardAgainstRecording(CloudSelfTestTools::recordingHost(m_model), m_clock,
                                              m_stop->get_token());
    co_await m_run.pause(1.5);
    // No setting or store has been replaced yet, so there is nothing for finish() to put back.
    if (gone()) {
        co_return;
    }
    m_store = m_model.store();
    if (!m_store || !m_cacheURL || m_scratch.isEmpty()) {
        m_run.check(false, QStringLiteral("library open"));
        co_await finish();
        co_return;
    }
    auto starting = startFakes();
    if (!co_await starting) {
        // startFakes() can fail halfway, with some overrides already set, so the cleanup runs here
        // too. It copes with a missing worker. Only a destroyed model rules it out.
        if (m_alive) {
            co_await finish();
        }
        co_return;
    }
    // The order carries meaning. The second library compares with the entries collected by the
    // first sync, the deletion needs the second library, the usage figures need the settled state
    // the deletion leaves behind, and the key change wipes the cloud, so it follows the checks on
    // the earlier contents.
    const QList<QCoro::Task<> (CloudRun::*)()> steps{
        &CloudRun::signIn,  &CloudRun::firstSync,   &CloudRun::secondLibrary, &CloudRun::deletePropagation,
        &CloudRun::usage,   &CloudRun::storageFull, &CloudRun::keyChange,     &CloudRun::syncOff,
        &CloudRun::signOut,
    };
    for (const auto step : steps) {
        co_await (this->*step)();
        if (gone()) {
            break;
        }
    }
    // Also when another scenario ended the run first: the settings and
    // stores go back even then.
    if (m_alive) {
        co_await finish();
    }
}

// Swaps the server, the account service and both secret stores for fakes, then resets account and
// sync state so that the run starts like a first sign-in. Returns false when the server cannot
// listen or when the run ended during a wait; in both cases the caller has to clean up.
QCoro::Task<bool> CloudRun::startFakes()
{
    const quint16 requested = CloudSelfTest::requestedPort(m_model.launchOptions().cloudServer);
    quint16 port = 0;
    try {
        QDir().mkpath(m_scratch);
        // Read, write and enter for the owner alone, set before the worker and the libraries put
        // anything into the folder.
        QFile::setPermissions(m_scratch,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_worker = std::make_unique<FakeCloudWorker>(QDir(m_scratch).filePath(QStringLiteral("worker")));
        // The requested port may be 0, so the addresses below use the port that start() returns.
        port = m_worker->start(requested);
    } catch (...) {
        m_run.check(false, QStringLiteral("fake Worker listens (") + errorText(std::current_exception()) +
                               QLatin1Char(')'));
        m_worker.reset();
        co_return false;
    }
    QUrl base;
    base.setScheme(QStringLiteral("http"));
    base.setHost(loopback);
    base.setPort(port);
    base.setPath(QString::fromLatin1(FakeCloudWorker::basePath));
    m_cloud.setServerOverride(base);
    QUrl proxy = base;
    proxy.setPath(QStringLiteral("/no-ai-here"));
    // Requests that go through the AI proxy base now stay on the loopback address as well, instead
    // of leaving the computer during the test.
    AIRouting::setProxyBaseOverride(proxy);
    m_run.say(QStringLiteral("fake Worker on %1:%2, pages of %3")
                  .arg(loopback)
                  .arg(port)
                  .arg(FakeCloudWorker::Limits().pageSize));

    m_service = std::make_shared<CloudFakeAccountService>(m_worker->token());
    m_account.setServiceOverride(m_service);
    // signIn() enters the code and calls verify() itself, so the two steps stay separate and the
    // check after them knows when verification ended.
    m_account.setAutoVerify(false);
    // From here on no token and no journal key of the user is read or written.
    m_account.useTokenStore(std::make_shared<AccountTokenStore>(std::make_shared<InMemorySecretStore>()));
    auto keys = m_cloud.useKeyStore(std::make_shared<CloudKeyStore>(std::make_shared<InMemorySecretStore>()));
    co_await keys;
    if (gone()) {
        co_return false;
    }
    // With the cache gone and the token store empty, the reload below finds no account. signIn()
    // depends on this, as its first check expects a signed-out application.
    AccountCache::remove(*m_cacheURL);
    co_await m_account.loadFromDisk();
    if (gone()) {
        co_return false;
    }
    // The automatic switch-on is decided once per account: forget it for
    // the fake one, so it happens again on every run.
    const std::shared_ptr<PreferencesStore>& defaults = m_settings.defaults();
    QStringList decided = defaults->stringList(CloudController::autoOnAccountsKey).value_or(QStringList());
    decided.removeAll(accountID);
    defaults->setStringList(CloudController::autoOnAccountsKey, decided);
    m_settings.setSyncKind(SyncProviderKind::off);
    // firstSync() takes any value here as the sign that a sync has ended, so a date left over from
    // the user's real sync would end its wait at once.
    m_settings.setLastSyncAt(std::nullopt);
    m_settings.setLastSyncMessage(std::nullopt);
    m_settings.setLastSyncFailed(false);
    // Comes after the overrides and the reset, so that whatever the controller does once resumed
    // meets the fake server and the in-memory stores.
    m_cloud.resume();
    co_await m_run.pause(0.4);
    co_return !gone();
}

// Signs in through the controller as the account screen would, then waits for two things nobody
// asks for explicitly: sync switching itself on and the journal key arriving. Both happen some
// time after verify() returns, hence the waits instead of immediate checks.
QCoro::Task<> CloudRun::signIn()
{
    m_run.check(!m_model.makeCloudProvider() && !m_model.cloudTargetID(),
                QStringLiteral("signed out: no cloud provider"));
    m_account.setEmail(m_service->accountRecord().email);
    co_await m_account.requestCode();
    if (gone()) {
        co_return;
    }
    m_account.setCode(QString::fromLatin1(CloudFakeAccountService::code));
    co_await m_account.verify();
    if (gone()) {
        co_return;
    }
    m_signedInAt = m_clock->continuousNow();
    m_run.check(m_account.isSignedIn() && m_model.cloudAccountID() == accountID,
                QStringLiteral("signed in with cloud storage"));

    auto switching =
        waitFor(stateSwitchTimeout, [this] { return m_settings.syncKind() == SyncProviderKind::cloud; });
    m_run.check(co_await switching, QStringLiteral("auto-on: sync switched Off → Journal Glimm Cloud"));
    if (gone()) {
        co_return;
    }
    auto keyed = waitFor(stateSwitchTimeout, [this] { return m_cloud.hasKey(); });
    const bool landed = co_await keyed;
    if (gone()) {
        co_return;
    }
    // Compares the stored key with the server's own state, field by field. The server keeps raw
    // bytes and the record holds Base64 text, so the bytes are encoded before comparing.
    const std::optional<CloudKeyRecord> record = m_cloud.keyStore()->record();
    const FakeCloudWorker::State server = workerState();
    m_run.check(landed && record && record->key == QString::fromLatin1(server.key.toBase64()) &&
                    record->keyId == m_worker->keyID() && record->keyVersion == server.keyNumber &&
                    record->accountId == accountID,
                QStringLiteral("the journal key landed in the key store (") +
                    (record ? record->description() : QStringLiteral("none")) + QLatin1Char(')'));
    const std::optional<QString> target = m_model.cloudTargetID();
    m_run.check(target == targetID, QStringLiteral("target id ") + target.value_or(QStringLiteral("nil")));
}

// Waits for the sync that sign-in sets off by itself; no sync is requested here. A date alone is
// not enough, since the model may still be busy, so isSyncing() has to be false as well.
QCoro::Task<> CloudRun::firstSync()
{
    auto syncing = waitFor(firstSyncTimeout,
                           [this] { return m_settings.lastSyncAt().has_value() && !m_model.isSyncing(); });
    const bool finished = co_await syncing;
    if (gone()) {
        co_return;
    }
    // The first sync starts once the key is here; from sign-in on it is what a user waits for.
    const double waited = std::chrono::duration<double>(m_clock->continuousNow() - m_signedInAt).count();
    m_run.say(QStringLiteral("first sync ended %1 s after sign-in").arg(waited, 0, 'f', 1));
    co_await m_run.pause(0.5);
    if (!gone()) {
        checkFirstSync(finished);
    }
}

// Judges the server's contents after the first sync: completeness first, then that nothing
// readable was stored. It has no waits, so the entry list and the snapshot are taken in one go.
// The entry list is kept for the second library and the deletion.
void CloudRun::checkFirstSync(bool finished)
{
    m_run.check(finished && !m_settings.lastSyncFailed(),
                QStringLiteral("first sync finished (") +
                    m_settings.lastSyncMessage().value_or(QStringLiteral("no message")) + QLatin1Char(')'));

    // The true includes deleted entries: they sync too, and their records have to be in the cloud
    // like those of live ones.
    m_entries = m_store->listAll(true);
    const QMap<QString, QByteArray> stored = m_worker->snapshot();
    QSet<QString> uploaded;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (it.key().endsWith(QStringLiteral("/entry.json"))) {
            uploaded.insert(entryIDOfKey(it.key()));
        }
    }
    // The empty case is tested separately because all_of holds for an empty list, and a library
    // without entries would otherwise pass as fully uploaded.
    const bool everyEntry = !m_entries.isEmpty() && std::all_of(m_entries.cbegin(), m_entries.cend(),
                                                                [&uploaded](const Entry& entry) {
                                                                    return uploaded.contains(entry.id);
                                                                });
    m_run.check(everyEntry, QStringLiteral("full sync uploaded every entry (%1 of %2)")
                                .arg(uploaded.size())
                                .arg(m_entries.size()));

    QStringList audioKeys;
    for (const Entry& entry : std::as_const(m_entries)) {
        // Only entries whose audio is found in this library are counted; a file that is absent
        // here could not have been uploaded from here.
        if (CloudSelfTestTools::audioPath(*m_store, entry)) {
            audioKeys.append(objectKey(entry, entry.audio->fileName));
        }
    }
    m_run.check(std::all_of(audioKeys.cbegin(), audioKeys.cend(),
                            [&stored](const QString& key) { return stored.contains(key); }),
                QStringLiteral("every audio file uploaded (%1)").arg(audioKeys.size()));

    const bool allSealed = std::all_of(stored.cbegin(), stored.cend(), [](const QByteArray& body) {
        // The length is given explicitly so that exactly the magic's bytes are compared, without
        // relying on a terminating zero.
        return body.startsWith(QByteArray(CloudCrypto::magic.data(), CloudCrypto::magic.size()));
    });
    m_run.check(allSealed,
                QStringLiteral("every stored object starts with GLE1 (%1 objects)").arg(stored.size()));
    m_run.check(workerState().rejected == 0, QStringLiteral("no plaintext PUT reached the Worker"));

    QStringList titles;
    for (const Entry& entry : std::as_const(m_entries)) {
        // Very short titles are left out because a few bytes can turn up in encrypted data by
        // chance. Duplicates are dropped so that three titles mean three different searches.
        if (!entry.deleted && entry.title.size() > 5 && !titles.contains(entry.title)) {
            titles.append(entry.title);
        }
    }
    // Sorting makes the choice depend on the titles alone and not on the order in which the store
    // lists its entries.
    std::sort(titles.begin(), titles.end());
    m_knownTitles = titles.mid(0, 3);
    const qsizetype found =
        std::count_if(m_knownTitles.cbegin(), m_knownTitles.cend(),
                      [&stored](const QString& title) { return anyObjectContains(stored, title.toUtf8()); });
    // Having three titles is part of the check: with none to search for, a count of 0 matches
    // would prove nothing.
    m_run.check(m_knownTitles.size() == 3 && found == 0,
                QStringLiteral("no stored object contains any of 3 known titles (%1 found)").arg(found));

    QStringList snippets;
    for (const Entry& entry : std::as_const(m_entries)) {
        // Takes the first 24 characters of up to three transcripts that are at least that long. A
        // short opening is enough to show readable text, and cheaper to search for in each object
        // than a whole transcript.
        if (snippets.size() < 3 && entry.transcript.raw.size() >= 24) {
            snippets.append(entry.transcript.raw.toString().left(24));
        }
    }
    m_run.check(std::none_of(snippets.cbegin(), snippets.cend(),
                             [&stored](const QString& snippet) {
                                 return anyObjectContains(stored, snippet.toUtf8());
                             }),
                QStringLiteral("no stored object contains transcript text"));
    m_run.note(QStringLiteral("uploaded"), QString::number(uploaded.size()));
    m_run.note(QStringLiteral("objects"), QString::number(stored.size()));
}

// Downloads the cloud into an empty second library and compares it with the entries of the first.
// The library stays open in m_second, because deletePropagation() syncs it again to see a change
// arrive. An exception clears m_second, and the later step then reports that it has none.
QCoro::Task<> CloudRun::secondLibrary()
{
    SyncReport report;
    try {
        auto connecting = connectLibrary(QStringLiteral("second-library"));
        m_second = co_await connecting;
        if (gone()) {
            co_return;
        }
        auto syncing = m_second->sync(m_stop->get_token());
        report = co_await syncing;
    } catch (...) {
        m_second.reset();
        if (!gone()) {
            m_run.check(false, QStringLiteral("second library sync (") + errorText(std::current_exception()) +
                                   QLatin1Char(')'));
        }
    }
    if (gone() || !m_second) {
        co_return;
    }
    const QList<Entry> secondEntries = m_second->store->listAll(true);
    // Indexed by id, since the two stores need not list their entries in the same order.
    std::map<QString, Entry> byID;
    for (const Entry& entry : secondEntries) {
        byID.emplace(entry.id, entry);
    }
    const qsizetype differing =
        std::count_if(m_entries.cbegin(), m_entries.cend(), [&byID](const Entry& entry) {
            const auto there = byID.find(entry.id);
            if (there == byID.end()) {
                return true;
            }
            // A deleted entry only has to be deleted on the other side too; its remaining fields
            // are not compared. A live entry must be equal in full, and one that is missing counts
            // as differing.
            return entry.deleted ? !there->second.deleted : !(there->second == entry);
        });
    m_run.check(report.errors.isEmpty() && secondEntries.size() == m_entries.size(),
                QStringLiteral("second library downloaded every entry (%1, errors %2)")
                    .arg(report.downloaded)
                    .arg(report.errors.size()));
    m_run.check(differing == 0,
                QStringLiteral("second library: entries equal after decrypting (%1 differ)").arg(differing));
    bool audioEqual = true;
    // Only the first ten entries, to limit how many audio files are read twice and compared byte
    // by byte.
    for (const Entry& entry : m_entries.mid(0, 10)) {
        const std::optional<QString> here = CloudSelfTestTools::audioPath(*m_store, entry);
        if (!here) {
            continue;
        }
        std::optional<QString> there;
        try {
            there = m_second->store->audioURL(entry);
        } catch (...) {
            // The first library has this audio, so a second library that cannot supply it is a
            // failure and not a reason to skip the entry.
            audioEqual = false;
            continue;
        }
        if (readBytes(*here) != readBytes(*there)) {
            audioEqual = false;
        }
    }
    m_run.check(audioEqual, QStringLiteral("second library: audio bytes equal"));
    const qint64 pages = workerState().pages;
    // The counter covers the listings of both libraries since the worker started. Two libraries
    // that needed one page each would reach 2, so a higher number is taken as the sign that a
    // listing went on to a further page.
    m_run.check(pages > 2, QStringLiteral("the listing followed the cursor (%1 pages in all)").arg(pages));
    m_run.note(QStringLiteral("downloaded"), QString::number(report.downloaded));
}

// Deletes one entry in the application's library, syncs it up and then syncs the second library
// down, which must end with the same entry marked as deleted. The order of the two syncs is the
// point: the second library can only learn of the deletion from the cloud.
QCoro::Task<> CloudRun::deletePropagation()
{
    const auto chosen = std::find_if(m_entries.cbegin(), m_entries.cend(), [this](const Entry& entry) {
        // Skips the entries with the known titles and those already deleted, whose deletion would
        // not be a change to pass on.
        return !entry.deleted && !m_knownTitles.contains(entry.title);
    });
    if (chosen == m_entries.cend() || !m_second) {
        m_run.check(false, QStringLiteral("an entry to delete and a second library"));
    } else {
        // The copy dates from before the deletion, so it still names the audio file whose object
        // key is looked up afterwards.
        const Entry doomed = *chosen;
        try {
            m_store->markDeleted(doomed.id, m_clock->now());
            m_model.reloadEntries();
            auto waiting = syncAndWait(QStringLiteral("delete"), requestedSyncTimeout);
            const bool synced = co_await waiting;
            if (gone()) {
                co_return;
            }
            auto syncing = m_second->sync(m_stop->get_token());
            const SyncReport report = co_await syncing;
            if (gone()) {
                co_return;
            }
            std::optional<Entry> arrived;
            try {
                // A failed load leaves arrived empty, and the check below then reports the entry
                // as not having reached the second library.
                arrived = m_second->store->load(doomed.id);
            } catch (...) {
            }
            m_run.check(synced && arrived && arrived->deleted && report.errors.isEmpty(),
                        QStringLiteral("a deleted entry reached the second library (%1)").arg(doomed.id));
            const bool audioGone =
                !doomed.audio || !m_worker->snapshot().contains(objectKey(doomed, doomed.audio->fileName));
            m_run.check(audioGone, QStringLiteral("the deleted entry's audio left the cloud"));
        } catch (...) {
            if (!gone()) {
                m_run.check(false, QStringLiteral("delete propagation (") +
                                       errorText(std::current_exception()) + QLatin1Char(')'));
            }
        }
    }
    if (gone()) {
        co_return;
    }
    // Asks for fresh figures and waits until the controller has no work left, so that usage() can
    // compare exact byte counts with the server.
    m_cloud.refreshUsage();
    co_await m_cloud.settle();
}

// Compares three sources of the same number: the server's own count, the figure the controller
// holds and the one recorded from a response header. Any upload between the refresh in
// deletePropagation() and this step would make them differ.
QCoro::Task<> CloudRun::usage()
{
    const qint64 workerBytes = m_worker->bytesUsed();
    const std::optional<CloudController::Usage> usage = m_cloud.usage();
    m_run.check(usage && usage->bytesUsed == workerBytes && usage->bytesIncluded == includedBytes,
                QStringLiteral("usage matches the Worker (%1 of %2)")
                    .arg(usage ? QString::number(usage->bytesUsed) : QStringLiteral("none"))
                    .arg(workerBytes));
    const QString line = usage ? CloudFormat::usedLine(*usage) : QString();
    const QString expected = L10n::format(QStringLiteral("%@ of %@ used"), CloudFormat::bytes(workerBytes),
                                          CloudFormat::bytes(includedBytes));
    // Both sides of the comparison use the same formatter, so a wrong unit would go unnoticed
    // there. The fixed ending "20 GB used" pins down the actual text.
    m_run.check(!line.isEmpty() && line == expected && line.endsWith(QStringLiteral("20 GB used")),
                QStringLiteral("usage line '") + line + QLatin1Char('\''));
    // 1288490189 divided by 1073741824 is 1.2, while dividing by 1000000000 would give about 1.3.
    // The probe thus shows that the formatter counts in powers of 1024. Both a decimal point and a
    // decimal comma are accepted, as that depends on the locale.
    const QString probe = CloudFormat::bytes(1288490189);
    m_run.check(probe == QStringLiteral("1.2 GB") || probe == QStringLiteral("1,2 GB"),
                QStringLiteral("1.2 GiB reads '") + probe + QLatin1Char('\''));
    const std::optional<std::pair<qint64, QDateTime>> recorded = CloudStorageUsage::shared()->bytesUsed();
    m_run.check(recorded && recorded->first == workerBytes,
                QStringLiteral("X-GL-Storage-Used recorded (%1)").arg(recorded ? recorded->first : -1));
    m_run.note(QStringLiteral("usage"), QLatin1Char('\'') + line + QLatin1Char('\''));
    const std::optional<CloudIssue> issue = m_cloud.issue();
    m_run.check(!issue, QStringLiteral("no cloud issue after a good sync (") +
                            (issue ? issue->code() : QStringLiteral("none")) + QLatin1Char(')'));
    co_await shot(QStringLiteral("cloud-sync"));
}

// Makes the server refuse uploads for lack of space, checks the message the user sees, then lifts
// the limit and expects the message to go away with the next sync.
QCoro::Task<> CloudRun::storageFull()
{
    m_worker->withState([](FakeCloudWorker::State& state) { state.full = true; });
    try {
        // Gives the sync something new to upload; with nothing to send, the server would have no
        // upload to refuse.
        m_store->createText(QStringLiteral("A typed entry written while the cloud is full."), m_clock->now(),
                            false, EntryStore::defaultClient());
        m_model.reloadEntries();
    } catch (...) {
        m_run.check(false, QStringLiteral("typed entry for the 507 check"));
    }
    auto refused = syncAndWait(QStringLiteral("storage full"), requestedSyncTimeout);
    // The result is not used, because this sync is supposed to run into the refusal. What counts
    // is the issue the controller shows afterwards.
    co_await refused;
    co_await m_run.pause(0.3);
    if (gone()) {
        co_return;
    }
    const std::optional<CloudIssue> issue = m_cloud.issue();
    const QString shown = issue ? issue->text() : QStringLiteral("nothing");
    m_run.check(issue == CloudIssue::problem(CloudProblem::storageFull) &&
                    shown == L10n::string(QStringLiteral("Cloud storage is full")),
                QStringLiteral("507 shows '") + shown + QLatin1Char('\''));
    co_await shot(QStringLiteral("cloud-sync-full"));
    if (gone()) {
        co_return;
    }
    // The new entry is still waiting to be uploaded, so the next sync has to get through with the
    // very upload that was refused before.
    m_worker->withState([](FakeCloudWorker::State& state) { state.full = false; });
    auto accepted = syncAndWait(QStringLiteral("after storage full"), requestedSyncTimeout);
    co_await accepted;
    if (!gone()) {
        m_run.check(!m_cloud.issue(), QStringLiteral("the issue clears after a good sync"));
    }
}

// Replaces the key on the server while the application still holds the old one. The application
// has to notice the refusal, fetch the new key and upload the whole library again, without an
// error for the user and without taking the emptied cloud for a mass deletion.
QCoro::Task<> CloudRun::keyChange()
{
    m_worker->wipeAndReplaceKey();
    try {
        m_store->createText(QStringLiteral("Written just after the journal key changed."), m_clock->now(),
                            false, EntryStore::defaultClient());
    } catch (...) {
        m_run.check(false,
                    QStringLiteral("key_changed (") + errorText(std::current_exception()) + QLatin1Char(')'));
        co_return;
    }
    m_model.reloadEntries();
    // Taken after the new entry was written and before the sync is requested, so the entry counts
    // among those that must be uploaded and must survive.
    const QList<Entry> expected = m_store->listAll(true);
    const QList<CloudSelfTestTools::LiveEntry> live = CloudSelfTestTools::liveEntries(*m_store, expected);
    // The counters run on from the earlier steps, so only the difference to this copy says
    // something about the key change. If it holds 2 refusals and the later copy 3, one belongs to
    // this step.
    const FakeCloudWorker::State before = workerState();
    m_model.requestSync(false);
    auto uploading = waitFor(firstSyncTimeout, [this, count = expected.size()] {
        const std::optional<CloudKeyRecord> record = m_cloud.keyStore()->record();
        // The object keys are enough here: reading every stored body on each
        // poll would load the whole cloud on the GUI thread five times a second.
        const FakeCloudWorker::State server = workerState();
        // A pause between syncs does not mean the work is done: while the application holds an
        // older key version than the server, the wait goes on whatever has been stored so far.
        if (m_model.isSyncing() || !record || record->keyVersion != server.keyNumber) {
            return false;
        }
        const qsizetype records =
            std::count_if(server.meta.begin(), server.meta.end(), [](const auto& object) {
                return object.first.endsWith(QStringLiteral("/entry.json"));
            });
        // Counts one entry.json for each entry, deleted ones included. With 40 expected entries
        // the wait ends once 40 such objects are there, not when the first sync attempt returns.
        return records >= count;
    });
    const bool uploaded = co_await uploading;
    co_await m_run.pause(0.5);
    if (gone()) {
        co_return;
    }
    const FakeCloudWorker::State after = workerState();
    const qint64 refusals = after.keyChangedRefusals - before.keyChangedRefusals;
    m_run.check(refusals >= 1,
                QStringLiteral("key_changed: the Worker refused the old key version (%1)").arg(refusals));
    const std::optional<CloudKeyRecord> record = m_cloud.keyStore()->record();
    m_run.check(uploaded && record && record->key == QString::fromLatin1(after.key.toBase64()),
                QStringLiteral("key_changed: new key fetched and everything uploaded again (") +
                    (record ? record->keyId : QStringLiteral("none")) + QLatin1Char(')'));
    // Stays equal only if no object sealed with the previous key was recorded during the change.
    m_run.check(after.wrongKey == before.wrongKey,
                QStringLiteral("key_changed: nothing stored with the old key"));
    checkNothingDeleted(expected, live);

    const std::optional<QString> message = m_settings.lastSyncMessage();
    // Formats "Errors 1" in the current language and keeps the part before the first space, here
    // the 6 characters of "Errors", so the status message can be searched for the word whatever
    // the number is. A translation without a space is used whole.
    QString errorWord = L10n::format(QStringLiteral("Errors %d"), 1);
    errorWord = errorWord.left(errorWord.indexOf(QLatin1Char(' ')) < 0 ? errorWord.size()
                                                                       : errorWord.indexOf(QLatin1Char(' ')));
    m_run.check(!m_cloud.issue() && !m_settings.lastSyncFailed() &&
                    !(message && message->contains(errorWord)),
                QStringLiteral("key_changed: no error shown (") +
                    message.value_or(QStringLiteral("no message")) + QLatin1Char(')'));
    try {
        // A new folder matters here: the second library already has most entries, so its contents
        // would not show that the objects now in the cloud can be read with the new key.
        auto decrypting = freshLibraryDecrypts(QStringLiteral("fresh-library-2"), expected.size());
        const auto [ok, detail] = co_await decrypting;
        if (gone()) {
            co_return;
        }
        m_run.check(ok,
                    QStringLiteral("key_changed: a fresh library decrypts every entry with the new key (") +
                        detail + QLatin1Char(')'));
        m_run.note(QStringLiteral("keyChanged"), QString::number(refusals));
    } catch (...) {
        if (!gone()) {
            m_run.check(false, QStringLiteral("key_changed (") + errorText(std::current_exception()) +
                                   QLatin1Char(')'));
        }
    }
}

// A count alone passes an engine that took the wiped cloud for remote
// deletions and tombstoned the journal: every entry that was live must still
// be live, with its audio on disk.
void CloudRun::checkNothingDeleted(const QList<Entry>& expected,
                                   const QList<CloudSelfTestTools::LiveEntry>& live)
{
    const qsizetype count = m_store->listAll(true).size();
    // Gives the first entry of the earlier list that is no longer live, or nothing. Its name goes
    // into the label, so a failed check points to the entry to look at.
    const std::optional<QString> lost = CloudSelfTestTools::firstEntryNoLongerLive(*m_store, live);
    const QString label = QStringLiteral("key_changed: nothing deleted on this Mac");
    m_run.check(count == expected.size() && !lost,
                lost ? label + QStringLiteral(" (") + *lost + QLatin1Char(')') : label);
}

// Turns sync off as a user would, then refreshes the account. The refresh gives the automatic
// switch-on an occasion to act again, and the short pause gives it time; the user's choice has to
// win, because the switch-on was already decided for this account at sign-in.
QCoro::Task<> CloudRun::syncOff()
{
    m_settings.setSyncKind(SyncProviderKind::off);
    m_model.loadSyncState();
    m_model.restartSyncTimer();
    co_await m_account.refresh(false);
    if (gone()) {
        co_return;
    }
    co_await m_run.pause(0.6);
    if (!gone()) {
        m_run.check(m_settings.syncKind() == SyncProviderKind::off,
                    QStringLiteral("turned off: auto-on does not switch it back"));
    }
}

QCoro::Task<> CloudRun::signOut()
{
    // Sync was left off by the step before. With it on again, the missing provider checked below
    // cannot be put down to sync being switched off.
    m_settings.setSyncKind(SyncProviderKind::cloud);
    m_model.loadSyncState();
    m_model.restartSyncTimer();
    co_await m_account.signOut();
    if (gone()) {
        co_return;
    }
    co_await m_run.pause(0.6);
    if (gone()) {
        co_return;
    }
    // Looks in both places, since the store could have dropped its record while the controller
    // still held the key in memory.
    m_run.check(!m_account.isSignedIn() && !m_cloud.keyStore()->record() && !m_cloud.hasKey(),
                QStringLiteral("sign-out deleted the journal key"));
    m_run.check(!m_model.makeCloudProvider() && !m_model.cloudTargetID(),
                QStringLiteral("signed out: provider is nil"));
    m_run.note(QStringLiteral("requests"), QString::number(workerState().requests));
}

// Takes the fakes out and puts the saved state back. It checks m_alive after each wait and not
// gone(), because a run that was stopped from outside still has to return the user's settings and
// stores. It also works after a partial start, when there may be no worker or scratch folder.
QCoro::Task<> CloudRun::finish()
{
    // Put back in this order, whichever way the run got here.
    m_cloud.suspend();
    if (m_account.isSignedIn()) {
        co_await m_account.signOut();
        if (!m_alive) {
            co_return;
        }
    }
    co_await m_cloud.settle();
    if (!m_alive) {
        co_return;
    }
    // The server goes only after the controller has settled, so that requests still under way are
    // not cut off.
    if (m_worker) {
        m_worker->stop();
        m_worker.reset();
    }
    AIRouting::setProxyBaseOverride(std::nullopt);
    m_cloud.setServerOverride(std::nullopt);
    m_account.setServiceOverride(nullptr);
    m_account.setAutoVerify(true);
    m_account.useTokenStore(m_saved.tokenStore);
    auto keys = m_cloud.useKeyStore(m_saved.keyStore);
    co_await keys;
    if (!m_alive) {
        co_return;
    }
    // The cache file and the token store have to be back before the reload below, which makes the
    // account controller read the user's own account again.
    if (m_cacheURL) {
        AccountCache::putBack(m_saved.accountCache, *m_cacheURL);
    }
    co_await m_account.loadFromDisk();
    if (!m_alive) {
        co_return;
    }
    // Restored after the account reload, so that anything the sign-out or the reload changed in
    // these settings is overwritten with the saved values.
    m_settings.setSyncKind(m_saved.syncKind);
    m_settings.setLastSyncAt(m_saved.lastSyncAt);
    m_settings.setLastSyncMessage(m_saved.lastSyncMessage);
    m_settings.setLastSyncFailed(m_saved.lastSyncFailed);
    m_settings.setAppearance(m_saved.appearance);
    const std::shared_ptr<PreferencesStore>& defaults = m_settings.defaults();
    if (m_saved.autoOnAccounts) {
        defaults->setValue(CloudController::autoOnAccountsKey, *m_saved.autoOnAccounts);
    } else {
        defaults->remove(CloudController::autoOnAccountsKey);
    }
    // The second library's engine may still hold files in the folder.
    m_second.reset();
    if (!m_scratch.isEmpty()) {
        QDir(m_scratch).removeRecursively();
    }
    // The closing summary with the collected notes is printed only when no check failed.
    if (m_run.failures().isEmpty()) {
        m_run.say(QStringLiteral("ok ") + m_run.notes().join(QLatin1Char(' ')));
    }
    m_run.finish();
    // The recording guard ends with the run, on every path.
    m_stop->request_stop();
}

} // namespace

quint16 CloudSelfTest::requestedPort(const std::optional<QString>& cloudServer)
{
    if (!cloudServer) {
        return 0;
    }
    const QUrl url(cloudServer->trimmed(), QUrl::StrictMode);
    // QUrl gives -1 when the address names no port, which the range test below turns into 0.
    const int port = url.port();
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host() != loopback || port < 0 ||
        port > 65535) {
        return 0;
    }
    return quint16(port);
}

QCoro::Task<> CloudSelfTest::run(AppModel& model)
{
    // The harness's own quit.
    return run(model, {});
}

QCoro::Task<> CloudSelfTest::run(AppModel& model, std::function<void()> quit)
{
    // Lives in this coroutine's frame until the run has ended, so the steps may use its members
    // across their waits. Its destructor then stops whatever still listens to the stop token.
    CloudRun scenario(model, std::move(quit));
    auto running = scenario.run();
    co_await running;
}

} // namespace jg
