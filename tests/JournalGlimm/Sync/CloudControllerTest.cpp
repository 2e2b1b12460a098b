/*
 * Runs the cloud controller inside a real app model against local fakes of the account and cloud
 * services. A typical test launches, signs in and waits for sync runs to end, then reads the
 * outcome from the log, the requests the fake received and the objects it stores. Gates inside the
 * fake's script hold back an answer, so that a key check and a sync overlap in a known order. The
 * same library and keychain serve a second launch, which is how restarts are tested.
 */
#include "JournalGlimm/Sync/CloudController.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Sync/CloudCrypto.h"
#include "JournalCore/Sync/SyncState.h"
#include "JournalCore/Sync/WriteGatedSyncProvider.h"
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Account/AccountTokenStore.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Sync/CloudKeyRecord.h"
#include "JournalGlimm/Sync/CloudKeyStore.h"
#include "JournalGlimm/Sync/SyncTargetFactory.h"
#include "JournalServices/Cloud/CloudStorageUsage.h"
#include "JournalServices/Cloud/CloudSyncProvider.h"
#include "support/AwaitTask.h"
#include "support/EntryStoreFixtures.h"
#include "support/FakeAccountService.h"
#include "support/FakeCloudService.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"
#include "support/RequestGate.h"

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace jg {

namespace {

using test::FakeAccountService;
using test::FakeCloudService;
using test::LogRecorder;
using test::ModelFixture;
using test::processEventsUntil;

using test::RequestGate;

// 32 bytes, the length a journal key needs. A later test shows what a key of 31 does.
const QByteArray keyOne(32, '\x11');

// Owns the fakes, the library and the model. Tests that count runs call countSyncs after launch,
// because a new model starts without that connection.
class CloudControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The usage figure is shared by the whole process, so what an earlier test left would show
        // up here.
        CloudStorageUsage::shared()->reset();
        FakeCloudService::Account account;
        account.keyID = QStringLiteral("k1");
        account.keyVersion = 1;
        account.key = keyOne;
        cloud.setAccount(account);
        // The cloud accepts the tokens the account fake has given out, so signing in on one is
        // enough for both.
        cloud.setTokenCheck([this](const QString& token) { return accounts.knowsToken(token); });
    }

    void TearDown() override
    {
        // The scripts refer to this fixture and may hold a request, so they are dropped before the
        // model is wound down.
        cloud.setScript({});
        if (model) {
            // Lets the controller's running work end while the fakes are still there to answer it.
            AwaitTask::result(model->cloud().settle());
        }
        model.reset();
    }

    // A model on the fixture's library with the account and cloud fakes,
    // both controllers started and the saved account read.
    void launch(const QStringList& extra = {})
    {
        // A relaunch first finishes and destroys the old model, so that two of them do not work on
        // one library.
        if (model) {
            AwaitTask::result(model->cloud().settle());
            model.reset();
        }
        model = fixture.make(QStringList{QStringLiteral("--account-server"), accounts.baseURL().toString(),
                                         QStringLiteral("--cloud-server"), cloud.baseURL().toString()} +
                             extra);
        // Both controllers start after the library has loaded, as the cloud acts on what the model
        // holds.
        ASSERT_TRUE(ModelFixture::waitUntilLoaded(*model));
        model->account().start();
        model->cloud().start();
        ASSERT_TRUE(processEventsUntil([&] { return model->account().isRestored(); }));
    }

    // Goes through the whole exchange of address, code and check. It returns once the account is
    // signed in. What the cloud controller does about it may still be running, so callers wait for
    // that themselves.
    void signIn(const QString& email = QStringLiteral("ada@example.com"))
    {
        AccountController& account = model->account();
        account.setEmail(email);
        AwaitTask::result(account.requestCode());
        account.setCode(FakeAccountService::signInCode());
        AwaitTask::result(account.verify());
        ASSERT_TRUE(account.isSignedIn());
    }

    void signOut()
    {
        AwaitTask::result(model->account().signOut());
        ASSERT_FALSE(model->account().isSignedIn());
    }

    void addEntry(int hour)
    {
        EntryStoreFixtures::createOnMarch14(*model->store(), hour);
        // The entry is created in the store directly, so the model has to read the list again to
        // see it.
        model->reloadEntries();
    }

    // Waits until `count` sync runs have ended since the test began counting
    // and, unless a fetch is held on purpose, the controller has handled them.
    void waitForSyncs(int count, bool settle = true)
    {
        // The count is a total since syncsEnded was last 0, so a test that wants a second run asks
        // for 2. Checking isSyncing as well keeps a run that has just begun from slipping past.
        ASSERT_TRUE(processEventsUntil([&] { return syncsEnded >= count && !model->isSyncing(); },
                                       std::chrono::seconds(30)));
        // Settling waits for the controller's work, which cannot end while the test itself is
        // holding a fetch.
        if (settle) {
            AwaitTask::result(model->cloud().settle());
        }
    }

    // Counts the runs that end. The fake clock moves a second at each start,
    // so every run ends at a time of its own, as on a real clock.
    void countSyncs()
    {
        // The model is the context object too, so the connection ends with it and a relaunch has
        // to make a new one.
        QObject::connect(model.get(), &AppModel::isSyncingChanged, model.get(), [this] {
            if (model->isSyncing()) {
                // The signal comes at the start and at the end of a run, and isSyncing tells which
                // of the two it is.
                fixture.clock->advance(1);
            } else {
                ++syncsEnded;
            }
        });
    }

    // Counts requests by method and by the beginning of their target. The two lists from the fake
    // are matched by index.
    int requestsFor(const QByteArray& method, const QString& targetPrefix) const
    {
        int count = 0;
        const QList<FakeCloudService::Request> requests = cloud.requests();
        const QStringList targets = cloud.targets();
        for (qsizetype index = 0; index < requests.size(); ++index) {
            count +=
                requests.at(index).method == method && targets.at(index).startsWith(targetPrefix) ? 1 : 0;
        }
        return count;
    }
    // Listings of the whole journal, one per run; a write's look at its one
    // key before and after is not counted.
    int listings() const
    {
        // Entry keys continue with the year, so a look at one key begins with entries%2F2 while a
        // full listing does not. With three listings in total and two of them for a single key,
        // one run is counted.
        return requestsFor("GET", QStringLiteral("objects?")) -
               requestsFor("GET", QStringLiteral("objects?prefix=entries%2F2"));
    }
    int keyFetches() const { return requestsFor("GET", QStringLiteral("key")); }
    // Counts the attempts, so an upload the fake turned down is included.
    int uploads() const { return requestsFor("PUT", QStringLiteral("objects/")); }

    // The key version of every stored object; each one must open with `key`.
    QSet<quint32> storedKeyVersions(const QByteArray& key) const
    {
        QSet<quint32> versions;
        for (const QString& objectKey : cloud.keys()) {
            // An object that is gone by now becomes empty bytes, which fail the check of the first
            // four letters.
            const QByteArray stored = cloud.object(objectKey).value_or(QByteArray());
            EXPECT_TRUE(stored.startsWith("GLE1")) << objectKey.toStdString();
            // The object's own name is needed to open it, so a file stored under another name
            // would fail here as well.
            EXPECT_NO_THROW(CloudCrypto::open(stored, key, objectKey)) << objectKey.toStdString();
            versions.insert(CloudCrypto::header(stored).keyVersion);
        }
        // A set, so comparing it with a single version proves that no object of another version is
        // left.
        return versions;
    }

    QString accountID() const { return model->cloudAccountID().value_or(QString()); }
    QString stateFile() const { return fixture.library + QStringLiteral("/sync-state.json"); }

    // Signs in on a library with one entry and waits for the first sync.
    void signInAndSync()
    {
        launch();
        addEntry(8);
        // Connected before signing in, because the first sync starts from the sign-in without
        // being asked for.
        countSyncs();
        signIn();
        waitForSyncs(1);
    }

    // Relaunches on the same library, keychain and account, with the key
    // answer held until the test opens `keyAnswer`.
    void relaunchWithHeldKey()
    {
        // The gate blocks inside the fake's handling of the request while the test goes on running
        // events. The empty reply at the end tells the fake to answer as usual.
        cloud.setScript([this](const FakeCloudService::Request& request, int) {
            if (request.method == "GET" && request.path.endsWith("/key")) {
                keyAnswer.pass();
            }
            return std::optional<FakeCloudService::Reply>();
        });
        // The runs of the former model are forgotten, so the counts that follow belong to this
        // launch.
        syncsEnded = 0;
        launch();
        countSyncs();
        // Returns with the key request on its way and unanswered, the state its caller wants to
        // examine.
        ASSERT_TRUE(processEventsUntil([&] { return keyAnswer.arrived() == 1; }));
    }

    // Before the fakes, whose scripts wait on them.
    RequestGate keyAnswer;
    RequestGate listing;
    // Raised by the script while the test's own thread is busy running events, hence atomic.
    std::atomic<int> listingsSeen = 0;
    FakeAccountService accounts;
    FakeCloudService cloud;
    ModelFixture fixture;
    LogRecorder logs;
    std::unique_ptr<AppModel> model;
    int syncsEnded = 0;
};

