/*
 * Drives the account controller of a model through sign-in, refresh, revoke and sign-out, and
 * checks its state, error texts, stored token, cached snapshot and device id. Some tests talk to a
 * fake server over its base URL, where the requests can be inspected; others swap in a scripted
 * service whose answers, failures and timing the test sets. Time comes from the fixture's clock
 * and moves only when a test advances it, so waits and ages compare exactly. Operations are
 * coroutines: a test either runs one to its end, or holds it at a gate while another operation
 * overtakes it.
 */
#include "JournalGlimm/Account/AccountController.h"

#include "JournalGlimm/Account/AccountText.h"
#include "JournalGlimm/Account/AccountTokenStore.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalServices/Account/AccountCache.h"
#include "JournalServices/Account/AccountService.h"
#include "JournalServices/Account/DeviceIdentity.h"
#include "JournalServices/Account/DeviceIDStore.h"
#include "support/AwaitTask.h"
#include "support/EnglishInterface.h"
#include "support/FakeAccountService.h"
#include "support/FakeServices.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace jg {

namespace {

using test::FakeAccountService;
using test::ModelFixture;
using test::processEventsUntil;

// Written out in full rather than taken from AccountText, so a change of the wording shows up as a
// failed test.
const QString signedOutText = QStringLiteral("You were signed out on this computer. Sign in again.");

// Waits for the task, so the lines after a call see its outcome. It takes the task by rvalue: one
// kept in a variable has to be moved in and is used up.
void finish(QCoro::Task<>&& task)
{
    AwaitTask::result(std::move(task));
}

// A file that cannot be opened reads as a null string, which contains nothing. Before a check that
// some text is absent, a caller must therefore know that the file is there.
QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The id and creation time are fixed, so two accounts built with the same email have equal fields.
Account anasAccount(const QString& email = QStringLiteral("ana@example.com"))
{
    return Account{QStringLiteral("acc-1"), email,
                   QDateTime(QDate(2025, 1, 6), QTime(8, 0), QTimeZone::utc())};
}

// The id doubles as the device id, so a test can name a session by a plain word, as in
// revoke("phone").
AccountSession session(const QString& id, bool current)
{
    return AccountSession{id, DeviceInfo{id, QStringLiteral("web"), QStringLiteral("1.0"), std::nullopt},
                          std::nullopt, current};
}

// The account service in the process: fixed answers, a failure thrown by the
// calls named in `failing`, and gates that hold a call until the test opens
// them.
class ScriptedAccountService final : public AccountService {
public:
    // The answer to a successful verify holds a token and the account but no sessions; those come
    // only with `details`.
    AccountVerification verification{QStringLiteral("tok-1"), anasAccount()};
    // Stays at two sessions even after a revoke, so a late refresh answer would visibly bring the
    // revoked "phone" back.
    AccountDetails details{anasAccount(), {session("this", true), session("phone", false)}};
    // Has no effect until `failing` also names a call, and the reverse: both must be set for a
    // call to throw.
    std::exception_ptr failure;
    QSet<QString> failing;
    // Null lets calls through without waiting. Set it after signing in, because sign-in ends with
    // an account call of its own that would be held too.
    std::shared_ptr<Gate> accountGate;
    std::shared_ptr<Gate> logoutGate;
    // Atomic because a held logout blocks a thread other than the test's, which goes on to read
    // the count.
    std::atomic<int> logouts{0};

