/*
 * Checks the calls that find out whether a vendor accepts the stored API key. Each check reads and
 * trims its key, sends one GET to the endpoint it is given and judges the answer, so a local
 * server can play either vendor. Acceptance is a true result, while a rejection, a missing key or
 * a transport failure arrives as a JournalError. The helpers turn both into text, which lets one
 * table compare the answers of both vendors.
 */
#include "JournalServices/Http/ProviderHealth.h"

#include "JournalServices/Http/ProviderSession.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

using namespace jg;
using jg::test::LoopbackServer;
using Reply = LoopbackServer::Reply;

namespace {

// The vendors' own answers.
const QByteArray elevenLabsUser =
    R"({"subscription":{"tier":"free","character_count":0},"is_new_user":false})";
const QByteArray elevenLabsInvalidKey =
    R"({"detail":{"status":"invalid_api_key","message":"Invalid API key"}})";
// The vendor recognised this key and only refuses the one operation. The ElevenLabs check
// therefore counts it as accepted, unlike the invalid key above.
const QByteArray elevenLabsMissingPermissions =
    R"({"detail":{"status":"missing_permissions","message":"The API key you used is missing the permission user_read to execute this operation."}})";
const QByteArray deepSeekModels =
    R"({"object":"list","data":[{"id":"deepseek-chat","object":"model","owned_by":"deepseek"}]})";
const QByteArray deepSeekAuthFailure =
    R"({"error":{"message":"Authentication Fails, Your api key: ****abcd is invalid","type":"authentication_error","param":null,"code":"invalid_request_error"}})";

enum class Vendor { elevenLabs, deepSeek };

// Passes no stop token, so the cancellation test calls the vendor's function itself.
bool check(Vendor vendor, const SecretStore& secrets, HTTPSession& session, const QUrl& endpoint)
{
    return vendor == Vendor::elevenLabs ? ProviderHealth::checkElevenLabs(secrets, session, endpoint)
                                        : ProviderHealth::checkDeepSeek(secrets, session, endpoint);
}

// The check's outcome as text: "accepted" or the error's description.
QString outcome(Vendor vendor, const SecretStore& secrets, HTTPSession& session, const QUrl& endpoint)
{
    try {
        // A check that returned false instead of throwing would give the text "false", which no
        // test expects, so it would show up as a mismatch.
        return check(vendor, secrets, session, endpoint) ? QStringLiteral("accepted")
                                                         : QStringLiteral("false");
    } catch (const JournalError& error) {
        return error.errorDescription();
    }
}

// The blanks and line breaks around the keys are deliberate: they let the header test see that the
// keys are trimmed before sending.
InMemorySecretStore bothKeys()
{
    return InMemorySecretStore({{SecretKey::elevenLabsAPIKey, QStringLiteral(" xi-key\n")},
                                {SecretKey::deepSeekAPIKey, QStringLiteral("  sk-key \n")}});
}

} // namespace

TEST(ProviderHealthTest, EndpointsAreTheVendorsHttpsReads)
{
    // Only the scheme and path are compared and nothing is sent. The other tests pass the local
    // server's address or a refused one instead.
    EXPECT_EQ(ProviderHealth::elevenLabsUserEndpoint().scheme(), QStringLiteral("https"));
    EXPECT_EQ(ProviderHealth::elevenLabsUserEndpoint().path(), QStringLiteral("/v1/user"));
    EXPECT_EQ(ProviderHealth::deepSeekModelsEndpoint().scheme(), QStringLiteral("https"));
    EXPECT_EQ(ProviderHealth::deepSeekModelsEndpoint().path(), QStringLiteral("/models"));
}