TEST_F(CloudControllerTest, FirstSignInSwitchesTheCloudOnOnceAndSyncsOnlySealedFiles)
{
    signInAndSync();

    // The account is noted in the preferences, which is what stops the switch from happening a
    // second time.
    EXPECT_EQ(fixture.preferences->stringList(QString(CloudController::autoOnAccountsKey)),
              QStringList{accountID()});
    EXPECT_EQ(model->settings().syncKind(), SyncProviderKind::cloud);
    EXPECT_TRUE(logs.lines().contains(
        QStringLiteral("cloud: auto-on: sync switched from Off to Journal Glimm Cloud")));
    EXPECT_TRUE(logs.lines().contains(QStringLiteral("cloud: journal key stored (sign-in, k1 v1)")));
    // One listing and one ended run together show that the sign-in did not cause a second sync.
    EXPECT_EQ(listings(), 1);
    EXPECT_EQ(syncsEnded, 1);
    EXPECT_FALSE(cloud.keys().isEmpty());
    EXPECT_EQ(storedKeyVersions(keyOne), QSet<quint32>{1});
    EXPECT_TRUE(model->cloud().hasKey());
    EXPECT_TRUE(model->cloud().keyConfirmed());

    // Signing in again later switches nothing on, even with sync turned off.
    signOut();
    // Sync is turned off by hand between the two sign-ins. The note for this account has to
    // outweigh the off state.
    model->settings().setSyncKind(SyncProviderKind::off);
    signIn();
    AwaitTask::result(model->cloud().settle());
    EXPECT_EQ(model->settings().syncKind(), SyncProviderKind::off);
    // Still the line from the first sign-in and no new one.
    EXPECT_EQ(logs.linesStartingWith(QStringLiteral("cloud: auto-on")).size(), 1);
}

