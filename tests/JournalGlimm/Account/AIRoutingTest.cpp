/*
 * Checks how the app chooses between the user's own AI keys, the managed proxy and no AI, and what
 * happens to entries when that choice changes. The mode follows from the own-keys switch, the
 * stored keys and the sign-in state, and the model's factories build matching clients. Entries
 * processed without an account are stored as waiting; `AIRoutingObserver` notices a new mode and
 * hands them back to the pipeline. The tests run on fake account and proxy servers and drive the
 * event loop themselves, so a change takes effect only while events are processed.
 */
#include "JournalGlimm/Account/AIRouting.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Pipeline/PipelineRunner.h"
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Account/AccountText.h"
#include "JournalGlimm/Account/AccountTokenStore.h"
#include "JournalGlimm/Account/AIRoutingObserver.h"
#include "JournalGlimm/Account/BlockedAI.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Recording/AudioExport.h"
#include "JournalGlimm/SelfTest/ProxyRequestChecks.h"
#include "JournalServices/Account/AccountCache.h"
#include "JournalServices/Refiner/DeepSeekAssistant.h"
#include "JournalServices/Refiner/DeepSeekRefiner.h"
#include "JournalServices/Speech/ElevenLabsTranscriber.h"
#include "support/AppModelProbe.h"
#include "support/AudioFixtures.h"
#include "support/AwaitTask.h"
#include "support/FakeAccountService.h"
#include "support/FakeAIProxy.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"
#include "support/QtPrinters.h"

#include <cmath>
#include <future>
#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