TEST(ProviderHealthTest, MissingOrBlankKeyFailsBeforeAnythingIsSent)
{
    LoopbackServer server;
    // The server would answer 200 to any request, so a check that sent a blank key would come back
    // as "accepted" and fail the comparison.
    server.replyAlways(Reply::json(200, "{}"));
    HTTPSession session(ProviderSession::configuration());
    InMemorySecretStore blank({{SecretKey::elevenLabsAPIKey, QStringLiteral("   ")},
                               {SecretKey::deepSeekAPIKey, QStringLiteral(" \n")}});
    InMemorySecretStore empty;
    // The casts give both list elements the same pointer type, which the loop's initializer list
    // needs.
    for (const SecretStore* store :
         {static_cast<const SecretStore*>(&blank), static_cast<const SecretStore*>(&empty)}) {
        EXPECT_EQ(outcome(Vendor::elevenLabs, *store, session, server.url()),
                  QStringLiteral("Missing API key: ELEVENLABS_API_KEY"));
        EXPECT_EQ(outcome(Vendor::deepSeek, *store, session, server.url()),
                  QStringLiteral("Missing API key: DEEPSEEK_API_KEY"));
    }
    // The right error text alone does not show when the key was checked. An empty request list
    // proves that nothing had been sent.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(ProviderHealthTest, VendorAnswersGiveAcceptanceOrTheRejection)
{
    struct Case {
        Vendor vendor;
        Reply reply;
        QString expected;
    };
    // Any 2xx status is accepted whatever the body holds, even an empty one or an HTML page, and
    // 300 is already a rejection. The missing_permissions exception is narrow: it holds for
    // ElevenLabs with 401 or 403, not with 404, not in upper case, and not for DeepSeek.
    // Rejections quote the body, or "No response body" when it is empty.
    const Case cases[] = {
        {Vendor::elevenLabs, Reply::json(200, elevenLabsUser), QStringLiteral("accepted")},
        {Vendor::elevenLabs, Reply::text(204, ""), QStringLiteral("accepted")},
        {Vendor::elevenLabs, Reply::text(200, "<html>captive portal</html>", "text/html"),
         QStringLiteral("accepted")},
        {Vendor::elevenLabs, Reply::text(300, "choose"),
         QStringLiteral("Provider rejected the request (300): choose")},
        {Vendor::elevenLabs, Reply::json(401, elevenLabsMissingPermissions), QStringLiteral("accepted")},
        {Vendor::elevenLabs, Reply::json(403, elevenLabsMissingPermissions), QStringLiteral("accepted")},
        {Vendor::elevenLabs, Reply::json(403, elevenLabsInvalidKey),
         QStringLiteral("Provider rejected the request (403): ") + QString::fromUtf8(elevenLabsInvalidKey)},
        {Vendor::elevenLabs, Reply::json(404, elevenLabsMissingPermissions),
         QStringLiteral("Provider rejected the request (404): ") +
             QString::fromUtf8(elevenLabsMissingPermissions)},
        {Vendor::elevenLabs, Reply::json(401, R"({"detail":{"status":"MISSING_PERMISSIONS"}})"),
         QStringLiteral(
             R"(Provider rejected the request (401): {"detail":{"status":"MISSING_PERMISSIONS"}})")},
        {Vendor::elevenLabs, Reply::text(401, ""),
         QStringLiteral("Provider rejected the request (401): No response body")},
        {Vendor::deepSeek, Reply::json(200, deepSeekModels), QStringLiteral("accepted")},
        {Vendor::deepSeek, Reply::text(204, ""), QStringLiteral("accepted")},
        {Vendor::deepSeek, Reply::json(401, deepSeekAuthFailure),
         QStringLiteral("Provider rejected the request (401): ") + QString::fromUtf8(deepSeekAuthFailure)},
        {Vendor::deepSeek, Reply::json(401, elevenLabsMissingPermissions),
         QStringLiteral("Provider rejected the request (401): ") +
             QString::fromUtf8(elevenLabsMissingPermissions)},
        {Vendor::deepSeek, Reply::json(403, elevenLabsMissingPermissions),
         QStringLiteral("Provider rejected the request (403): ") +
             QString::fromUtf8(elevenLabsMissingPermissions)},
        {Vendor::deepSeek, Reply::text(503, "Service Unavailable"),
         QStringLiteral("Provider rejected the request (503): Service Unavailable")},
    };
    LoopbackServer server;
    HTTPSession session(ProviderSession::configuration());
    const InMemorySecretStore secrets = bothKeys();
    for (const Case& c : cases) {
        // All rows share one server and one session, so the reply is set again before each check.
        // It does not depend on the path, which is why the DeepSeek rows can use /v1/user as well.
        server.replyAlways(c.reply);
        EXPECT_EQ(outcome(c.vendor, secrets, session, server.url(QStringLiteral("/v1/user"))), c.expected)
            << (c.vendor == Vendor::elevenLabs ? "elevenlabs " : "deepseek ") << c.reply.status;
    }
}

TEST(ProviderHealthTest, ChecksSendTheTrimmedKeyInTheVendorsHeader)
{
    LoopbackServer server;
    server.replyAlways(Reply::json(200, "{}"));
    HTTPSession session(ProviderSession::configuration());
    const InMemorySecretStore secrets = bothKeys();

    ASSERT_TRUE(ProviderHealth::checkElevenLabs(secrets, session, server.url(QStringLiteral("/v1/user"))));
    ASSERT_TRUE(ProviderHealth::checkDeepSeek(secrets, session, server.url(QStringLiteral("/models"))));

    const auto requests = server.requests();
    // Must be ASSERT, because the lines below index both entries. The checks ran one after the
    // other, so entry 0 is ElevenLabs and entry 1 is DeepSeek.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/v1/user");
    // The stored " xi-key\n" goes out as the bare key with no prefix. The Authorization header
    // must be absent, as the two vendors' headers may not be mixed.
    EXPECT_EQ(requests[0].header("xi-api-key"), std::optional<QByteArray>("xi-key"));
    EXPECT_EQ(requests[0].header("accept"), std::optional<QByteArray>("application/json"));
    EXPECT_FALSE(requests[0].header("authorization"));

    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].path, "/models");
    // Here "  sk-key \n" is trimmed first and then gets its prefix. Without trimming, the blanks
    // would end up between "Bearer" and the key.
    EXPECT_EQ(requests[1].header("authorization"), std::optional<QByteArray>("Bearer sk-key"));
    EXPECT_EQ(requests[1].header("accept"), std::optional<QByteArray>("application/json"));
    EXPECT_FALSE(requests[1].header("xi-api-key"));
}

