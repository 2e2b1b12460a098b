// The account self-test: run by the built application against its own
// in-memory account service, on a library of its own, and in process on a
// model without a library.
#include "JournalGlimm/SelfTest/AccountSelfTest.h"

#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Account/AccountText.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/SelfTest/SelfTestAccountService.h"
#include "JournalGlimm/SelfTest/SelfTests.h"
#include "JournalServices/Account/AccountCache.h"
#include "JournalServices/Account/AccountClient.h"
#include "support/AppRun.h"
#include "support/LogRecorder.h"
#include "support/LoopbackServer.h"
#include "support/ModelFixture.h"
#include "support/SelfTestLines.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

namespace jg {

namespace {

using test::AppRun;
using test::LoopbackServer;
using test::processEventsUntil;

// Lines from scenarioLines() are compared without this prefix, those from the LogRecorder with it,
// so the in-process tests add it to what they expect.
const QString accountPrefix = QStringLiteral("self-test-account: ");

// The check labels every run writes, values in brackets and quotes masked.
const QStringList signInLabels{
    "Settings opens on the Account tab",
    "starts signed out",
    "a bad email is refused locally",
    "code sent to the normalized email",
    "request-code sent once with client mac, locale en",
    "Resend waits 30 s",
    "Resend offered after 30 s",
    "wrong code shows '…'",
    "still waiting for the code after a wrong one",
    "no token after a wrong code",
    "code field keeps digits only",
    "signed in with the right code",
    "token stored in the secret store",
    "cache written",
    "the cache never holds the token",
    "devices loaded (…)",
    "device id is 64 lowercase hex (…)",
    "verify sends device.id (…)",
    "GET /account sends X-GL-Device-Id (…)",
};
// Expected only in runs with --no-keychain, between the sign-in and the sign-out labels. The tests
// join the lists and compare them in order, so moving a check in the self-test means moving its
// label here.
const QStringList deviceFileLabels{
    "the raw id lives in .cache/device-id and only its hash is sent",
    "the account cache never holds the raw device id",
    "device id is stable across reads",
};
// These follow straight after the sign-in labels when the run uses private in-memory stores, and
// after the device file labels otherwise.
const QStringList signOutLabels{
    "revoke removes the device (…)",
    "this Mac stays",
    "signed out",
    "token gone",
    "cache gone",
    "logout sent once",
    "email kept for the next sign-in",
    "the device id survives sign-out",
    "signing in again sends the same device id",
    "401 signs out: '…'",
    "401 clears token and cache",
    "cache + token load as signed in",
    "no account",
};

// Fixes the prefix for the shared helper of the same name; the test:: qualifier in the body keeps
// the call from being taken for this function.
QStringList scenarioLines(const QString& output)
{
    return test::scenarioLines(output, accountPrefix);
}

// The labels of the checks that passed or failed, in order, with what they
// report in brackets or quotes masked.
QStringList maskedLabels(const QStringList& lines)
{
    // The bracket pattern stops at the first closing bracket, so "devices loaded (2)" becomes
    // "devices loaded (…)". The quote pattern is greedy and reaches to the last quote of the line,
    // so a message with an apostrophe in it, such as 'That isn't right', still collapses to a
    // single '…'.
    return test::checkLabels(lines,
                             {{QRegularExpression(QStringLiteral("\\([^)]*\\)")), QStringLiteral("(…)")},
                              {QRegularExpression(QStringLiteral("'.*'")), QStringLiteral("'…'")}});
}

// A file that cannot be opened is recorded as a failure and then hashed as empty data, so two
// unreadable files would compare equal but the test would still fail.
QByteArray sha256(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Runs the built application's account self-test on a library of its own,
// in a private home, until it ends.
class AccountSelfTestRunTest : public ::testing::Test {
protected:
    // Derived from the library path with the application's own function, so the test looks at the
    // very file the run reads and writes.
    QString cacheFile() const { return AccountCache::url(m_library.path()); }

    // Standard error of the run; its exit code in `exitCode`.
    QString runScenario(const QStringList& more)
    {
        const QString home = m_home.path();
        // HOME and the XDG directories all point into a temporary directory, which keeps the run
        // away from the settings and data of whoever runs the tests. LANGUAGE is fixed to en
        // because the expected labels are English and one of them names the locale. The caller's
        // arguments come last.
        AppRun run(m_runtime.path(),
                   QStringList{QStringLiteral("--library"), m_library.path(),
                               QStringLiteral("--self-test-account"), QStringLiteral("--no-env")} +
                       more,
                   {{QStringLiteral("HOME"), home},
                    {QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config")},
                    {QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share")},
                    {QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache")},
                    {QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state")},
                    {QStringLiteral("LANGUAGE"), QStringLiteral("en")},
                    {QStringLiteral("GL_SELFTEST_TIMEOUT"), QStringLiteral("120")},
                    {QStringLiteral("GL_SELFTEST_HOLD"), QString()}});
        EXPECT_TRUE(run.waitForExit()) << run.output().toStdString();
        // An exit code means something only after a normal exit, so a crash is reported separately
        // here.
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        exitCode = run.exitCode();
        return run.output();
    }

    // Stays -1 until a run has ended, so a check for 0 cannot pass by accident. The three
    // directories are new for each test and removed with it, but several runs within one test
    // share them.
    int exitCode = -1;
    QTemporaryDir m_runtime;
    QTemporaryDir m_home;
    QTemporaryDir m_library;
};

} // namespace

// No extra arguments: the run announces its in-memory stores and leaves out the device file
// checks. It writes and clears an account cache in the same library, so the earlier file has to be
// restored at the end.
TEST_F(AccountSelfTestRunTest, WithTheKeyringUsesPrivateStoresAndPutsTheAccountCacheBackByteForByte)
{
    // A cache another sign-in left: the run must not lose it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(cacheFile()).path()));
    // A fixed UTC time keeps the saved snapshot independent of the day of the test; the later date
    // in it comes out as 2026-03-04T09:00:00Z.
    const QDateTime created = QDateTime::fromString(QStringLiteral("2026-03-01T09:00:00Z"), Qt::ISODate);
    AccountCache::save(
        AccountSnapshot{Account{QStringLiteral("acc_mine"), QStringLiteral("me@example.org"), created},
                        {},
                        created.addDays(3)},
        cacheFile());
    // Taken before the run starts, as the reference for the comparison at the end. Hashing the
    // contents ignores file times, so a file that was removed and rewritten identically still
    // counts as restored.
    const QByteArray before = sha256(cacheFile());

    const QString output = runScenario({});
    const QStringList lines = scenarioLines(output);

    EXPECT_EQ(exitCode, 0) << output.toStdString();
    EXPECT_TRUE(lines.contains("no --no-keychain: using private in-memory token and device id stores"))
        << output.toStdString();
    EXPECT_EQ(maskedLabels(lines), signInLabels + signOutLabels) << output.toStdString();
    // The verdict and "complete" must be the last two lines, in this order; nothing may be
    // reported after them.
    EXPECT_EQ(lines.mid(lines.size() - 2), QStringList({"all checks passed", "complete"}))
        << output.toStdString();
    // Fatal, so that a missing cache is reported as such and is not hashed as an unreadable file.
    ASSERT_TRUE(QFileInfo::exists(cacheFile()));
    EXPECT_EQ(sha256(cacheFile()), before);
}

// With --no-keychain the device file labels join the list, and --account-server adds one more
// check at the very end, after the sign-out labels.
TEST_F(AccountSelfTestRunTest, WithoutTheKeychainChecksTheDeviceFileAndAnUnreachableServer)
{
    // Nothing listens on port 1.
    const QString output = runScenario({QStringLiteral("--no-keychain"), QStringLiteral("--account-server"),
                                        QStringLiteral("http://127.0.0.1:1")});
    const QStringList lines = scenarioLines(output);

    EXPECT_EQ(exitCode, 0) << output.toStdString();
    EXPECT_FALSE(lines.contains("no --no-keychain: using private in-memory token and device id stores"));
    // The start line shows that the run took up the library, the server address and the language
    // it was given.
    EXPECT_TRUE(lines.contains("start cache=" + cacheFile() + " server=http://127.0.0.1:1 language=en"))
        << output.toStdString();
    EXPECT_EQ(maskedLabels(lines), signInLabels + deviceFileLabels + signOutLabels +
                                       QStringList{"unreachable --account-server reads as '…'"})
        << output.toStdString();
    // The message is looked up in the English table by name, matching the run's LANGUAGE and not
    // depending on the language of this test process. The second argument of value() makes a
    // missing translation fall back to the key itself.
    const QString network = L10n::table(QStringLiteral("en"))
                                .value(AccountText::messageKey(AccountFailure::network),
                                       AccountText::messageKey(AccountFailure::network));
    EXPECT_TRUE(lines.contains("ok unreachable --account-server reads as '" + network + "'"))
        << output.toStdString();
    EXPECT_EQ(lines.mid(lines.size() - 2), QStringList({"all checks passed", "complete"}));
    // There was no cache before the run, so none is left.
    EXPECT_FALSE(QFileInfo::exists(cacheFile()));
}

// Both addresses must lead to the same skip line, and the ordinary checks must still all pass.
TEST_F(AccountSelfTestRunTest, AServerOfTheProductOnlyWritesTheSkipLine)
{
    const QUrl product = AccountClient::defaultBaseURL();
    // Resolving a relative reference keeps the scheme and host of the product's address and
    // changes only the path, so the first entry is a different URL on the same host.
    const QStringList servers{
        product.resolved(QUrl(QStringLiteral("elsewhere"))).toString(),
        // Plain http to another machine is refused and read as the product's own.
        QStringLiteral("http://account.example.org/api/v1"),
    };
    // Both passes use the same library and home, so the second run starts from whatever the first
    // one left there.
    for (const QString& server : servers) {
        SCOPED_TRACE(server.toStdString());
        const QString output =
            runScenario({QStringLiteral("--no-keychain"), QStringLiteral("--account-server"), server});
        const QStringList lines = scenarioLines(output);

        EXPECT_EQ(exitCode, 0) << output.toStdString();
        // The host named is the product's in both passes, even though the second address was given
        // with another host.
        EXPECT_TRUE(lines.contains("skipped the --account-server check: it points at " + product.host()))
            << output.toStdString();
        // The skip line is neither a pass nor a failure, so it adds no label and the list ends
        // with the sign-out checks.
        EXPECT_EQ(maskedLabels(lines), signInLabels + deviceFileLabels + signOutLabels)
            << output.toStdString();
        EXPECT_EQ(lines.mid(lines.size() - 2), QStringList({"all checks passed", "complete"}));
    }
}

TEST_F(AccountSelfTestRunTest, AServerThatAnswersFailsTheUnreachableCheckAndStillExitsZero)
{
    LoopbackServer server;
    // Every request gets an empty 204, so the server counts as reachable and the check that
    // expects a network failure has to fail.
    server.replyAlways(LoopbackServer::Reply::text(204, {}));
    const QString output = runScenario(
        {QStringLiteral("--no-keychain"), QStringLiteral("--account-server"), server.url().toString()});
    const QStringList lines = scenarioLines(output);

    // A failed check does not change the exit code: 0 says only that the run got to its end.
    // Whoever needs the verdict must read the last lines.
    EXPECT_EQ(exitCode, 0) << output.toStdString();
    EXPECT_TRUE(lines.contains("FAIL unreachable server should fail")) << output.toStdString();
    EXPECT_EQ(lines.mid(lines.size() - 2),
              QStringList({"1 check(s) failed: unreachable server should fail", "complete"}))
        << output.toStdString();
    // Exactly one request: the sign-in steps talk to the in-memory service, and only the
    // unreachable check goes to the given address. The assertion is fatal because first() needs a
    // non-empty list.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests().first().path.endsWith("auth/request-code"));
}

// In process: a model whose library never opened.
TEST(AccountSelfTestModelTest, WithoutALibraryOnlyTheLibraryCheckFailsAndTheControllerIsPutBack)
{
    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model = fixture.make();
    AccountController& account = model->account();
    // The service, auto-verify and the clock are all set to unusual values first, so the checks at
    // the end can tell that the run reset them. They are not returned to these values but to none,
    // true and a current clock.
    account.setServiceOverride(
        std::make_shared<SelfTestAccountService>([] { return QDateTime(); }, [] { return DeviceInfo{}; }));
    account.setAutoVerify(false);
    // Stuck at second 0, so any later time from now() proves that this function has been replaced.
    account.setNow([] { return QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc()); });

    test::LogRecorder logs;
    // A counter and not a flag, so that a second call to quit would show up in the check below.
    int quits = 0;
    AccountSelfTest::run(*model, [&quits] { ++quits; });
    ASSERT_TRUE(processEventsUntil([&] {
        // Each poll pushes the fixture's clock on by half a unit, so waits on that clock end
        // without the test sitting them out.
        fixture.clock->advance(0.5);
        return quits > 0;
    }));
    // Compared as a complete list: after the failed library check no other check may leave a line,
    // yet the summary and "complete" are still written.
    EXPECT_EQ(logs.linesStartingWith(accountPrefix),
              QStringList({accountPrefix + "FAIL library open",
                           accountPrefix + "1 check(s) failed: library open", accountPrefix + "complete"}));
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(account.serviceOverride(), nullptr);
    EXPECT_TRUE(account.autoVerify());
    EXPECT_GT(account.now()().toSecsSinceEpoch(), 0);
}

// In process, started by the launch work of a model with a library: the
// refused address never reaches the service, the careless one reaches it once.
TEST(AccountSelfTestModelTest, OneCodeRequestReachesTheServiceWithTheClientAndTheInterfaceLanguage)
{
    test::ModelFixture fixture;
    int quits = 0;
    // The task is registered before the model is made and started, and stands in for the
    // application's real quit with a counter. It holds a reference to the local quits, so it must
    // not outlive this test.
    SelfTests::addTask(QStringLiteral("self-test-account"), [&quits](AppModel& model) {
        return AccountSelfTest::run(model, [&quits] { ++quits; });
    });
    // The argument carries the name the task was registered under; that is how the launch work
    // comes to run it.
    std::unique_ptr<AppModel> model = fixture.make({"--self-test-account"});
    // The fake is made by the run and handed back when it ends: keep it.
    std::shared_ptr<AccountService> service;
    // Connected before start(), because the run sets its service only once it is under way. The
    // signal also comes when the override is cleared, so only a non-null service is stored;
    // otherwise the clearing would wipe the pointer kept here.
    QObject::connect(&model->account(), &AccountController::serviceOverrideChanged, [&] {
        if (model->account().serviceOverride()) {
            service = model->account().serviceOverride();
        }
    });
    // Created before start(), so that the first lines of the run are recorded too.
    test::LogRecorder logs;
    model->start();
    // The clock advances by 0.25 a poll, while the 60 seconds limit real time, so a run that hangs
    // ends the wait instead of blocking the suite.
    const bool ended = processEventsUntil(
        [&] {
            fixture.clock->advance(0.25);
            return quits > 0;
        },
        std::chrono::seconds(60));
    // Replaces the task with an empty one before the first assertion that could leave the
    // function; otherwise a failure would leave a lambda behind that refers to a dead counter.
    SelfTests::addTask(QStringLiteral("self-test-account"), {});
    ASSERT_TRUE(ended) << logs.linesStartingWith(accountPrefix).join('\n').toStdString();
    // The cast gives null if the run used some other kind of service, and the assertion then stops
    // the test before the fake is read.
    const auto fake = std::dynamic_pointer_cast<SelfTestAccountService>(service);
    ASSERT_NE(fake, nullptr);
    const QString address = fake->accountRecord().email;
    // The sign-in again of the later steps is the second request.
    ASSERT_FALSE(fake->requestCodes().isEmpty());
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // commas inside would split the macro's arguments.
    EXPECT_EQ(fake->requestCodes().first(),
              (SelfTestAccountService::CodeRequest{address, QStringLiteral("mac"), L10n::language()}));
    // One request for the first sign-in and one for signing in again; the refused address would
    // have made it three.
    EXPECT_EQ(fake->requestCodes().size(), 2);
    const QStringList lines = logs.linesStartingWith(accountPrefix);
    EXPECT_TRUE(lines.contains(accountPrefix + "ok a bad email is refused locally"));
    EXPECT_TRUE(lines.contains(accountPrefix + "ok code sent to the normalized email"));
    // Unlike the runs in a separate process, this one uses the language of the test process, so
    // the locale is asked for and not written as en.
    EXPECT_TRUE(lines.contains(accountPrefix + "ok request-code sent once with client mac, locale " +
                               L10n::language()))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(accountPrefix + "ok code field keeps digits only"));
    EXPECT_TRUE(lines.contains(accountPrefix + "ok signed in with the right code"));
    EXPECT_EQ(lines.last(), accountPrefix + "complete");
    // The run signs in more than once on this very controller, so being signed out here shows that
    // it cleaned up after itself.
    EXPECT_FALSE(model->account().isSignedIn());
}

} // namespace jg
