/*
 * Checks the self-test's account service together with the fake cloud whose token it is built on.
 * The fixture hands the cloud's token to the service, so verify returns the same string that the
 * cloud's request handler accepts as a bearer. One test tries sign-in codes; the other follows the
 * token from verify into account lookups and a cloud usage request.
 */
#include "JournalGlimm/SelfTest/CloudFakeAccountService.h"

#include "JournalCore/Support/JournalError.h"
#include "JournalGlimm/SelfTest/FakeCloudWorker.h"
#include "support/ThrownError.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

namespace jg {

namespace {

class CloudFakeAccountServiceTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    // Members are initialised in declaration order: the cloud needs the folder's path and the
    // service needs the cloud's token, so these three lines must keep their order.
    FakeCloudWorker cloud{folder.filePath("cloud")};
    CloudFakeAccountService service{cloud.token()};

    int cloudStatus(const QString& token)
    {
        FakeCloudRequest request{"GET", "/api/v1/cloud/usage", {{"authorization", "Bearer " + token}}, {}};
        const QByteArray reply = cloud.handle(request);
        // The reply is raw HTTP: "HTTP/1.1 " takes nine characters, so the three from index 9 are
        // the status, such as 200 or 401.
        return reply.mid(9, 3).toInt();
    }
};

TEST_F(CloudFakeAccountServiceTest, OnlyTheExactCodeSignsIn)
{
    // A space on either side, a last digit off by one and an empty code are all refused, so the
    // code is compared without trimming.
    for (const QString code : {" 913577", "913577 ", "913578", ""}) {
        EXPECT_EQ(test::thrownError([&] { service.verify("someone@example.invalid", code, {}, {}); }),
                  JournalError::providerRejected(400, "invalid_code: That code is not right."))
            << code.toStdString();
    }
    service.requestCode("anyone@example.invalid", "journalglimm", "en", {});
    const AccountVerification verification = service.verify("anyone@example.invalid", "913577", {}, {});
    EXPECT_EQ(verification.token, cloud.token());
    EXPECT_EQ(verification.account.id, "acc_cloud_selftest");
}

TEST_F(CloudFakeAccountServiceTest, TheVerifiedTokenReadsTheAccountAndIsTakenByTheCloud)
{
    // No code was requested in this test, so verify does not depend on an earlier requestCode.
    const QString token = service.verify("someone@example.invalid", "913577", {}, {}).token;
    const AccountDetails details = service.account(token, {});
    EXPECT_EQ(details.account.id, "acc_cloud_selftest");
    EXPECT_TRUE(details.sessions.isEmpty());
    EXPECT_EQ(service.account(token, QStringLiteral("device"), {}), details);
    EXPECT_EQ(cloudStatus(token), 200);

    for (const QString& other : {token + " ", QStringLiteral("gl-cloud-other")}) {
        EXPECT_EQ(test::thrownError([&] { service.account(other, {}); }),
                  JournalError::providerRejected(401, "unauthorized"));
        EXPECT_EQ(test::thrownError([&] { service.account(other, QStringLiteral("device"), {}); }),
                  JournalError::providerRejected(401, "unauthorized"));
        EXPECT_EQ(cloudStatus(other), 401);
    }

    // Neither call ends the session here: the same token still reads equal details and the cloud
    // still answers 200.
    service.logout(token, {});
    service.revokeSession("s_1", token, {});
    EXPECT_EQ(service.account(token, {}), details);
    EXPECT_EQ(cloudStatus(token), 200);
}

} // namespace

} // namespace jg
