/*
 * Checks the errors of the journal as values: their exact texts, whether a retry makes sense, and
 * equality by case and payload. The raw names of plan blocks and secret keys are checked against
 * the enums they stand for, and the in-memory secret store for how it tells an empty secret from
 * an absent one.
 */
#include "JournalCore/Support/JournalError.h"

#include "JournalCore/Support/SecretStore.h"

#include <gtest/gtest.h>

namespace jg {

TEST(JournalErrorTest, TextsAreExactIncludingTheTrailingBlank)
{
    const struct {
        JournalError error;
        const char* text;
    } cases[] = {
        {JournalError::invalidEntryID("x"), "Invalid entry id: x"},
        {JournalError::entryNotFound("2026-01-02_030405_abcde"), "Entry not found: 2026-01-02_030405_abcde"},
        {JournalError::audioMissing("id1"), "Audio file is missing for entry id1"},
        {JournalError::missingAPIKey(SecretKey::s3SecretKey), "Missing API key: GL_S3_SECRET_KEY"},
        {JournalError::providerRejected(503, "busy"), "Provider rejected the request (503): busy"},
        {JournalError::invalidResponse("bad"), "Unexpected response: bad"},
        {JournalError::network(""), "Network problem: "},
        {JournalError::storage("disk full"), "Storage problem: disk full"},
        {JournalError::sync("gone"), "Sync problem: gone"},
        {JournalError::plan(PlanBlock::sessionExpired), "Your session expired: sign in again"},
        {JournalError::plan(PlanBlock::signedOut), "Sign in to turn your recordings into text"},
        {JournalError::cancelled(), "Cancelled"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.errorDescription(), QString::fromUtf8(c.text));
        // what() gives the same text as UTF-8 bytes. EXPECT_STREQ compares the characters;
        // EXPECT_EQ would compare two pointers.
        EXPECT_STREQ(c.error.what(), c.text);
    }
}

TEST(JournalErrorTest, OnlyNetworkRateLimitAndServerErrorsAreRetryable)
{
    EXPECT_TRUE(JournalError::network("x").isRetryable());
    for (qint64 status : {429, 500, 503}) {
        EXPECT_TRUE(JournalError::providerRejected(status, "").isRetryable()) << status;
    }
    // 499 is the last status below the server errors. 408 counts as final here although it reports
    // a timeout; of the 4xx statuses tested only 429 may be retried.
    for (qint64 status : {401, 404, 408, 499}) {
        EXPECT_FALSE(JournalError::providerRejected(status, "").isRetryable()) << status;
    }
    EXPECT_FALSE(JournalError::storage("x").isRetryable());
    EXPECT_FALSE(JournalError::cancelled().isRetryable());
}

TEST(JournalErrorTest, EqualityComparesCaseAndPayload)
{
    // The payload is the same "a", so only the case tells these two apart.
    EXPECT_NE(JournalError::invalidEntryID("a"), JournalError::entryNotFound("a"));
    EXPECT_EQ(JournalError::providerRejected(500, "m"), JournalError::providerRejected(500, "m"));
    EXPECT_NE(JournalError::providerRejected(500, "m"), JournalError::providerRejected(502, "m"));
    EXPECT_EQ(JournalError::cancelled(), JournalError::cancelled());
}

TEST(JournalErrorTest, RawValuesRoundTripAndRejectOtherSpellings)
{
    EXPECT_EQ(PlanBlocks::fromRawValue("session_expired"), PlanBlock::sessionExpired);
    EXPECT_EQ(PlanBlocks::fromRawValue("Signed_Out"), std::nullopt);
    // Goes over allCases, so a key listed there without a raw name that maps back to it fails
    // here.
    for (SecretKey key : SecretKeys::allCases) {
        EXPECT_EQ(SecretKeys::fromRawValue(SecretKeys::rawValue(key)), key);
    }
    EXPECT_EQ(SecretKeys::fromRawValue("deepseek_api_key"), std::nullopt);
}

TEST(JournalErrorTest, InMemoryStoreKeepsEmptyTextsAndRemovesOnAbsent)
{
    InMemorySecretStore store({{SecretKey::deepSeekAPIKey, "k"}});
    store.setSecret(QString(""), SecretKey::sessionToken);
    // An empty text is a stored secret and comes back as one. Only nullopt removes the key, and
    // reading a removed key gives nullopt.
    EXPECT_EQ(store.secret(SecretKey::sessionToken), QString(""));
    store.setSecret(std::nullopt, SecretKey::deepSeekAPIKey);
    EXPECT_EQ(store.secret(SecretKey::deepSeekAPIKey), std::nullopt);
}

} // namespace jg