namespace jg {

namespace {

using test::FakeAccountService;
using test::FakeAIProxy;
using test::LogRecorder;
using test::ModelFixture;
using test::processEventsUntil;

// Asked of the code under test instead of written out, so the cases below check the fallback and
// not the address itself.
const QUrl builtInProxy = ProviderAuth::defaultProxyBaseURL();

// Voice entries in `library`, each with a real two-second recording and the
// duration the store keeps for it.
QStringList addVoiceEntries(const QString& library, const QList<double>& storedDurations)
{
    // The recordings are deleted with this folder on return. From then on the tests read the audio
    // through the store.
    QTemporaryDir scratch;
    EntryStore store(library);
    QStringList ids;
    for (qsizetype index = 0; index < storedDurations.size(); ++index) {
        const QString recording = scratch.filePath(QStringLiteral("take-%1.m4a").arg(index));
        // Each recording lasts two seconds whatever duration is stored for it, so a test can tell
        // which of the two lengths was used.
        AudioFixtures::writeM4A(recording, AudioFixtures::Tone{2.0});
        // The index becomes the minute, which gives each entry its own creation time; this holds
        // for up to 60 entries.
        const QDateTime createdAt(QDate(2025, 3, 10), QTime(8, int(index)), QTimeZone::utc());
        ids.append(
            store.importAudio(recording, createdAt, storedDurations.at(index), true, QStringLiteral("linux"))
                .id);
    }
    return ids;
}

// Runs each entry through `runner` on a thread of its own, as the model
// does, and waits for all of them.
void processAll(const std::shared_ptr<PipelineRunner>& runner, const QStringList& ids)
{
    // Futures from `std::async` wait for their thread when destroyed, so even after a failed check
    // below no run outlives this function.
    std::vector<std::future<void>> runs;
    for (const QString& id : ids) {
        // The runner and the id are copied into the thread, which therefore does not depend on the
        // caller's variables.
        runs.push_back(std::async(std::launch::async, [runner, id] {
            try {
                runner->process(id);
            } catch (...) {
                // The entry's state tells the outcome.
            }
        }));
    }
    for (auto& run : runs) {
        // Polls without blocking and processes events in between, so that work the runs need from
        // this thread can proceed. A failed check leaves this helper, but the calling test goes
        // on.
        ASSERT_TRUE(processEventsUntil(
            [&] { return run.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            std::chrono::seconds(60)));
    }
}

// The factories pick their clients by the mode at the time of this call. A runner made while
// signed out keeps its blocked clients, so signing in later needs a new runner.
std::shared_ptr<PipelineRunner> runnerFromFactories(AppModel& model)
{
    std::shared_ptr<Transcriber> transcriber = model.makeTranscriber();
    return std::make_shared<PipelineRunner>(model.store(), transcriber, model.makeRefiner(), std::nullopt);
}

// A model whose account is started against `accounts`, without the
// background refresh.
std::unique_ptr<AppModel> startedModel(ModelFixture& fixture, const FakeAccountService& accounts)
{
    auto model = fixture.make({"--account-server", accounts.baseURL().toString(), "--self-test-account"});
    model->account().start();
    return model;
}

// Goes through the real steps in their order: the address, the request for a code, the code, and
// its verification. Each task is awaited before the next step, because the code can be verified
// only after it was requested.
void signIn(AccountController& account)
{
    account.setEmail(QStringLiteral("ana@example.com"));
    AwaitTask::result(account.requestCode());
    account.setCode(FakeAccountService::signInCode());
    AwaitTask::result(account.verify());
    ASSERT_TRUE(account.isSignedIn());
}

class AIRoutingTest : public ::testing::Test {
protected:
    // The override is static and would outlast the test, sending later tests to an address that
    // belonged to this one. GoogleTest calls this after a failed check too.
    void TearDown() override { AIRouting::setProxyBaseOverride(std::nullopt); }
};

} // namespace

TEST_F(AIRoutingTest, TheProxyBaseTakesAUsableOverrideAndPlainHttpOnlyForThisComputer)
{
    struct Case {
        std::optional<QString> launchOverride;
        QUrl expected;
        bool refusalLogged;
    };
    // Space around the override is cut off and an upper-case scheme is accepted. An address
    // without a scheme or host, or with a scheme other than http and https, falls back to the
    // built-in proxy without a log line; plain http to another computer falls back as well but is
    // logged.
    const Case cases[] = {
        {std::nullopt, builtInProxy, false},
        {QStringLiteral("  \n"), builtInProxy, false},
        {QStringLiteral(" HTTPS://x.test/ai \n"), QUrl(QStringLiteral("https://x.test/ai")), false},
        {QStringLiteral("ftp://x.test/ai"), builtInProxy, false},
        {QStringLiteral("x.test/ai"), builtInProxy, false},
        {QStringLiteral("https://"), builtInProxy, false},
        {QStringLiteral("http://127.0.0.1:8080/api/v1/ai"),
         QUrl(QStringLiteral("http://127.0.0.1:8080/api/v1/ai")), false},
        {QStringLiteral("http://[::1]:8080/ai"), QUrl(QStringLiteral("http://[::1]:8080/ai")), false},
        {QStringLiteral("http://localhost:8080/ai"), QUrl(QStringLiteral("http://localhost:8080/ai")), false},
        // The session token would travel in clear.
        {QStringLiteral("http://x.test/ai"), builtInProxy, true},
        {QStringLiteral("HTTP://192.168.1.20/ai"), builtInProxy, true},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.launchOverride.value_or(QStringLiteral("(none)")).toStdString());
        // A new recorder for each case, so the count below covers that case alone.
        LogRecorder log;
        const QUrl base = AIRouting::proxyBase(testCase.launchOverride);
        EXPECT_EQ(base.toString(), testCase.expected.toString());
        EXPECT_EQ(log.linesStartingWith(QStringLiteral("ai-routing: --ai-proxy ignored")).size(),
                  testCase.refusalLogged ? 1 : 0);
    }

