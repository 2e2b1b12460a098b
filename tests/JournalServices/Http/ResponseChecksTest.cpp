/*
 * Checks how an HTTP status and body become a JournalError. The body's readable text comes from
 * errorMessage, proxyError gives that same text when a body holds no usable error envelope, and
 * validate decides whether a status is a failure at all and whether the proxy's reading applies.
 * Errors are compared as whole values, so kind, status and text must agree together. The inputs
 * are literal bytes and statuses, with no network and no state shared between tests.
 */
#include "JournalServices/Http/ResponseChecks.h"

#include "support/ThrownError.h"

#include <gtest/gtest.h>

using namespace jg;
using jg::test::thrownError;

TEST(ResponseChecksTest, ErrorMessageTakesAtMost500CharactersOfTheFirst2000Bytes)
{
    EXPECT_EQ(HTTP::errorMessage(QByteArray(5000, 'x')), QString(500, QLatin1Char('x')));
    EXPECT_EQ(HTTP::errorMessage(QByteArray()), QStringLiteral("No response body"));
    EXPECT_EQ(HTTP::errorMessage(" \n\t\r\n "), QStringLiteral("No response body"));
    EXPECT_EQ(HTTP::errorMessage("  busy \n"), QStringLiteral("busy"));

    // A cut inside a multi-byte character still gives a message, ending in U+FFFD.
    QByteArray split = QByteArray(1999, 'a') + "\xC3\xA9" + QByteArray(100, 'b');
    // Byte 2000 is the lone \xC3, but the 500-character limit drops that broken tail again, so no
    // U+FFFD shows here.
    EXPECT_EQ(HTTP::errorMessage(split), QString(500, QLatin1Char('a')));
    // 1997 spaces and "ab" make 1999 bytes, so the cut keeps just \xE2 of the three-byte sign.
    // Trimming then removes the spaces and leaves the replacement character in view.
    QByteArray shortSplit = QByteArray(1997, ' ') + "ab\xE2\x82\xAC";
    EXPECT_EQ(HTTP::errorMessage(shortSplit), QStringLiteral("ab\uFFFD"));

    // Characters are user-perceived: "e" with a combining accent counts once.
    QByteArray combining;
    // 600 times 3 bytes is 1800, below the byte limit, so the character limit alone is at work.
    // 500 characters of two UTF-16 units each give the size of 1000.
    for (int i = 0; i < 600; ++i) {
        combining += "e\xCC\x81";
    }
    const QString message = HTTP::errorMessage(combining);
    EXPECT_EQ(message.size(), 1000);
    EXPECT_TRUE(message.endsWith(QStringLiteral("e\u0301")));
}

TEST(ResponseChecksTest, ProxyErrorReadsTheEnvelopeOrFallsBackToTheBody)
{
    struct Case {
        int status;
        QByteArray body;
        JournalError expected;
    };
    const QByteArray notJSON = "<html>Too Many Requests</html>";
    // The envelope counts when its code is a non-blank string: the code is trimmed and lowercased,
    // and a message is added if it is not blank. Otherwise the raw body is the text. A 401 means
    // an expired session whatever the body says.
    const Case cases[] = {
        {429, R"({"error":{"code":"  Rate_LIMITED \n","message":"  Slow down  "}})",
         JournalError::providerRejected(429, QStringLiteral("rate_limited: Slow down"))},
        {429, R"({"error":{"code":"Rate_Limited","message":"  "}})",
         JournalError::providerRejected(429, QStringLiteral("rate_limited"))},
        {429, R"({"error":{"code":"quota"}})", JournalError::providerRejected(429, QStringLiteral("quota"))},
        {429, R"({"error":{"code":" ","message":"Slow down"}})",
         JournalError::providerRejected(429,
                                        QStringLiteral(R"({"error":{"code":" ","message":"Slow down"}})"))},
        {429, notJSON, JournalError::providerRejected(429, QString::fromLatin1(notJSON))},
        {502, R"({"error":{"code":7,"message":"x"}})",
         JournalError::providerRejected(502, QStringLiteral(R"({"error":{"code":7,"message":"x"}})"))},
        {503, R"({"error":"overloaded"})",
         JournalError::providerRejected(503, QStringLiteral(R"({"error":"overloaded"})"))},
        {400, QByteArray(), JournalError::providerRejected(400, QStringLiteral("No response body"))},
        {401, R"({"error":{"code":"rate_limited","message":"x"}})",
         JournalError::plan(PlanBlock::sessionExpired)},
        {401, QByteArray(), JournalError::plan(PlanBlock::sessionExpired)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HTTP::proxyError(c.status, c.body), c.expected) << c.body.constData();
    }

    // "too_long: " takes 10 of the 500 characters, so 490 of the 800 m's remain: the limit holds
    // for code and message together.
    const QByteArray longEnvelope =
        R"({"error":{"code":"too_long","message":")" + QByteArray(800, 'm') + R"("}})";
    EXPECT_EQ(HTTP::proxyError(422, longEnvelope).text(),
              QStringLiteral("too_long: ") + QString(490, QLatin1Char('m')));
}

TEST(ResponseChecksTest, ValidatePassesOnly2xxAndSortsRejectionsByPeer)
{
    const auto response = [](int status) {
        HTTPResponse value;
        value.statusCode = status;
        return value;
    };
    for (int status : {200, 204, 299}) {
        EXPECT_NO_THROW(HTTP::validate(response(status), "x", false)) << status;
        EXPECT_NO_THROW(HTTP::validate(response(status), "x", true)) << status;
    }
    // 199 and 300 lie just outside the accepted range on either side.
    for (int status : {199, 300, 404, 500}) {
        EXPECT_EQ(thrownError([&] { HTTP::validate(response(status), "nope", false); }),
                  JournalError::providerRejected(status, QStringLiteral("nope")))
            << status;
    }
    EXPECT_EQ(thrownError([&] { HTTP::validate(response(401), "bad key", false); }),
              JournalError::providerRejected(401, QStringLiteral("bad key")));
    EXPECT_EQ(thrownError([&] { HTTP::validate(response(401), "bad key", true); }),
              JournalError::plan(PlanBlock::sessionExpired));
    // Status 0 stands for a reply without an HTTP status, which is an invalid response and not a
    // rejection.
    EXPECT_EQ(thrownError([&] { HTTP::validate(response(0), "", false); }),
              JournalError::invalidResponse(QStringLiteral("Not an HTTP response")));
}