TEST_F(CloudControllerTest, FirstSignInWithTheFolderChosenKeepsTheFolder)
{
    launch();
    // The folder is chosen before signing in, so the controller finds sync already in use.
    model->settings().setSyncFolderPath(fixture.folder(QStringLiteral("target")));
    model->settings().setSyncKind(SyncProviderKind::folder);
    signIn();
    AwaitTask::result(model->cloud().settle());

    // The account is noted even though nothing was switched on, so the automatic switch is used up
    // for it.
    EXPECT_EQ(fixture.preferences->stringList(QString(CloudController::autoOnAccountsKey)),
              QStringList{accountID()});
    EXPECT_TRUE(logs.lines().contains(QStringLiteral("cloud: auto-on skipped (sync is folder)")));
    EXPECT_EQ(model->settings().syncKind(), SyncProviderKind::folder);
    // With the folder as target the cloud key is not needed and is not fetched.
    EXPECT_EQ(keyFetches(), 0);
}

TEST_F(CloudControllerTest, ALaunchWithAStoredKeyHoldsWritesUntilTheKeyCheckAnswers)
{
    signInAndSync();
    const int uploadsBefore = uploads();
    // Leaves an entry the cloud does not have yet, so there is something to hold back after the
    // relaunch.
    addEntry(9);

    relaunchWithHeldKey();
    // The key comes from the keychain that survived the relaunch, while the answer from the
    // service is still open.
    EXPECT_TRUE(model->cloud().hasKey());
    EXPECT_TRUE(model->cloud().isFetchingKey());

    // A run before the answer reads the cloud and writes nothing.
    model->requestSync(false);
    // Does not settle, because the key fetch is being held by this test.
    waitForSyncs(1, false);
    EXPECT_TRUE(model->cloud().isFetchingKey());
    EXPECT_TRUE(model->cloud().writesHeldForKey());
    EXPECT_EQ(uploads(), uploadsBefore);

    // The unchanged answer asks for the run that makes the held writes.
    keyAnswer.open();
    ASSERT_TRUE(logs.waitFor(QStringLiteral("cloud: journal key unchanged (key check, k1 v1)")));
    // The first run was the one that wrote nothing. The second is started by the controller once
    // the key is confirmed.
    waitForSyncs(2);
    EXPECT_GT(uploads(), uploadsBefore);
    EXPECT_FALSE(model->cloud().writesHeldForKey());
    EXPECT_EQ(storedKeyVersions(keyOne), QSet<quint32>{1});
}