    void requestCode(const QString&, const QString&, const QString&, std::stop_token) override
    {
        fail("requestCode");
    }
    // Ignores the code it is given. A wrong code is played by naming "verify" in `failing`, not by
    // sending different digits.
    AccountVerification verify(const QString&, const QString&, const DeviceInfo&, std::stop_token) override
    {
        fail("verify");
        return verification;
    }
    using AccountService::account;
    // The using line above keeps the base class's other overloads of account callable, which this
    // override would otherwise hide.
    AccountDetails account(const QString&, std::stop_token stop) override
    {
        // The gate comes before the failure check, so a test can let a call arrive and the call
        // still ends by what `failing` says once the gate opens.
        if (accountGate) {
            accountGate->pass(stop);
        }
        fail("account");
        return details;
    }
    void logout(const QString&, std::stop_token stop) override
    {
        // Counted on entry, before the gate and before a possible failure, so a call that is still
        // held already shows in the count.
        ++logouts;
        if (logoutGate) {
            logoutGate->pass(stop);
        }
        fail("logout");
    }
    void revokeSession(const QString&, const QString&, std::stop_token) override { fail("revoke"); }

private:
    void fail(const char* call) const
    {
        // The names are matched as plain strings: "revoke" stands for revokeSession, and a
        // misspelt name simply never fails. Rethrowing from the pointer leaves it intact, so one
        // failure serves repeated calls.
        if (failure && failing.contains(QString::fromLatin1(call))) {
            std::rethrow_exception(failure);
        }
    }
};

// Holds one model with its service and fixture for tests that need a single controller. Tests that
// loop over cases make a local ModelFixture for each, so that no token, cache or clock time
// carries over, and use only startScripted(fixture) and signIn from here.
class AccountControllerTest : public test::EnglishInterfaceTest {
protected:
    // A started controller of a model over the fixture's library, on the
    // fixture's clock (as every controller made here).
    AccountController& start(const QStringList& arguments = {})
    {
        // The model owns the controller, so the returned reference lasts only until m_model is
        // replaced by another start.
        m_model = m_fixture.make(arguments);
        AccountController& controller = m_model->account();
        // Set before start(), so the controller reads the fixture's time from its first step. The
        // lambda keeps its own copy of the clock pointer.
        controller.setNow([clock = m_fixture.clock] { return clock->now(); });
        controller.start();
        return controller;
    }

    AccountController& startScripted()
    {
        m_model = startScripted(m_fixture);
        return m_model->account();
    }

    // A model over `fixture` whose started controller answers through a new
    // scripted service.
    std::unique_ptr<AppModel> startScripted(ModelFixture& fixture)
    {
        // A new service for each model: failures and gates set for one case are gone in the next.
        // m_service then points to the latest one, so a test must set its script after this call.
        m_service = std::make_shared<ScriptedAccountService>();
        auto model = fixture.make();
        model->account().setNow([clock = fixture.clock] { return clock->now(); });
        model->account().start();
        model->account().setServiceOverride(m_service);
        return model;
    }

    // Signs in through the scripted service; the follow-up refresh brings
    // its two sessions.
    void signIn(AccountController& controller)
    {
        // Goes the same way as the user: address, code request, code, verify. It needs a service
        // with no failure or gate set for these calls.
        controller.setEmail(QStringLiteral("ana@example.com"));
        finish(controller.requestCode());
        controller.setCode(QStringLiteral("424242"));
        finish(controller.verify());
        // An ASSERT in a helper leaves only the helper, not the test that called it. Two sessions
        // prove that the follow-up refresh has ended too, since the verify answer alone has none.
        ASSERT_TRUE(controller.snapshot());
        ASSERT_EQ(controller.snapshot()->sessions.size(), 2);
    }

    // Looks in the library of m_fixture; tests with a local fixture have to build the path from
    // their own.
    QString cacheFile() const { return AccountCache::url(m_fixture.library); }
    // Empty when no session token is stored, which is how the tests tell that a sign-out has
    // removed it.
    std::optional<QString> token(AccountController& controller) const
    {
        return controller.tokenStore()->secret(SecretKey::sessionToken);
    }

    // Declared before the model, and so destroyed after it: the library, keychain and clock
    // outlive the controller that uses them.
    ModelFixture m_fixture;
    std::shared_ptr<ScriptedAccountService> m_service = std::make_shared<ScriptedAccountService>();
    std::unique_ptr<AppModel> m_model;
};

} // namespace

