/*
 * Checks how the values in a secret store become texts that Redaction masks. PublishingSecretStore
 * wraps another store and makes its values known when it is built and again on a write, even one
 * that throws. KnownSecrets::publish takes the values of one named source, and Redaction holds
 * those of the sources together, which the log then reads.
 */
#include "JournalCore/Support/KnownSecrets.h"

#include "JournalCore/Support/Log.h"
#include "JournalCore/Support/Redaction.h"
#include "support/StandardErrorCapture.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

// A store whose writes can be made to fail after they took effect, like a
// keychain that stored the value but reported an error.
class FailingAfterWriteStore final : public SecretStore {
public:
    std::optional<QString> secret(SecretKey key) const override { return m_inner.secret(key); }
    void setSecret(const std::optional<QString>& value, SecretKey key) override
    {
        // The value has to be stored before the throw: the test is about a store that holds the
        // new value although its caller sees an error.
        m_inner.setSecret(value, key);
        throw JournalError::storage(QStringLiteral("keychain said no"));
    }

private:
    InMemorySecretStore m_inner;
};

class KnownSecretsTest : public ::testing::Test {
protected:
    // The known secrets are shared by the whole process, so values left here would be masked in
    // the output of later tests.
    void TearDown() override { Redaction::setKnownSecrets({}); }
};

} // namespace

TEST_F(KnownSecretsTest, ValuesOfAStoreAreTrimmedLongEnoughAndListedOnce)
{
    const InMemorySecretStore store({
        {SecretKey::elevenLabsAPIKey, QStringLiteral("  padded-key-value  ")},
        {SecretKey::deepSeekAPIKey, QStringLiteral("short")},
        {SecretKey::s3AccessKey, QStringLiteral("same-value-twice")},
        {SecretKey::s3SecretKey, QStringLiteral("same-value-twice")},
    });
    // The padded value is listed as stored and trimmed, so either form is masked. "short" has five
    // characters and is left out, and the value held by two keys appears once.
    EXPECT_EQ(KnownSecrets::valuesOf(store),
              (QStringList{"  padded-key-value  ", "padded-key-value", "same-value-twice"}));
}

TEST_F(KnownSecretsTest, AKeyWrittenThroughTheStoreIsMaskedFromTheNextLogLineOn)
{
    auto inner = std::make_shared<InMemorySecretStore>(
        QHash<SecretKey, QString>{{SecretKey::elevenLabsAPIKey, QStringLiteral("loaded-at-start-1")}});
    PublishingSecretStore store(inner, QStringLiteral("test-store"));
    // Nothing has been written yet, so this value can only have come from the wrapped store when
    // the wrapper was built.
    EXPECT_TRUE(Redaction::knownSecrets().contains(QStringLiteral("loaded-at-start-1")));

    store.setSecret(QStringLiteral("entered-just-now-2"), SecretKey::deepSeekAPIKey);
    StandardErrorCapture capture;
    log(QStringLiteral("keys: checking entered-just-now-2 and loaded-at-start-1"));
    EXPECT_EQ(capture.text(), "[JournalGlimm] keys: checking [redacted] and [redacted]\n");
}

TEST_F(KnownSecretsTest, AFailedWriteStillPublishesWhatTheStoreNowHolds)
{
    PublishingSecretStore store(std::make_shared<FailingAfterWriteStore>(), QStringLiteral("failing-store"));
    EXPECT_THROW(store.setSecret(QStringLiteral("half-written-value"), SecretKey::s3SecretKey), JournalError);
    // The exception must not skip the publishing, or a value that is now stored would be logged in
    // the clear.
    EXPECT_TRUE(Redaction::knownSecrets().contains(QStringLiteral("half-written-value")));
}

TEST_F(KnownSecretsTest, SourcesAreUnitedAndARemovedValueStaysMasked)
{
    KnownSecrets::publish(QStringLiteral("first"), {QStringLiteral("first-source-value")});
    KnownSecrets::publish(QStringLiteral("second"), {QStringLiteral("second-source-value")});
    // An empty list for "first" takes nothing away: its old value stays masked, and "second" is
    // not touched.
    KnownSecrets::publish(QStringLiteral("first"), {});
    const QStringList known = Redaction::knownSecrets();
    EXPECT_TRUE(known.contains(QStringLiteral("first-source-value")));
    EXPECT_TRUE(known.contains(QStringLiteral("second-source-value")));
}

} // namespace jg
