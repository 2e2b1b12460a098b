#include "JournalCore/Support/JournalError.h"
#include "JournalGlimm/SelfTest/RoutingFakeAccountService.h"
#include "JournalGlimm/SelfTest/SelfTestAccountService.h"
#include "JournalServices/Account/AccountInput.h"
#include "support/ThrownError.h"

#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <QRegularExpression>

namespace jg {

namespace {

// These two values differ only in the last field. The session list shows this computer without a
// device ID, while a sign-in carries "hashed-id", which the fake records.
const DeviceInfo thisComputer{"desk", "macOS", "0.1.0", std::nullopt};
const DeviceInfo signingIn{"desk", "macOS", "0.1.0", QStringLiteral("hashed-id")};

// The same 401 answers an expired token and a token the fake never issued, so callers cannot tell
// the two apart.
const JournalError sessionExpired =
    JournalError::providerRejected(401, QStringLiteral("unauthorized: Session expired"));

class SelfTestAccountServiceTest : public ::testing::Test {
protected:
    SelfTestAccountService service{[] { return QDateTime::currentDateTimeUtc(); },
                                   [] {
                                       return thisComputer;
                                   }};
    // Members are initialised in declaration order, so this has to stay below service, whose token
    // it reads.
    const QString token = service.token();
};

TEST_F(SelfTestAccountServiceTest, AWrongCodeIsCountedAndRefusedThenTheRightOneSignsIn)
{
    // A refused attempt still counts and still records its device ID; only the token is withheld.
    EXPECT_EQ(test::thrownError([&] { service.verify("someone@example.invalid", "000000", signingIn, {}); }),
              JournalError::providerRejected(400, QStringLiteral("invalid_code: That code is not right.")));
    EXPECT_EQ(service.verifyCount(), 1);
    EXPECT_EQ(service.verifyDeviceIDs(), QList<std::optional<QString>>{QStringLiteral("hashed-id")});

    // The address differs from the first attempt and the device has no ID, so the code alone
    // decides. The absent ID is recorded as nullopt, which keeps one list entry per attempt.
    const AccountVerification verification =
        service.verify("anyone@else.invalid", SelfTestAccountService::code, DeviceInfo{}, {});
    EXPECT_EQ(service.verifyCount(), 2);
    EXPECT_EQ(service.verifyDeviceIDs(),
              (QList<std::optional<QString>>{QStringLiteral("hashed-id"), std::nullopt}));
    EXPECT_EQ(verification.token, token);
    EXPECT_EQ(verification.account.id, "acc_selftest");
    // The prefix is followed by a lower-case UUID without braces, in groups of 8, 4, 4, 4 and 12
    // hex digits.
    EXPECT_TRUE(QRegularExpression("^gl-selftest-[0-9a-f]{8}-([0-9a-f]{4}-){3}[0-9a-f]{12}$")
                    .match(token)
                    .hasMatch());
}

TEST_F(SelfTestAccountServiceTest, AfterExpiryEverySessionCallIsRefusedUntilTheNextSignIn)
{
    service.expireTokens();
    // The list is run twice, first refused and then accepted, so each lambda must be repeatable
    // and use the token captured by reference.
    const QList<std::function<void()>> calls{
        [&] { service.account(token, QStringLiteral("hashed-id"), {}); },
        [&] { service.account(token, {}); },
        [&] { service.logout(token, {}); },
        [&] { service.revokeSession("s_web", token, {}); },
    };
    for (const auto& call : calls) {
        EXPECT_EQ(test::thrownError(call), sessionExpired);
    }
    // A refused session call leaves no trace in the counters or lists, unlike a refused verify.
    EXPECT_EQ(service.accountCount(), 0);
    EXPECT_EQ(service.logoutCount(), 0);
    EXPECT_TRUE(service.revoked().isEmpty());
    EXPECT_TRUE(service.accountDeviceIDs().isEmpty());

    // Signing in makes the old token string valid again instead of issuing a new one, which is why
    // the same lambdas now succeed.
    EXPECT_EQ(service.verify("a@b.invalid", SelfTestAccountService::code, signingIn, {}).token, token);
    for (const auto& call : calls) {
        EXPECT_NO_THROW(call());
    }
    // Two of the four calls are account reads. The revocation runs after the logout with the same
    // token, so logging out does not end the token here.
    EXPECT_EQ(service.accountCount(), 2);
    EXPECT_EQ(service.logoutCount(), 1);
    EXPECT_EQ(service.revoked(), QStringList{"s_web"});
}

TEST_F(SelfTestAccountServiceTest, AnotherTokenIsRefusedAsExpired)
{
    const QString other = token + "x";
    EXPECT_EQ(test::thrownError([&] { service.account(other, {}); }), sessionExpired);
    EXPECT_EQ(test::thrownError([&] { service.logout(other, {}); }), sessionExpired);
    // "nope" names no session, yet the answer is 401 and not 404: the token is checked before the
    // session is looked up.
    EXPECT_EQ(test::thrownError([&] { service.revokeSession("nope", other, {}); }), sessionExpired);
    EXPECT_EQ(service.accountCount(), 0);
}

TEST_F(SelfTestAccountServiceTest, AccountReadsRecordTheDeviceIDTheyCarry)
{
    const AccountDetails details = service.account(token, QStringLiteral("hashed-id"), {});
    // The overload without a device ID adds a nullopt entry and is not skipped.
    service.account(token, {});
    EXPECT_EQ(service.accountDeviceIDs(),
              (QList<std::optional<QString>>{QStringLiteral("hashed-id"), std::nullopt}));
    EXPECT_EQ(service.accountCount(), 2);

    EXPECT_EQ(details.account, service.accountRecord());
    // Session times are taken relative to the account's creation time, so the test does not depend
    // on the clock: 7200 seconds is two hours earlier and 259200 is three days.
    const QDateTime created = details.account.createdAt;
    const QList<AccountSession> expected{
        {"s_mac", thisComputer, created, true},
        {"s_web", DeviceInfo{"Safari on iPhone", "web", "web-0.3.0", std::nullopt}, created.addSecs(-7200),
         false},
        {"s_tg", DeviceInfo{"Telegram", "telegram", "bot-0.2.0", std::nullopt}, created.addSecs(-259200),
         false},
    };
    EXPECT_EQ(details.sessions, expected);
    EXPECT_EQ(service.sessions(), expected);
}

TEST_F(SelfTestAccountServiceTest, RevokedSessionsAreGoneForGood)
{
    service.revokeSession("s_web", token, {});
    QStringList left;
    for (const AccountSession& session : service.sessions()) {
        left.append(session.id);
    }
    EXPECT_EQ(left, QStringList({"s_mac", "s_tg"}));
    // The second attempt finds nothing to revoke, and the list of revoked IDs does not gain a
    // duplicate.
    EXPECT_EQ(test::thrownError([&] { service.revokeSession("s_web", token, {}); }),
              JournalError::providerRejected(404, QStringLiteral("not_found: No such session")));
    EXPECT_EQ(service.revoked(), QStringList{"s_web"});

    // Even the current session can be revoked, and the token still reads the account afterwards.
    // What remains is "s_tg", which does not become current in its place.
    service.revokeSession("s_mac", token, {});
    const QList<AccountSession> sessions = service.account(token, {}).sessions;
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_FALSE(sessions.first().current);
    EXPECT_EQ(service.revoked(), QStringList({"s_web", "s_mac"}));
}

TEST_F(SelfTestAccountServiceTest, ACodeRequestAnswersAfterTheDelayWithItsTextsUnchanged)
{
    // The steady clock cannot jump when the system time is set. Only a lower bound is checked, so
    // a slow machine does not fail the test.
    const auto start = std::chrono::steady_clock::now();
    service.requestCode(" Someone@Example.invalid ", "mac", "id-ID", {});
    EXPECT_GE(std::chrono::steady_clock::now() - start, SelfTestAccountService::answerDelay);
    // The blanks and capitals must come back exactly as passed; the fake does not normalise the
    // address.
    const SelfTestAccountService::CodeRequest sent{" Someone@Example.invalid ", "mac", "id-ID"};
    EXPECT_EQ(service.requestCodes(), QList<SelfTestAccountService::CodeRequest>{sent});
}

TEST_F(SelfTestAccountServiceTest, AStopDuringTheDelayCancelsAndRecordsNothing)
{
    const QList<std::function<void(std::stop_token)>> calls{
        [&](std::stop_token stop) { service.requestCode("a@b.invalid", "mac", "en", stop); },
        [&](std::stop_token stop) {
            service.verify("a@b.invalid", SelfTestAccountService::code, signingIn, stop);
        },
    };
    for (const auto& call : calls) {
        // The call blocks for its delay, so it runs on a thread of its own while this one requests
        // the stop. The code given to verify is the right one, so only the stop can make it fail.
        std::stop_source source;
        auto running = std::async(std::launch::async,
                                  [&] { return test::thrownError([&] { call(source.get_token()); }); });
        source.request_stop();
        EXPECT_EQ(running.get(), JournalError::cancelled());
    }
    EXPECT_TRUE(service.requestCodes().isEmpty());
    EXPECT_EQ(service.verifyCount(), 0);
    EXPECT_TRUE(service.verifyDeviceIDs().isEmpty());
}

TEST(RoutingFakeAccountServiceTest, SignsInWithItsCodeAndKnowsOnlyItsToken)
{
    RoutingFakeAccountService service;
    EXPECT_TRUE(QRegularExpression("^gl-routing-[0-9a-f]{8}-([0-9a-f]{4}-){3}[0-9a-f]{12}$")
                    .match(service.token())
                    .hasMatch());
    service.requestCode("x@y.invalid", "mac", "en", {});
    EXPECT_EQ(test::thrownError([&] { service.verify("x@y.invalid", "739105", signingIn, {}); }),
              JournalError::providerRejected(400, QStringLiteral("invalid_code: That code is not right.")));
    const AccountVerification verification =
        service.verify("any@where.invalid", RoutingFakeAccountService::code, signingIn, {});
    EXPECT_EQ(verification.token, service.token());
    EXPECT_EQ(verification.account.id, "acc_routing");

    const AccountDetails details = service.account(service.token(), QStringLiteral("hashed-id"), {});
    EXPECT_EQ(details.account, verification.account);
    EXPECT_TRUE(details.sessions.isEmpty());
    // The message is the bare "unauthorized", without the "Session expired" text of the other
    // fake.
    EXPECT_EQ(test::thrownError([&] { service.account("other", {}); }),
              JournalError::providerRejected(401, QStringLiteral("unauthorized")));
    // Logout and revocation accept a foreign token, and even a session ID that does not exist.
    EXPECT_NO_THROW(service.logout("other", {}));
    EXPECT_NO_THROW(service.revokeSession("s_none", "other", {}));
}

// The scenarios type the fakes' addresses into the sign-in field.
TEST(FakeAccountAddresses, AreAcceptedAsTheyAre)
{
    RoutingFakeAccountService routing;
    SelfTestAccountService selfTest([] { return QDateTime::currentDateTimeUtc(); },
                                    [] { return thisComputer; });
    for (const QString& email : {routing.accountRecord().email, selfTest.accountRecord().email}) {
        // Normalising must change nothing, so that the address typed equals the one in the account
        // record. The .invalid domain is reserved and can never receive mail.
        EXPECT_EQ(AccountInput::normalizedEmail(email), email);
        EXPECT_TRUE(email.endsWith(".invalid"));
    }
}

} // namespace

} // namespace jg