TEST_F(CloudControllerTest, AKeyVersionChangedDuringASyncResetsTheStateAfterItAndUploadsAgain)
{
    signInAndSync();
    // Kept for later: the reset logs this number, and the upload that follows has to restore it.
    const qsizetype records = SyncState::read(stateFile())->entries.size();
    ASSERT_GT(records, 0);
    FakeCloudService::Account account = cloud.account();
    // The version changes and the key bytes do not. The version alone has to be enough to count as
    // a replaced key.
    account.keyVersion = 2;
    cloud.setAccount(account);

    // The key answer comes while a run is listing; the service at version 2
    // has forgotten the objects sealed with version 1 by the next listing.
    cloud.setScript([this](const FakeCloudService::Request& request, int) {
        if (request.method == "GET" && request.path.endsWith("/key")) {
            keyAnswer.pass();
        } else if (request.method == "GET" && request.path.contains("/objects?")) {
            // The first listing waits at the gate. The second finds the cloud emptied, as the run
            // after the reset would.
            const int listed = ++listingsSeen;
            if (listed == 1) {
                listing.pass();
            } else if (listed == 2) {
                cloud.removeAllObjects();
            }
        }
        return std::optional<FakeCloudService::Reply>();
    });
    syncsEnded = 0;
    launch();
    countSyncs();
    // The order matters: the key request is waiting first, then a sync is caught in its listing,
    // and then the key is let through. The new version therefore arrives in the middle of a run.
    ASSERT_TRUE(processEventsUntil([&] { return keyAnswer.arrived() == 1; }));
    model->requestSync(false);
    ASSERT_TRUE(processEventsUntil([&] { return listing.arrived() == 1; }));
    keyAnswer.open();
    ASSERT_TRUE(logs.waitFor(QStringLiteral("cloud: journal key replaced (")));
    EXPECT_TRUE(
        logs.lines().contains(QStringLiteral("cloud: journal key replaced (key check, k1 v1 → k1 v2)")));
    // The reset is noted for this target but not carried out, because the run in progress is still
    // using the state.
    EXPECT_EQ(model->cloud().pendingStateReset(), QStringLiteral("cloud:") + accountID());
    // No reset line may appear before the listing is let go.
    EXPECT_TRUE(logs.linesStartingWith(QStringLiteral("cloud: sync state reset")).isEmpty());

    listing.open();
    ASSERT_TRUE(logs.waitFor(QStringLiteral("cloud: sync state reset for ")));
    EXPECT_TRUE(
        logs.lines().contains(QStringLiteral("cloud: sync state reset for cloud:%1 (%2 records): the next "
                                             "sync uploads the library again")
                                  .arg(accountID())
                                  .arg(records)));
    // The old state is kept beside the new one as a backup.
    EXPECT_TRUE(QFile::exists(stateFile() + QStringLiteral(".bak")));
    // The first is the run that was held in its listing, the second uploads the library again.
    waitForSyncs(2);
    EXPECT_EQ(storedKeyVersions(keyOne), QSet<quint32>{2});
    EXPECT_EQ(SyncState::read(stateFile())->entries.size(), records);
    cloud.setScript({});
}

