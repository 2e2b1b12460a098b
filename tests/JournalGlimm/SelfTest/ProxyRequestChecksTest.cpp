/*
 * Checks how recorded proxy requests are sorted into speech and chat routes and whether each
 * route's requests carry the right credentials. The tests build requests by hand and pass them as
 * lists to the selecting and authorizing functions, so no server or network is involved. Selection
 * looks at the path alone; authorization then judges only the requests selected for its own route.
 */
#include "JournalGlimm/SelfTest/ProxyRequestChecks.h"

#include <gtest/gtest.h>

using namespace jg;

namespace {

const QString bearer = ProxyRequestChecks::expectedAuthorization(QStringLiteral("tok-1"));

// Without a second argument the request carries the correct bearer; an explicit {} means no
// headers at all. Header names are written in lower case.
ProxyRequest request(const QString& path, QHash<QString, QString> headers = {{"authorization", bearer}})
{
    return ProxyRequest{QStringLiteral("POST"), path, std::move(headers), {}};
}

} // namespace

TEST(ProxyRequestChecksTest, NoRequestsSelectNothingAndPassBothTests)
{
    EXPECT_TRUE(ProxyRequestChecks::speechRequests({}).isEmpty());
    EXPECT_TRUE(ProxyRequestChecks::chatRequests({}).isEmpty());
    // True for an empty list means only that no request was wrong, not that one was made. A caller
    // that needs a request has to check for it separately.
    EXPECT_TRUE(ProxyRequestChecks::speechRequestsAuthorized({}, bearer));
    EXPECT_TRUE(ProxyRequestChecks::chatRequestsAuthorized({}, bearer));
}

TEST(ProxyRequestChecksTest, RoutesAreSelectedOnlyByTheExactEndOfThePath)
{
    const QList<ProxyRequest> recorded{
        request("/api/v1/ai/elevenlabs/speech-to-text"),
        request("/api/v1/ai/deepseek/chat/completions"),
        request("/api/v1/ai/deepseek/chat/completions/extra"),
        request("/api/v1/ai/elevenlabs/speech-to-text?model=x"),
        request("/proxy/elevenlabs/speech-to-text"),
        request("/api/v1/ai/Elevenlabs/speech-to-text"),
    };
    // Two of the six match: what precedes the vendor's part of the path is free, but a query
    // string, a further segment or a capital in "Elevenlabs" rules a path out.
    EXPECT_EQ(ProxyRequestChecks::speechPaths(recorded),
              QStringList({"/api/v1/ai/elevenlabs/speech-to-text", "/proxy/elevenlabs/speech-to-text"}));
    const QList<ProxyRequest> chat = ProxyRequestChecks::chatRequests(recorded);
    ASSERT_EQ(chat.size(), 1);
    EXPECT_EQ(chat.first().path, "/api/v1/ai/deepseek/chat/completions");
}

TEST(ProxyRequestChecksTest, EveryRequestOfARouteMustCarryTheBearerAndSpeechNoVendorKey)
{
    const QString speech = QStringLiteral("/api/v1/ai/elevenlabs/speech-to-text");
    const QString chat = QStringLiteral("/api/v1/ai/deepseek/chat/completions");
    struct Case {
        const char* name;
        QList<ProxyRequest> recorded;
        bool speechPasses;
        bool chatPasses;
    };
    // One bad request fails its whole route, even beside a correct one. A route without requests
    // passes, which is why "another token", sent only to chat, leaves speech true.
    const Case cases[] = {
        {"all correct", {request(speech), request(chat), request(speech)}, true, true},
        {"a vendor key beside the bearer",
         {request(speech), request(speech, {{"authorization", bearer}, {"xi-api-key", "xi-1"}})},
         false,
         true},
        {"no authorization", {request(speech, {}), request(chat, {})}, false, false},
        {"another token", {request(chat, {{"authorization", "Bearer tok-2"}})}, true, false},
        {"the bearer word in another case",
         {request(chat, {{"authorization", "bearer tok-1"}})},
         true,
         false},
        {"a vendor key on a chat request is not the speech test's business",
         {request(chat, {{"authorization", bearer}, {"xi-api-key", "xi-1"}})},
         true,
         true},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(ProxyRequestChecks::speechRequestsAuthorized(testCase.recorded, bearer),
                  testCase.speechPasses);
        EXPECT_EQ(ProxyRequestChecks::chatRequestsAuthorized(testCase.recorded, bearer), testCase.chatPasses);
    }
}