    // A self-test's fake wins over the launch option.
    const QUrl fake(QStringLiteral("http://127.0.0.1:9/api/v1/ai"));
    // Without this, the https address passed below would be accepted, as the table shows.
    AIRouting::setProxyBaseOverride(fake);
    EXPECT_EQ(AIRouting::proxyBase(QStringLiteral("https://x.test/ai")), fake);
}

TEST_F(AIRoutingTest, TheModeFollowsTheSwitchTheKeysAndTheAccountAndPicksTheClients)
{
    enum Keys { none, speechOnly, chatOnly, both };
    struct Case {
        bool useOwnKeys;
        Keys keys;
        bool signedIn;
        AIMode mode;
    };
    // Own keys apply when the switch is on and at least one key is present, even if the other is
    // missing and even when signed in. Otherwise the account decides: managed when signed in,
    // blocked when not. Keys that are present while the switch is off change nothing.
    const Case cases[] = {
        {true, speechOnly, false, AIMode::ownKeys()},
        {true, chatOnly, true, AIMode::ownKeys()},
        {true, none, true, AIMode::managed()},
        {false, both, true, AIMode::managed()},
        {true, none, false, AIMode::none(PlanBlock::signedOut)},
        {false, both, false, AIMode::none(PlanBlock::signedOut)},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(::testing::Message() << testCase.useOwnKeys << " keys " << int(testCase.keys)
                                          << " signed in " << testCase.signedIn);
        // Keys, session and switch are all put in place before the model is made, so this test
        // judges a starting state and not a change.
        ModelFixture fixture;
        if (testCase.keys == speechOnly || testCase.keys == both) {
            fixture.keychain->setSecret(QStringLiteral("xi-1"), SecretKey::elevenLabsAPIKey);
        }
        if (testCase.keys == chatOnly || testCase.keys == both) {
            fixture.keychain->setSecret(QStringLiteral("sk-1"), SecretKey::deepSeekAPIKey);
        }
        if (testCase.signedIn) {
            // Sets up a session without a sign-in: a token in the keychain and a saved snapshot of
            // the account beside the library.
            fixture.keychain->setSecret(QStringLiteral("tok-1"), SecretKey::sessionToken);
            AccountCache::save(
                AccountSnapshot{Account{"acc-1", "ana@example.com", QDateTime::currentDateTimeUtc()},
                                {},
                                QDateTime::currentDateTimeUtc()},
                AccountCache::url(fixture.library));
        }
        fixture.settings->setUseOwnKeys(testCase.useOwnKeys);
        auto model = fixture.make({"--self-test-account"});
        model->account().start();
        // Awaited so that the sign-in state is settled before it and the mode are checked.
        AwaitTask::result(model->account().loadFromDisk());
        ASSERT_EQ(model->account().isSignedIn(), testCase.signedIn);

        EXPECT_EQ(model->aiMode(), testCase.mode);
        const auto transcriber = model->makeTranscriber();
        const auto refiner = model->makeRefiner();
        const auto assistant = model->makeAssistant();
        // Without a usable mode the factories still return clients, not null. All three roles are
        // filled by the same type, which lets the pipeline run and turn the refusal into a waiting
        // entry.
        if (testCase.mode.kind() == AIMode::Kind::none) {
            EXPECT_TRUE(std::dynamic_pointer_cast<BlockedAI>(transcriber));
            EXPECT_TRUE(std::dynamic_pointer_cast<BlockedAI>(refiner));
            EXPECT_TRUE(std::dynamic_pointer_cast<BlockedAI>(assistant));
        } else {
            EXPECT_TRUE(std::dynamic_pointer_cast<ElevenLabsTranscriber>(transcriber));
            const auto deepSeek = std::dynamic_pointer_cast<DeepSeekRefiner>(refiner);
            ASSERT_TRUE(deepSeek);
            // Own keys and the managed mode share the same client classes. What differs is the
            // authorisation, which points to the proxy in the managed mode alone.
            EXPECT_EQ(deepSeek->auth().isProxy(), testCase.mode == AIMode::managed());
            EXPECT_EQ(deepSeek->model(), "deepseek-chat");
            const auto writer = std::dynamic_pointer_cast<DeepSeekAssistant>(assistant);
            ASSERT_TRUE(writer);
            EXPECT_EQ(writer->auth().isProxy(), testCase.mode == AIMode::managed());
            EXPECT_EQ(writer->model(), "deepseek-chat");
            EXPECT_EQ(writer->client(), "mac");
        }
        ASSERT_TRUE(model->routingObserver());
        // Building clients also records the mode they were built for, which is what later changes
        // are compared with.
        EXPECT_EQ(model->routingObserver()->builtMode(), testCase.mode);
    }
}

// Signed out, an entry waits for the account without a request leaving the
// computer; signing in resumes it and the others that waited, at most two at
// a time, through the proxy with the session token as the bearer and no
// vendor key.
TEST_F(AIRoutingTest, EntriesWaitSignedOutAndGoThroughTheProxyOnceSignedIn)
{
    // The servers and the fixture are declared before the models, so they are destroyed after them
    // and a model never outlives what it talks to.
    FakeAccountService accounts;
    FakeAIProxy proxy;
    ModelFixture fixture;
    const QStringList arguments{"--account-server", accounts.baseURL().toString(), "--ai-proxy",
                                proxy.baseURL().toString(), "--self-test-account"};
    // Three stored durations for the check of the declared length at the end: a fraction, a whole
    // number and none.
    const QStringList ids = addVoiceEntries(fixture.library, {7.2, 3.0, 0});
    LogRecorder log;

    {
        // The first launch. This model is destroyed at the end of the block, so the next one
        // learns of the waiting entries from the library alone.
        auto model = fixture.make(arguments);
        model->account().start();
        processAll(runnerFromFactories(*model), ids);
        EXPECT_EQ(log.linesStartingWith(QStringLiteral("ai-routing:")),
                  QStringList{"ai-routing: none(signed_out)"});
        for (const QString& id : ids) {
            const Entry entry = model->store()->load(id);
            EXPECT_TRUE(entry.pipeline.isWaiting());
            EXPECT_EQ(entry.pipeline.planBlock(), PlanBlock::signedOut);
            // Waiting for the account does not use up an attempt.
            EXPECT_EQ(entry.pipeline.attempts, 0);
        }
        EXPECT_TRUE(proxy.requests().isEmpty());
    }

    // The next launch finds them waiting; its first runner is built signed out.
    auto model = fixture.make(arguments);
    // The list of waiting entries comes from what the model has loaded, so it is complete only
    // after this.
    ASSERT_TRUE(ModelFixture::waitUntilLoaded(*model));
    AccountController& account = model->account();
    account.start();
    QStringList waiting = model->entriesWaitingForAccount(false);
    // Both lists are sorted because the order of waiting entries is not under test.
    waiting.sort();
    QStringList sortedIDs = ids;
    sortedIDs.sort();
    EXPECT_EQ(waiting, sortedIDs);

    // Signing in rebuilds the runner for the proxy and hands the entries
    // back, two at a time: the third starts only once one has finished.
    proxy.holdSpeech();
    signIn(account);
    ASSERT_TRUE(log.waitFor(QStringLiteral("ai-routing: resuming")));
    const QStringList routing = log.linesStartingWith(QStringLiteral("ai-routing:"));
    // The recorder has been running since before the first launch, and `mid(1)` drops that
    // launch's line. The three left are the second launch's start, its change of mode and the
    // resuming.
    EXPECT_EQ(routing.mid(1),
              QStringList({"ai-routing: none(signed_out)", "ai-routing: none(signed_out) -> managed",
                           "ai-routing: resuming 3 entries waiting for the account (mode managed)"}));
    EXPECT_EQ(model->routingObserver()->builtMode(), AIMode::managed());
    ASSERT_TRUE(processEventsUntil([&] { return proxy.speechInFlight() == 2; }));
    // Gives the observer five more polls while both requests are held. If it did not respect the
    // limit, it would start the third here, and the highest number counted by the proxy would show
    // it.
    for (int poll = 0; poll < 5; ++poll) {
        fixture.clock->advance(AIRoutingObserver::resumePollInterval);
        test::processEventsFor(std::chrono::milliseconds(20));
    }
    proxy.releaseSpeech();
    const auto allDone = [&] {
        return std::all_of(ids.cbegin(), ids.cend(), [&](const QString& id) {
            const std::optional<Entry> entry = model->entry(id);
            return entry && entry->pipeline.stage == PipelineStage::done;
        });
    };
    // The clock is the fixture's and does not move by itself, so it is advanced on each pass.
    // Without that the observer would not poll again and the third entry would never start.
    ASSERT_TRUE(processEventsUntil([&] {
        fixture.clock->advance(AIRoutingObserver::resumePollInterval);
        return allDone();
    }));
    // Exactly two shows both that the entries ran side by side and that the limit held.
    EXPECT_EQ(proxy.mostSpeechAtOnce(), 2);
    for (const QString& id : ids) {
        EXPECT_EQ(model->entry(id)->transcript.raw, FakeAIProxy::transcript());
    }

    const QList<ProxyRequest> requests = proxy.requests();
    // Built from the token the sign-in has just stored, so a request sent with another credential
    // fails the checks below.
    const QString bearer =
        ProxyRequestChecks::expectedAuthorization(*account.tokenStore()->secret(SecretKey::sessionToken));
    const QList<ProxyRequest> speech = ProxyRequestChecks::speechRequests(requests);
    // One request for each entry, so resuming sent no recording twice.
    ASSERT_EQ(speech.size(), 3);
    EXPECT_FALSE(ProxyRequestChecks::chatRequests(requests).isEmpty());
    EXPECT_TRUE(ProxyRequestChecks::speechRequestsAuthorized(requests, bearer));
    EXPECT_TRUE(ProxyRequestChecks::chatRequestsAuthorized(requests, bearer));
    for (const QString& path : ProxyRequestChecks::speechPaths(requests)) {
        EXPECT_EQ(path, "/api/v1/ai/elevenlabs/speech-to-text");
    }

    // The declared length: the stored duration, else the recording's own.
    QStringList declared;
    // Lengths are rounded up to whole seconds: 7.2 is declared as 8, and 3.0 stays 3. The requests
    // may arrive in any order, so the checks look for each value in the list.
    for (const ProxyRequest& request : speech) {
        declared.append(request.headers.value(QStringLiteral("x-gl-audio-seconds")));
    }
    const Entry unmeasured = model->store()->load(ids.at(2));
    // Measured from the stored file, because the encoded recording need not last exactly two
    // seconds. It belongs to the entry stored with duration 0.
    const auto ownLength = AudioExport::duration(model->store()->audioURL(unmeasured));
    ASSERT_TRUE(ownLength);
    EXPECT_TRUE(declared.contains("8"));
    EXPECT_TRUE(declared.contains("3"));
    EXPECT_TRUE(declared.contains(QString::number(qint64(std::ceil(*ownLength)))));
}

// Several changes in one pass of the event loop are judged once, on the
// values after all of them: the switch turned on with keys present and then
// the keys gone again is no change at all.
TEST_F(AIRoutingTest, ChangesInOnePassOfTheEventLoopAreJudgedOnce)
{
    FakeAccountService accounts;
    ModelFixture fixture;
    fixture.keychain->setSecret(QStringLiteral("sk-1"), SecretKey::deepSeekAPIKey);
    const auto model = startedModel(fixture, accounts);
    AccountController& account = model->account();
    LogRecorder log;
    // Building a client fixes the starting mode, signed out, against which the later changes are
    // judged.
    model->makeTranscriber();
    account.setEmail(QStringLiteral("ana@example.com"));
    AwaitTask::result(account.requestCode());
    // Keeps the lines that report a move from one mode to another and drops the one that names the
    // starting mode.
    const auto moves = [&] {
        return log.linesStartingWith(QStringLiteral("ai-routing: ")).filter(" -> ");
    };

    // Three changes, back where they began.
    account.useAnotherEmail();
    // On its own this would move to own keys, since a key is present. The next line takes the keys
    // away before the event loop runs, so the mode is signed out again and no move may be logged.
    fixture.settings->setUseOwnKeys(true);
    AppModelProbe::setKeyPresence(*model, false, false);
    // Three more, ending in a new mode.
    QTimer::singleShot(0, [&] {
        AppModelProbe::setKeyPresence(*model, false, true);
        fixture.settings->setUseOwnKeys(false);
        fixture.settings->setUseOwnKeys(true);
    });
    ASSERT_TRUE(processEventsUntil([&] { return !moves().isEmpty(); }));
    // One more pass, so that a second, unwanted move would have been logged before the list is
    // compared.
    test::processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(moves(), QStringList{"ai-routing: none(signed_out) -> own-keys"});
    EXPECT_EQ(model->routingObserver()->builtMode(), AIMode::ownKeys());
}

TEST_F(AIRoutingTest, TheLoadedEntriesWaitingForTheAccountAndThoseMissingAKey)
{
    ModelFixture fixture;
    const QStringList ids = addVoiceEntries(fixture.library, {1, 1, 1, 1, 1, 1});
    {
        // This store is closed at the end of the block, before the model opens the same library.
        EntryStore store(fixture.library);
        // The error texts come from the code that writes them in real runs, because an entry is
        // recognised as waiting by its stored message. Texts typed in here could drift away from
        // it.
        const auto setPipeline = [&](const QString& id, PipelineStage stage, const QString& lastError) {
            store.update(id, QDateTime::currentDateTimeUtc(), [&](Entry& entry) {
                entry.pipeline.stage = stage;
                entry.pipeline.lastError = lastError;
            });
        };
        setPipeline(ids[0], PipelineStage::transcribing,
                    PipelineRunner::waitingMessage(
                        std::make_exception_ptr(JournalError::plan(PlanBlock::signedOut))));
        setPipeline(ids[1], PipelineStage::failed,
                    JournalError::missingAPIKey(SecretKey::elevenLabsAPIKey).errorDescription());
        setPipeline(ids[2], PipelineStage::refining,
                    PipelineRunner::waitingMessage(
                        std::make_exception_ptr(JournalError::plan(PlanBlock::sessionExpired))));
        setPipeline(ids[3], PipelineStage::failed, JournalError::network("offline").errorDescription());
        setPipeline(ids[4], PipelineStage::recorded,
                    PipelineRunner::waitingMessage(
                        std::make_exception_ptr(JournalError::plan(PlanBlock::signedOut))));
        store.markDeleted(ids[4], QDateTime::currentDateTimeUtc());
        setPipeline(ids[5], PipelineStage::failed,
                    JournalError::missingAPIKey(SecretKey::deepSeekAPIKey).errorDescription());
    }
    auto model = fixture.make();
    ASSERT_TRUE(ModelFixture::waitUntilLoaded(*model));
    QStringList waiting = model->entriesWaitingForAccount(false);
    QStringList all = model->entriesWaitingForAccount(true);
    waiting.sort();
    all.sort();
    // The two entries with a waiting message, whatever the reason for it. The one deleted while
    // waiting is left out.
    EXPECT_EQ(waiting, QStringList({ids[0], ids[2]}));
    // With `true`, entries that failed for want of a key, of either provider, are added. A network
    // failure is in neither list, as an account would not help it.
    EXPECT_EQ(all, QStringList({ids[0], ids[1], ids[2], ids[5]}));
}

TEST_F(AIRoutingTest, AHandedOverEntrySettlesWhenItsStateMovesOnOrAfterTheGiveUpTime)
{
    const QDateTime startedAt(QDate(2025, 3, 14), QTime(9, 0), QTimeZone::utc());
    // The time is given in milliseconds from the hand-over, and a negative value means the state
    // is older than it.
    const auto entry = [&](PipelineStage stage, qint64 updatedAfterMs,
                           std::optional<QString> lastError = {}) {
        Entry made;
        made.id = QStringLiteral("2025-03-14_090000_abcde");
        made.pipeline.stage = stage;
        made.pipeline.lastError = lastError;
        made.pipeline.updatedAt = startedAt.addMSecs(updatedAfterMs);
        return std::optional<Entry>(made);
    };
    const QString waiting = QStringLiteral("Waiting for the account (signed_out): Sign in to continue.");
    struct Case {
        const char* name;
        std::optional<Entry> entry;
        double secondsLater;
        bool settled;
    };
    // An entry has settled when it is gone, or when it is done, failed or waiting with a state no
    // older than one millisecond before the hand-over: -1 counts and -2 does not. One under way
    // has not settled even after 5000 seconds. An entry still in its old wait is given up after
    // more than 1800 seconds, so 1800 itself is not yet enough.
    const Case cases[] = {
        {"gone from the list", std::nullopt, 1, true},
        {"done", entry(PipelineStage::done, 500), 1, true},
        {"failed", entry(PipelineStage::failed, 500, QStringLiteral("Unexpected response: x")), 1, true},
        {"waiting again", entry(PipelineStage::transcribing, 500, waiting), 1, true},
        {"under way", entry(PipelineStage::transcribing, 500), 5000, false},
        {"done within the millisecond before", entry(PipelineStage::done, -1), 1, true},
        {"done before the hand-over", entry(PipelineStage::done, -2), 1, false},
        {"the old wait, not yet given up", entry(PipelineStage::recorded, -2, waiting), 1800, false},
        {"the old wait, given up", entry(PipelineStage::recorded, -2, waiting), 1800.001, true},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QDateTime now = startedAt.addMSecs(qint64(testCase.secondsLater * 1000));
        EXPECT_EQ(AIRoutingObserver::hasSettled(testCase.entry, startedAt, now), testCase.settled);
    }
}

TEST_F(AIRoutingTest, TheRemedyForAWaitingEntryOpensTheAccountTab)
{
    FakeAccountService accounts;
    ModelFixture fixture;
    // Put straight into the keychain, so that there is a session for the second half of the test
    // to end.
    fixture.keychain->setSecret(QStringLiteral("expired-token"), SecretKey::sessionToken);
    const auto model = startedModel(fixture, accounts);
    AccountController& account = model->account();

    model->openPlanFix(PlanBlock::signedOut);
    EXPECT_EQ(account.requestedTab(), "account");
    // Signed out, the settings are asked for within the call itself, so no events need processing
    // before this check.
    EXPECT_EQ(model->settingsOpenRequest(), 1);

    // An expired session is ended first, so the tab opens on the sign-in step.
    account.setRequestedTab(std::nullopt);
    model->openPlanFix(PlanBlock::sessionExpired);
    // Ending the session takes some passes of the event loop, and the settings are asked for after
    // it. The counter goes from 1 to 2, which tells this request from the first.
    ASSERT_TRUE(processEventsUntil([&] { return model->settingsOpenRequest() == 2; }));
    EXPECT_EQ(account.requestedTab(), "account");
    EXPECT_EQ(account.tokenStore()->secret(SecretKey::sessionToken), std::nullopt);
    EXPECT_EQ(account.error(), AccountText::message(AccountFailure::sessionExpired));
}

} // namespace jg