TEST_F(CloudControllerTest, AFailedStateResetKeepsWritesHeldAndIsTriedAgainBeforeTheNextSync)
{
    signInAndSync();
    const int uploadsBefore = uploads();
    FakeCloudService::Account account = cloud.account();
    account.keyVersion = 2;
    cloud.setAccount(account);
    // A service at version 2 no longer has the objects of version 1, so the local state would
    // wrongly take them as uploaded.
    cloud.removeAllObjects();
    // A folder where the backup goes makes every durable write of the state fail.
    const QString blocker = stateFile() + QStringLiteral(".bak/blocker");
    // The inner folder keeps the outer one from being empty, so it cannot simply be replaced by a
    // file.
    ASSERT_TRUE(QDir().mkpath(blocker));

    syncsEnded = 0;
    launch();
    countSyncs();
    ASSERT_TRUE(logs.waitFor(QStringLiteral("cloud: sync state reset failed: ")));
    AwaitTask::result(model->cloud().settle());
    EXPECT_FALSE(model->cloud().keyConfirmed());
    // With the reset still due no provider is handed out. Asking for one also sets off another
    // attempt, which is why two failures are logged below.
    EXPECT_FALSE(model->makeCloudProvider().has_value());
    AwaitTask::result(model->cloud().settle());
    EXPECT_EQ(logs.linesStartingWith(QStringLiteral("cloud: sync state reset failed: ")).size(), 2);
    EXPECT_EQ(uploads(), uploadsBefore);

    // Clears the way for the backup, so the next attempt can succeed.
    ASSERT_TRUE(QDir(stateFile() + QStringLiteral(".bak")).removeRecursively());
    // The request alone has to bring about the reset and then the sync, without another launch.
    model->requestSync(false);
    ASSERT_TRUE(logs.waitFor(QStringLiteral("cloud: sync state reset for ")));
    waitForSyncs(1);
    EXPECT_TRUE(model->cloud().keyConfirmed());
    EXPECT_EQ(storedKeyVersions(keyOne), QSet<quint32>{2});
}

TEST_F(CloudControllerTest, KeyChangedAnswersFetchTheKeyOnceAndThenShowTheProblem)
{
    signInAndSync();
    cloud.setScript(
        [](const FakeCloudService::Request& request, int) -> std::optional<FakeCloudService::Reply> {
            // Refuses uploads and nothing else, so the key itself can still be fetched.
            if (request.method == "PUT") {
                return FakeCloudService::errorReply(409, "key_changed", "The journal key changed");
            }
            return std::nullopt;
        });
    syncsEnded = 0;
    addEntry(9);
    model->requestSync(false);
    // The first pass re-fetches; its unchanged answer asks for a second pass.
    waitForSyncs(2);
    EXPECT_TRUE(logs.lines().contains(QStringLiteral(
        "cloud: the Worker says the journal key changed (409 key_changed): fetching it again")));
    EXPECT_TRUE(logs.lines().contains(QStringLiteral("cloud: journal key unchanged (key_changed, k1 v1)")));
    // One fetch at sign-in and one after the first refusal. The second pass is refused too, but
    // the key was just found unchanged, so it is not fetched a third time.
    EXPECT_EQ(keyFetches(), 2);
    EXPECT_EQ(model->cloud().issue(), CloudIssue::problem(CloudProblem::keyChanged));
    EXPECT_EQ(syncsEnded, 2);
}