TEST_F(AccountControllerTest, ACodeGoesToTheNormalisedAddressWithTheClientAndTheInterfaceLanguage)
{
    FakeAccountService service;
    AccountController& controller = start({"--account-server", service.baseURL().toString()});
    controller.setEmail(QStringLiteral(" A@B.C "));
    finish(controller.requestCode());

    EXPECT_EQ(controller.email(), "a@b.c");
    // The state carries the time of sending. It can be compared exactly because the clock has not
    // moved since the request.
    EXPECT_EQ(controller.state(), AccountState::codeSent("a@b.c", m_fixture.clock->now()));
    EXPECT_FALSE(controller.isWorking());
    ASSERT_EQ(service.requests().size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(service.requests().first().body).object();
    EXPECT_EQ(body.value("email").toString(), "a@b.c");
    EXPECT_EQ(body.value("client").toString(), "mac");
    EXPECT_EQ(body.value("locale").toString(), "en");
}

// Input is checked before anything goes to the service, so the request count shows whether a step
// was stopped in time.
TEST_F(AccountControllerTest, InputThatCannotWorkShowsItsErrorAndSendsNothing)
{
    FakeAccountService service;
    AccountController& controller = start({"--account-server", service.baseURL().toString()});

    // Verifying while signed out does nothing at all.
    controller.setCode(QStringLiteral("424242"));
    // The code is complete here, so it is the signed-out state alone that makes verify return, and
    // without an error.
    finish(controller.verify());
    EXPECT_EQ(controller.error(), std::nullopt);

    controller.setEmail(QStringLiteral("not-an-email"));
    finish(controller.requestCode());
    EXPECT_EQ(controller.error(), "Enter your email address.");
    EXPECT_EQ(controller.state(), AccountState::signedOut());
    EXPECT_TRUE(service.requests().isEmpty());

    controller.setEmail(QStringLiteral("ana@example.com"));
    finish(controller.requestCode());
    // setCode keeps only the digits: "12 34-5x" becomes "12345", one short of the six that verify
    // asks for.
    controller.setCode(QStringLiteral("12 34-5x"));
    EXPECT_EQ(controller.code(), "12345");
    finish(controller.verify());
    EXPECT_EQ(controller.error(), "Enter the six digits from the email.");
    EXPECT_EQ(controller.state().kind(), AccountState::Kind::codeSent);
    // The one request is the code request. The short code added none, and the state stays at
    // codeSent so the user can correct it.
    EXPECT_EQ(service.requests().size(), 1);
}

// Sign-in passes through two signed-in states: first the account from the verify answer, then the
// same with the sessions from the refresh. The recorded states show both, where a look at the end
// would show only the last.
TEST_F(AccountControllerTest, SigningInShowsTheAccountThenItsSessionsAndCachesNoTokenOrRawID)
{
    FakeAccountService service;
    // Known to the service before the sign-in, so the session list afterwards has two entries,
    // with this computer's last.
    service.addSession(QStringLiteral("ana@example.com"),
                       DeviceInfo{QStringLiteral("Phone"), QStringLiteral("ios"), QStringLiteral("2.0"), {}});
    AccountController& controller = start({"--account-server", service.baseURL().toString()});
    QList<AccountState> states;
    // Without a context object the lambda runs directly inside the signal, so each entry is the
    // state as it was at that change.
    QObject::connect(&controller, &AccountController::stateChanged,
                     [&] { states.append(controller.state()); });

    controller.setEmail(QStringLiteral("ana@example.com"));
    finish(controller.requestCode());
    controller.setCode(FakeAccountService::signInCode());
    finish(controller.verify());

    ASSERT_EQ(states.size(), 3); // code sent, signed in, signed in with the sessions
    EXPECT_TRUE(states.at(1).snapshot()->sessions.isEmpty());
    EXPECT_EQ(states.at(1).snapshot()->account.email, "ana@example.com");
    ASSERT_EQ(states.at(2).snapshot()->sessions.size(), 2);
    EXPECT_EQ(controller.code(), "");
    EXPECT_EQ(controller.error(), std::nullopt);

    // The service knows this computer by its hashed id, never the raw one.
    const QString rawID = *m_fixture.deviceIDKeychain->loadDeviceID();
    const QList<AccountSession> known = service.sessions(QStringLiteral("ana@example.com"));
    ASSERT_EQ(known.size(), 2);
    EXPECT_EQ(known.last().device.id, DeviceIdentity::hashed(rawID));
    EXPECT_EQ(known.last().device.platform, "macOS");
    EXPECT_EQ(known.last().device.appVersion, AccountController::appVersion());
    EXPECT_FALSE(known.last().device.name.isEmpty());

    const QString token = *this->token(controller);
    // The cache is written after the state changes, so wait until it loads as the current
    // snapshot. Without this the file might not exist yet, and the two checks for absent text
    // would pass on an empty string.
    ASSERT_TRUE(processEventsUntil([&] { return AccountCache::load(cacheFile()) == controller.snapshot(); }));
    const QString cached = readFile(cacheFile());
    EXPECT_FALSE(cached.contains(token));
    EXPECT_FALSE(cached.contains(rawID));
}

// The wait is 30 seconds less the time since the last code, rounded up and never below zero. At
// 29.5 s the remaining 0.5 s reads as 1, so the count reaches 0 only when a request is really
// allowed; at 90 s it is 0, not -60.
TEST_F(AccountControllerTest, ANewCodeMayBeRequestedThirtySecondsAfterTheLast)
{
    AccountController& controller = startScripted();
    const QDateTime sentAt = m_fixture.clock->now();
    // No code has been sent yet, so there is nothing to wait for.
    EXPECT_EQ(controller.resendWait(sentAt), 0);
    controller.setEmail(QStringLiteral("ana@example.com"));
    finish(controller.requestCode());

    EXPECT_EQ(controller.resendWait(sentAt), 30);
    EXPECT_EQ(controller.resendWait(sentAt.addMSecs(29'500)), 1);
    EXPECT_EQ(controller.resendWait(sentAt.addSecs(30)), 0);
    EXPECT_EQ(controller.resendWait(sentAt.addSecs(90)), 0);
}

// Runs each operation against one failing call and compares everything the user or the next launch
// would notice: state, error, refresh note, token, sessions and cache.
TEST_F(AccountControllerTest, EachFailureEndsAsThePaneExpects)
{
    struct Case {
        const char* name;
        const char* call;
        JournalError error;
        std::function<QCoro::Task<>(AccountController&)> operation;
        AccountState::Kind state;
        std::optional<QString> shownError;
        // Kept apart from the error: a quiet refresh that fails leaves its message here and the
        // error empty.
        std::optional<QString> refreshNote;
        bool tokenKept;
        qsizetype sessions; // when signed in
    };
    const auto wrongCode = AccountText::message(AccountFailure::wrongCode);
    const auto network = JournalError::network(QStringLiteral("Not connected to the internet"));
    // Carries its own sign-in up to the code, because the failure under test is the one that ends
    // the sign-in. Only "verify" fails, so the code request in it succeeds.
    const auto verifyAgain = [](AccountController& controller) -> QCoro::Task<> {
        controller.setEmail(QStringLiteral("ana@example.com"));
        co_await controller.requestCode();
        controller.setCode(QStringLiteral("111111"));
        co_await controller.verify();
    };
    // The four rejections of a code give the same message and leave the user at the code step. A
    // 401 on the account ends the session, while a network failure keeps it. A 404 on a revoke
    // counts as done, so 2 sessions become 1. Sign-out completes on this computer even when the
    // service can't be reached.
    const Case cases[] = {
        {"wrong code 400", "verify", JournalError::providerRejected(400, "invalid_code"), verifyAgain,
         AccountState::Kind::codeSent, wrongCode, std::nullopt, false, 0},
        {"wrong code 401", "verify", JournalError::providerRejected(401, "x"), verifyAgain,
         AccountState::Kind::codeSent, wrongCode, std::nullopt, false, 0},
        {"wrong code 403", "verify", JournalError::providerRejected(403, "x"), verifyAgain,
         AccountState::Kind::codeSent, wrongCode, std::nullopt, false, 0},
        {"wrong code 422", "verify", JournalError::providerRejected(422, "x"), verifyAgain,
         AccountState::Kind::codeSent, wrongCode, std::nullopt, false, 0},
        {"refresh finds the session expired", "account", JournalError::providerRejected(401, "unauthorized"),
         [](AccountController& controller) { return controller.refresh(false); },
         AccountState::Kind::signedOut, signedOutText, std::nullopt, false, 0},
        {"quiet refresh offline", "account", network,
         [](AccountController& controller) { return controller.refresh(true); }, AccountState::Kind::signedIn,
         std::nullopt, AccountText::message(AccountFailure::network), true, 2},
        {"revoke of a session the service no longer knows", "revoke",
         JournalError::providerRejected(404, "not_found"),
         [](AccountController& controller) { return controller.revoke(QStringLiteral("phone")); },
         AccountState::Kind::signedIn, std::nullopt, std::nullopt, true, 1},
        {"sign-out offline", "logout", network,
         [](AccountController& controller) { return controller.signOut(); }, AccountState::Kind::signedOut,
         std::nullopt, std::nullopt, false, 0},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ModelFixture fixture;
        const auto model = startScripted(fixture);
        AccountController& controller = model->account();
        // The controller makes the device id on a worker at start; read it
        // only once that is done, or both sides would make one.
        AwaitTask::result(controller.deviceIDHash());
        const QString rawID = DeviceIdentity::rawID(*fixture.deviceIDKeychain);
        // The verify cases must start signed out; the others need a session to refresh, revoke or
        // end.
        if (QString::fromLatin1(testCase.call) != "verify") {
            signIn(controller);
        }
        // Set only after the sign-in, which makes an account call itself and would otherwise run
        // into the "account" failures.
        m_service->failure = std::make_exception_ptr(testCase.error);
        m_service->failing = {QString::fromLatin1(testCase.call)};

        finish(testCase.operation(controller));

        EXPECT_EQ(controller.state().kind(), testCase.state);
        EXPECT_EQ(controller.error(), testCase.shownError);
        EXPECT_EQ(controller.refreshNote(), testCase.refreshNote);
        EXPECT_EQ(controller.tokenStore()->secret(SecretKey::sessionToken).has_value(), testCase.tokenKept);
        EXPECT_FALSE(controller.isWorking());
        // The code field ends empty in each case, also after a rejected code, while the address
        // stays filled in for another try.
        EXPECT_EQ(controller.code(), "");
        EXPECT_EQ(controller.email(), "ana@example.com");
        if (testCase.state == AccountState::Kind::signedIn) {
            EXPECT_EQ(controller.snapshot()->sessions.size(), testCase.sessions);
            // The cache must follow the snapshot, so after the revoke it too holds one session, or
            // the phone would be back at the next load.
            EXPECT_TRUE(processEventsUntil([&] {
                return AccountCache::load(AccountCache::url(fixture.library)) == controller.snapshot();
            }));
        } else if (testCase.state == AccountState::Kind::signedOut) {
            // The cache goes with the session; the device id stays for the next sign-in.
            EXPECT_FALSE(QFile::exists(AccountCache::url(fixture.library)));
            EXPECT_EQ(fixture.deviceIDKeychain->loadDeviceID(), rawID);
        }
    }
}

// A refresh answer that arrives after the session it was asked about has
// ended or changed must not bring that old snapshot back.
TEST_F(AccountControllerTest, ARefreshThatLandsAfterASignOutOrARevokeIsDropped)
{
    struct Case {
        const char* name;
        std::function<QCoro::Task<>(AccountController&)> change;
        AccountState::Kind state;
        qsizetype sessions;
    };
    const Case cases[] = {
        {"sign-out", [](AccountController& controller) { return controller.signOut(); },
         AccountState::Kind::signedOut, 0},
        {"revoke", [](AccountController& controller) { return controller.revoke(QStringLiteral("phone")); },
         AccountState::Kind::signedIn, 1},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ModelFixture fixture;
        const auto model = startScripted(fixture);
        AccountController& controller = model->account();
        signIn(controller);

        // Placed after signIn, whose own refresh would otherwise wait here for a gate that nobody
        // opens.
        m_service->accountGate = std::make_shared<Gate>();
        QCoro::Task<> refreshing = controller.refresh(true);
        // Only once the call has reached the gate is the refresh surely under way for the old
        // session. Changing the session earlier could let the refresh start after the change and
        // prove nothing.
        ASSERT_TRUE(processEventsUntil([&] { return m_service->accountGate->arrivals() == 1; }));
        finish(testCase.change(controller));
        // Taken while the old answer is still held, so it shows the change alone and serves as the
        // yardstick for what follows.
        const AccountState changed = controller.state();
        // The held call now returns two sessions: one too many after the revoke, and two too many
        // after the sign-out.
        m_service->accountGate->open();
        finish(std::move(refreshing));

        EXPECT_EQ(controller.state(), changed);
        EXPECT_EQ(controller.state().kind(), testCase.state);
        // The storage thread works in order: once a later read is done, any
        // write the old answer could have queued has landed.
        finish(controller.loadFromDisk());
        EXPECT_EQ(controller.state(), changed);
        if (testCase.state == AccountState::Kind::signedIn) {
            // One session both in memory and on disk; a 2 in either place would mean that the old
            // answer got through.
            EXPECT_EQ(controller.snapshot()->sessions.size(), testCase.sessions);
            EXPECT_EQ(AccountCache::load(AccountCache::url(fixture.library)), controller.snapshot());
        } else {
            EXPECT_EQ(token(controller), std::nullopt);
            EXPECT_FALSE(QFile::exists(AccountCache::url(fixture.library)));
        }
    }
}

// A quiet refresh never raised isWorking; lowering it when it ends would let
// a second sign-out start beside the first.
TEST_F(AccountControllerTest, AQuietRefreshLeavesIsWorkingToTheOperationThatRaisedIt)
{
    AccountController& controller = startScripted();
    signIn(controller);
    // Two separate gates let the test end the refresh while the sign-out is still waiting for the
    // service.
    m_service->accountGate = std::make_shared<Gate>();
    m_service->logoutGate = std::make_shared<Gate>();

    QCoro::Task<> refreshing = controller.refresh(true);
    ASSERT_TRUE(processEventsUntil([&] { return m_service->accountGate->arrivals() == 1; }));
    EXPECT_FALSE(controller.isWorking());
    // Starts while the refresh is held: a quiet refresh does not count as work, so it does not
    // block a sign-out.
    QCoro::Task<> signingOut = controller.signOut();
    ASSERT_TRUE(processEventsUntil([&] { return m_service->logoutGate->arrivals() == 1; }));
    EXPECT_TRUE(controller.isWorking());

    m_service->accountGate->open();
    finish(std::move(refreshing));
    // The refresh has ended but the sign-out has not, so the flag must still be up.
    EXPECT_TRUE(controller.isWorking());
    finish(controller.signOut()); // returns at once: the first still runs
    // The second call never reached the service; it would have been counted even while held at the
    // gate.
    EXPECT_EQ(m_service->logouts, 1);

    m_service->logoutGate->open();
    finish(std::move(signingOut));
    EXPECT_FALSE(controller.isWorking());
    EXPECT_EQ(controller.state(), AccountState::signedOut());
    EXPECT_EQ(controller.error(), std::nullopt);
}

// The hourly check fetches only once the snapshot is a day old. The clock is
// moved one check at a time, waiting for each check to end (when it has
// scheduled the next); signing in one second later makes the 24th check
// find the snapshot a second short of a day.
TEST_F(AccountControllerTest, TheHourlyCheckFetchesOnlyASnapshotADayOld)
{
    // In seconds: exactly a day, which is old enough to fetch, and one second less, which is not.
    for (const qint64 age : {86400, 86399}) {
        SCOPED_TRACE(age);
        FakeAccountService service;
        ModelFixture fixture;
        auto model = fixture.make({"--account-server", service.baseURL().toString()});
        AccountController& controller = model->account();
        controller.setNow([clock = fixture.clock] { return clock->now(); });
        controller.start();
        // Of the requests made in this test only the account fetch is a GET, so the code request
        // and the verify do not count.
        const auto accountFetches = [&] {
            qsizetype fetches = 0;
            for (const auto& request : service.requests()) {
                fetches += request.method == "GET" ? 1 : 0;
            }
            return fetches;
        };
        // Moves the clock exactly to the next wake, then waits until a full check period lies
        // ahead again, which shows that the check has ended. Several hours in one jump would not
        // give each check its own turn.
        const auto nextCheck = [&] {
            const std::optional<double> wait = fixture.clock->nextWakeIn();
            ASSERT_TRUE(wait);
            fixture.clock->advance(*wait);
            ASSERT_TRUE(processEventsUntil(
                [&] { return fixture.clock->nextWakeIn() == AccountController::refreshCheckPeriod; }));
        };

        // The first check, 3 s after start, finds no session.
        nextCheck();
        EXPECT_TRUE(service.requests().isEmpty());
        // Moves 0 s or 1 s on from the first check, with the next one 3600 s after it. The 24th
        // check comes 86400 s after the first, so a snapshot fetched 1 s late is then 86399 s old.
        fixture.clock->advance(double(86400 - age));
        controller.setEmail(QStringLiteral("ana@example.com"));
        finish(controller.requestCode());
        controller.setCode(FakeAccountService::signInCode());
        finish(controller.verify());
        ASSERT_EQ(accountFetches(), 1); // the sign-in's own refresh
        const QDateTime fetched = controller.snapshot()->fetchedAt;

        // Checks 1 to 23. At the last of them the snapshot is at most 23 * 3600 = 82800 s old, so
        // no fetch may have been added.
        for (int hour = 1; hour < 24; ++hour) {
            nextCheck();
        }
        EXPECT_EQ(accountFetches(), 1);
        nextCheck();
        EXPECT_EQ(fetched.secsTo(fixture.clock->now()), age);
        if (age < 86400) {
            EXPECT_EQ(accountFetches(), 1);
            EXPECT_EQ(controller.snapshot()->fetchedAt, fetched);
        } else {
            EXPECT_EQ(accountFetches(), 2);
            // The clock stands still during the fetch, so the new snapshot carries exactly the
            // time of the check.
            EXPECT_EQ(controller.snapshot()->fetchedAt, fixture.clock->now());
        }
    }
}

// A token left by an earlier run leads to a fetch without any action by the user. With the
// self-test argument the controller schedules no check at all.
TEST_F(AccountControllerTest, AStoredSessionIsFetchedThreeSecondsAfterStartButNotUnderTheAccountSelfTest)
{
    for (const bool selfTest : {false, true}) {
        SCOPED_TRACE(selfTest ? "self-test" : "normal launch");
        FakeAccountService service;
        const QString token = service.addSession(QStringLiteral("ana@example.com"), DeviceInfo{});
        ModelFixture fixture;
        // Stored before the model is made, so the controller starts with a session it did not
        // create and no cached snapshot for it.
        fixture.keychain->setSecret(token, SecretKey::sessionToken);
        QStringList arguments{"--account-server", service.baseURL().toString()};
        if (selfTest) {
            arguments.append("--self-test-account");
        }
        auto model = fixture.make(arguments);
        AccountController& controller = model->account();
        controller.start();
        if (selfTest) {
            EXPECT_EQ(fixture.clock->pendingWakes(), 0);
            continue;
        }
        EXPECT_EQ(fixture.clock->nextWakeIn(), AccountController::firstRefreshCheck);
        // 2.9 s is just short of the first check at 3 s: its wake is still pending and nothing has
        // been sent. The 0.1 s below completes the wait.
        fixture.clock->advance(2.9);
        EXPECT_EQ(fixture.clock->pendingWakes(), 1);
        EXPECT_TRUE(service.requests().isEmpty());
        // A token without a cache reads as signed out until the fetch.
        fixture.clock->advance(0.1);
        ASSERT_TRUE(processEventsUntil([&] { return controller.isSignedIn(); }));
        EXPECT_EQ(controller.snapshot()->account.email, "ana@example.com");
    }
}

// The choice of store depends on what the model has: keychain and library give a chain of both, a
// library alone gives its file, and neither gives a store in memory. The three blocks share one
// fixture, and each model is gone before the next is made.
TEST_F(AccountControllerTest, TheDeviceIDLivesInTheKeychainFirstThenInTheLibrary)
{
    // The store the account starts with on this model.
    const auto startedStore = [](AppModel& model) {
        model.account().start();
        return model.account().deviceIDStore();
    };
    ModelFixture fixture;
    {
        auto model = fixture.make();
        const auto chain = std::dynamic_pointer_cast<FallbackDeviceIDStore>(startedStore(*model));
        ASSERT_TRUE(chain);
        ASSERT_EQ(chain->stores().size(), 2);
        // The order matters: the keychain is the first store of the chain and the file in the
        // library the second.
        EXPECT_EQ(chain->stores().at(0), fixture.deviceIDKeychain);
        const auto file = std::dynamic_pointer_cast<FileDeviceIDStore>(chain->stores().at(1));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->url(), DeviceIdentity::url(fixture.library));
    }
    {
        auto model = fixture.make({"--no-keychain"});
        const auto file = std::dynamic_pointer_cast<FileDeviceIDStore>(startedStore(*model));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->url(), DeviceIdentity::url(fixture.library));
    }
    {
        // A chosen library that has gone missing is not open.
        fixture.settings->setLibraryPath(fixture.folder("gone") + "/missing");
        auto model = fixture.make({"--no-keychain"});
        ASSERT_FALSE(model->store());
        // With no library open there is also no place for a cache, so its URL is empty.
        EXPECT_TRUE(std::dynamic_pointer_cast<InMemoryDeviceIDStore>(startedStore(*model)));
        EXPECT_EQ(model->account().cacheURL(), std::nullopt);
    }
}

TEST_F(AccountControllerTest, TheHashedDeviceIDReadsTheSameEveryTime)
{
    ModelFixture fixture;
    const auto model = startScripted(fixture);
    AccountController& controller = model->account();
    const QString first = AwaitTask::result(controller.deviceIDHash());
    // Later reads come from the cache; reading it must not use it up.
    const QString second = AwaitTask::result(controller.deviceIDHash());
    const QString third = AwaitTask::result(controller.deviceIDHash());
    // The raw id is read only after the first hash has been awaited, when the controller has
    // already made and stored it. Read sooner, it could be made here as well and differ.
    EXPECT_EQ(first, DeviceIdentity::hashed(DeviceIdentity::rawID(*fixture.deviceIDKeychain)));
    EXPECT_EQ(second, first);
    EXPECT_EQ(third, first);
    // Once the hash has been worked out it can be had without a task, and must be the same value.
    EXPECT_EQ(controller.cachedDeviceIDHash(), first);
}

TEST_F(AccountControllerTest, OpeningSettingsAsksForTheAccountTab)
{
    AccountController& controller = startScripted();
    // The request is a running count, so only its growth by one is checked, not its value.
    const qint64 before = m_model->settingsOpenRequest();
    controller.openSettings();
    EXPECT_EQ(controller.requestedTab(), "account");
    EXPECT_EQ(m_model->settingsOpenRequest(), before + 1);
}

} // namespace jg