TEST(ProviderHealthTest, TransportFailuresAreMappedAndCancellationIsNotAnError)
{
    HTTPSession session(ProviderSession::configuration());
    const InMemorySecretStore secrets = bothKeys();
    // Relies on nothing listening on port 1 of this machine, so the connection is refused without
    // any outside network.
    const QUrl refused(QStringLiteral("http://127.0.0.1:1/v1/user"));
    EXPECT_EQ(outcome(Vendor::elevenLabs, secrets, session, refused),
              QStringLiteral("Network problem: Cannot connect to the server"));
    EXPECT_EQ(outcome(Vendor::deepSeek, secrets, session, refused),
              QStringLiteral("Network problem: Cannot connect to the server"));

    std::stop_source stop;
    // Stop is requested before the check begins, so the outcome does not depend on timing. The
    // refused address would otherwise give a network error, so the expected cancelled error shows
    // that the stop request wins.
    stop.request_stop();
    try {
        ProviderHealth::checkDeepSeek(secrets, session, refused, stop.get_token());
        // Returning at all is wrong here, whether with true or false, since a cancelled check has
        // learned nothing about the key.
        ADD_FAILURE() << "a cancelled check returned";
    } catch (const JournalError& error) {
        EXPECT_EQ(error, JournalError::cancelled());
    }
}