TEST_F(CloudControllerTest, DecryptFailuresFetchTheKeyOncePerRunOfFailingPasses)
{
    signInAndSync();
    // An object that claims the format but opens with no key.
    QByteArray broken = CloudCrypto::header(cloud.object(cloud.keys().first()).value()).bytes();
    broken += QByteArray(40, '\x07');
    // Stored as an entry the library does not have, so the next sync tries to download it.
    cloud.putObject(QStringLiteral("entries/2025/2025-03-14_100000_zzzzz/entry.json"), broken);

    syncsEnded = 0;
    model->requestSync(false);
    waitForSyncs(1);
    EXPECT_EQ(model->cloud().issue(), CloudIssue::decryptFailed());
    // The fetch at sign-in plus the one that this failure caused.
    EXPECT_EQ(keyFetches(), 2);
    EXPECT_TRUE(
        logs.lines().contains(QStringLiteral("cloud: journal key unchanged (decrypt failure, k1 v1)")));

    model->requestSync(false);
    waitForSyncs(2);
    // The second pass fails in the same way, and since it follows a failing one it does not ask
    // for the key again.
    EXPECT_EQ(keyFetches(), 2);
    EXPECT_EQ(model->cloud().issue(), CloudIssue::decryptFailed());
}

TEST_F(CloudControllerTest, AFailedSignInFetchIsTriedAgainOnlyAfterAMinute)
{
    cloud.setScript(
        [](const FakeCloudService::Request& request, int) -> std::optional<FakeCloudService::Reply> {
            if (request.path.endsWith("/key")) {
                // The request itself succeeds with status 200. It is the content that cannot be
                // used as a key.
                return FakeCloudService::Reply::json(200, "not a key");
            }
            return std::nullopt;
        });
    launch();
    signIn();
    ASSERT_TRUE(logs.waitFor(QStringLiteral("cloud: journal key fetch failed (")));
    AwaitTask::result(model->cloud().settle());
    EXPECT_TRUE(
        logs.lines().contains(QStringLiteral("cloud: journal key fetch failed (sign-in): key_unavailable")));
    EXPECT_EQ(model->cloud().issue(), CloudIssue::keyUnavailable());

    // A watched input changes 30 s later, then 61 s later.
    fixture.clock->advance(30);
    // Stands for whatever may wake the controller: the time of the last sync is one of the inputs
    // it watches.
    model->settings().setLastSyncAt(fixture.clock->now());
    AwaitTask::result(model->cloud().settle());
    // After 30 seconds the controller was woken and let the fetch be.
    EXPECT_EQ(keyFetches(), 1);
    // 30 and 31 make 61 seconds since the failure, just past the minute.
    fixture.clock->advance(31);
    model->settings().setLastSyncAt(fixture.clock->now());
    ASSERT_TRUE(processEventsUntil([&] { return keyFetches() == 2; }));
}

TEST_F(CloudControllerTest, SigningOutForgetsTheKeyAndUsageButNotTheSyncState)
{
    signInAndSync();
    ASSERT_TRUE(model->cloud().usage().has_value());
    // Keeps the raw bytes, so that even a rewrite with the same records would be noticed.
    const QByteArray stateBefore = [&] {
        QFile file(stateFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_FALSE(stateBefore.isEmpty());

    signOut();
    ASSERT_TRUE(logs.waitFor(QStringLiteral("cloud: signed out: journal key deleted")));
    AwaitTask::result(model->cloud().settle());
    // Looks into the keychain itself, since hasKey alone would not show a secret left behind.
    EXPECT_FALSE(fixture.keychain->secret(SecretKey::journalKey).has_value());
    EXPECT_FALSE(model->cloud().hasKey());
    EXPECT_FALSE(model->cloud().usage().has_value());
    EXPECT_FALSE(model->cloud().issue().has_value());
    // The shared figure has to go as well, not just the controller's own.
    EXPECT_FALSE(CloudStorageUsage::shared()->bytesUsed().has_value());
    QFile file(stateFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), stateBefore);
}

// MARK: - The provider chain

TEST_F(CloudControllerTest, NoChainIsBuiltSignedOutOrWithAnotherAccountsKey)
{
    launch();
    EXPECT_FALSE(model->makeCloudProvider().has_value());

    // With a folder chosen the sign-in leaves the cloud off, so no real key is stored before the
    // foreign one is put in.
    model->settings().setSyncKind(SyncProviderKind::folder);
    signIn();
    AwaitTask::result(model->cloud().settle());
    auto foreign = std::make_shared<CloudKeyStore>(std::make_shared<InMemorySecretStore>());
    // The key bytes are fine. What does not fit is the account the record names.
    foreign->save(CloudKeyRecord{QStringLiteral("someone-else"), QStringLiteral("k9"), 1,
                                 QString::fromLatin1(keyOne.toBase64())});
    AwaitTask::result(model->cloud().useKeyStore(foreign));
    // The target's name follows from the account alone. Being ready also takes a key that belongs
    // to it.
    EXPECT_EQ(model->cloudTargetID(), QStringLiteral("cloud:") + accountID());
    EXPECT_FALSE(model->cloudReadyTargetID().has_value());
    EXPECT_FALSE(model->makeCloudProvider().has_value());
}

TEST_F(CloudControllerTest, AChainWithAShortKeyFailsEveryTransferAndStopsAtSignOut)
{
    signInAndSync();
    auto shortKey = std::make_shared<CloudKeyStore>(std::make_shared<InMemorySecretStore>());
    // One byte short of a full key, under the right account and key name.
    shortKey->save(CloudKeyRecord{accountID(), QStringLiteral("k1"), 1,
                                  QString::fromLatin1(QByteArray(31, '\x11').toBase64())});
    AwaitTask::result(model->cloud().useKeyStore(shortKey));

    const std::optional<SyncTargetFactory::Target> chain = model->makeCloudProvider();
    // The chain is built all the same, as the length of the key comes into play when something is
    // transferred.
    ASSERT_TRUE(chain.has_value());
    EXPECT_EQ(chain->targetID, QStringLiteral("cloud:") + accountID());
    const std::shared_ptr<SyncProvider> provider = chain->provider;
    // Writes are open, so the failed upload below comes from the key and not from the gate. The
    // cast to a reference throws if the outermost provider is of another kind.
    EXPECT_TRUE(dynamic_cast<WriteGatedSyncProvider&>(*provider).allowsWrites());

    QTemporaryDir scratch;
    const QString source = scratch.filePath(QStringLiteral("entry.json"));
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{}");
    file.close();
    const QString stored = cloud.keys().first();
    // Gives back nothing both when the transfer succeeds and when it throws something else, and
    // the callers' assertion fails in either case.
    const auto journalError = [](const std::function<void()>& transfer) -> std::optional<JournalError> {
        try {
            transfer();
        } catch (const JournalError& error) {
            return error;
        } catch (...) {
        }
        return std::nullopt;
    };
    const std::function<void()> upload = [&] {
        provider->upload(QStringLiteral("entries/2025/x/entry.json"), source,
                         QStringLiteral("application/json"), {});
    };
    const std::function<void()> download = [&] {
        provider->download(stored, scratch.filePath(QStringLiteral("out")), {});
    };
    for (const std::function<void()>& transfer : {upload, download}) {
        const std::optional<JournalError> error = journalError(transfer);
        // Upload and download are tried in turn, so neither sealing nor opening gets by with the
        // short key.
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->text(), QStringLiteral("No journal key on this Mac yet"));
    }

    // The chain stays with its account: signed out, it sends no token and
    // takes no key.
    signOut();
    const std::function<void()> listing = [&] {
        // The provider was made before the sign-out and is used again here on purpose.
        provider->listRemote(QStringLiteral("entries/"), {});
    };
    for (const std::function<void()>& transfer : {listing, download}) {
        const std::optional<JournalError> error = journalError(transfer);
        ASSERT_TRUE(error.has_value());
        // The download now fails for being signed out, where the same call named the missing key
        // before.
        EXPECT_EQ(error->planBlock(), PlanBlock::signedOut);
    }
}

// MARK: - The API base

TEST(CloudServerURLTest, TakesHttpsAndLoopbackHttpOnly)
{
    struct Case {
        const char* option;
        const char* expected; // nullptr: the service's own base
    };
    const Case cases[] = {
        {"https://cloud.example.com", "https://cloud.example.com/api/v1/cloud"},
        {" http://127.0.0.1:8080/ ", "http://127.0.0.1:8080/api/v1/cloud"},
        {"https://cloud.example.com/custom/base", "https://cloud.example.com/custom/base"},
        {"http://cloud.example.com", nullptr},
        {"ftp://cloud.example.com", nullptr},
        {"   ", nullptr},
        {"no address", nullptr},
    };
    ModelFixture fixture;
    for (const Case& row : cases) {
        // A new recorder for each row, made before the model, so the lines found belong to this
        // address.
        LogRecorder logs;
        auto model = fixture.make({QStringLiteral("--cloud-server"), QString::fromUtf8(row.option)});
        const QUrl expected =
            row.expected ? QUrl(QString::fromUtf8(row.expected)) : CloudSyncProvider::defaultBaseURL();
        EXPECT_EQ(model->cloudServerURL(), expected) << row.option;
        // Asked a second time on purpose: the check below expects a single log line, so the
        // refusal must not be repeated at each call.
        EXPECT_EQ(model->cloudServerURL(), expected) << row.option;
        if (QByteArray(row.option) == "http://cloud.example.com") {
            EXPECT_EQ(logs.linesStartingWith(QStringLiteral("cloud: ignoring --cloud-server")),
                      QStringList{QStringLiteral(
                          "cloud: ignoring --cloud-server (plain http is allowed only for this machine)")});
        }
        // An override set on the controller wins over the option, whether that was accepted or
        // not.
        model->cloud().setServerOverride(QUrl(QStringLiteral("http://127.0.0.1:9/api/v1/cloud")));
        EXPECT_EQ(model->cloudServerURL(), QUrl(QStringLiteral("http://127.0.0.1:9/api/v1/cloud")));
    }
}

// Another self-test keeps the controller out of the way for the whole run;
// the cloud's own starts it suspended until the scenario's fakes are in.
TEST_F(CloudControllerTest, SelfTestOptionsMakeTheControllerPassiveOrSuspended)
{
    struct Case {
        QStringList arguments;
        bool passive;
        bool suspended;
    };
    // The two states are independent: the cloud's self-test suspends, another one makes passive,
    // and both options together give both. An option that needs a value counts when the value is
    // there.
    const QList<Case> cases{
        {{}, false, false},
        {{"--self-test-cloud"}, false, true},
        {{"--self-test-ask"}, true, false},
        {{"--self-test-cloud", "--self-test-ask"}, true, true},
        {{"--self-test-export", fixture.folder("out")}, true, false},
        // The value option as the last argument, without its value.
        {{"--self-test-export"}, false, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.arguments.join(' ').toStdString());
        // Starts a new model for each row, since the arguments are read at launch.
        launch(row.arguments);
        EXPECT_EQ(model->cloud().isPassive(), row.passive);
        EXPECT_EQ(model->cloud().isSuspended(), row.suspended);
    }
}

TEST_F(CloudControllerTest, UnderTheCloudSelfTestASignInWaitsForResumeWhichEvaluatesOnce)
{
    launch({QStringLiteral("--self-test-cloud")});
    signIn();
    // Nothing to wait for: a suspended controller must simply stay still.
    test::processEventsFor(std::chrono::milliseconds(300));
    // The sign-in alone would have switched the cloud on, so off shows that the controller did not
    // act on it.
    EXPECT_EQ(fixture.settings->syncKind(), SyncProviderKind::off);
    EXPECT_EQ(keyFetches(), 0);
    EXPECT_FALSE(model->cloud().hasKey());

    model->cloud().resume();
    EXPECT_FALSE(model->cloud().isSuspended());
    ASSERT_TRUE(processEventsUntil([&] { return model->cloud().hasKey(); }));
    AwaitTask::result(model->cloud().settle());
    EXPECT_EQ(fixture.settings->syncKind(), SyncProviderKind::cloud);
    // One fetch, although both the sign-in and the resume gave a reason to look.
    EXPECT_EQ(keyFetches(), 1);
    EXPECT_EQ(fixture.preferences->stringList(CloudController::autoOnAccountsKey), QStringList{accountID()});
}

} // namespace

} // namespace jg
