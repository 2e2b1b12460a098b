// Where the settings window says a key comes from, and the one way it saves
// or removes a key: through the model's publishing store, off the window's
// thread, with the key flags following either way.
#include "JournalCore/Support/Redaction.h"
#include "JournalGlimm/Model/AppModel.h"
#include "support/AwaitTask.h"
#include "support/EnglishInterface.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

using test::processEventsUntil;

// The English interface base matters where a failure message is compared word for word.
class AppModelSecretsTest : public test::EnglishInterfaceTest {};

} // namespace

TEST_F(AppModelSecretsTest, TheKeyringComesFirstThenTheEnvironmentAndWithoutTheKeyringNeverIt)
{
    // An empty optional leaves that place unfilled. With both filled, the keyring's key wins; add
    // --no-keychain and the same two values give the environment, while a key that is in the
    // keyring alone then counts as none.
    const struct {
        const char* name;
        std::optional<QString> keyring;
        std::optional<QString> environment;
        bool noKeychain;
        SecretSource expected;
    } cases[] = {
        {"keyring only", "kr-0123456789", std::nullopt, false, SecretSource::keychain},
        {"blanks in the keyring still count", "   ", std::nullopt, false, SecretSource::keychain},
        {"environment only", std::nullopt, "env-0123456789", false, SecretSource::environment},
        {"both", "kr-0123456789", "env-0123456789", false, SecretSource::keychain},
        {"neither", std::nullopt, std::nullopt, false, SecretSource::none},
        {"--no-keychain, both", "kr-0123456789", "env-0123456789", true, SecretSource::environment},
        {"--no-keychain, keyring only", "kr-0123456789", std::nullopt, true, SecretSource::none},
    };
    for (const auto& testCase : cases) {
        // A new fixture for each row, so a key or variable set for one row cannot decide the next.
        test::ModelFixture fixture;
        if (testCase.keyring) {
            fixture.keychain->setSecret(*testCase.keyring, SecretKey::elevenLabsAPIKey);
        }
        if (testCase.environment) {
            fixture.environment.insert(QStringLiteral("ELEVENLABS_API_KEY"), *testCase.environment);
        }
        const auto model =
            fixture.make(testCase.noKeychain ? QStringList{QStringLiteral("--no-keychain")} : QStringList{});
        EXPECT_EQ(AwaitTask::result(model->secretSource(SecretKey::elevenLabsAPIKey)), testCase.expected)
            << testCase.name;
        // This key is set in none of the rows, so the answer has to be looked up per key and must
        // not report the other key's source.
        EXPECT_EQ(AwaitTask::result(model->secretSource(SecretKey::deepSeekAPIKey)), SecretSource::none)
            << testCase.name;
    }
}

TEST_F(AppModelSecretsTest, ASavedKeyIsMaskedAtOnceARemovalEmptiesTheKeyringAndTheFlagsFollow)
{
    test::ModelFixture fixture;
    const auto model = fixture.make();
    ASSERT_FALSE(model->hasElevenLabsKey());
    const QString key = QStringLiteral("sk-test-0123456789abcdef");

    // The result is the failure text, so an empty optional means the save went through.
    EXPECT_EQ(AwaitTask::result(model->saveSecret(key, SecretKey::elevenLabsAPIKey)), std::nullopt);
    EXPECT_EQ(fixture.keychain->secret(SecretKey::elevenLabsAPIKey), key);
    // Known to the log's masking as soon as the save returns.
    EXPECT_TRUE(Redaction::knownSecrets().contains(key));
    // The flag follows through the event loop, so it is polled for, while the keyring and the
    // masking above are already right when the save returns.
    EXPECT_TRUE(processEventsUntil([&] { return model->hasElevenLabsKey(); }));
    EXPECT_EQ(AwaitTask::result(model->secretSource(SecretKey::elevenLabsAPIKey)), SecretSource::keychain);

    // Saving an empty optional is how a key is removed.
    EXPECT_EQ(AwaitTask::result(model->saveSecret(std::nullopt, SecretKey::elevenLabsAPIKey)), std::nullopt);
    EXPECT_EQ(fixture.keychain->secret(SecretKey::elevenLabsAPIKey), std::nullopt);
    EXPECT_TRUE(processEventsUntil([&] { return !model->hasElevenLabsKey(); }));
}

TEST_F(AppModelSecretsTest, WithoutTheKeyringASaveFailsWithTheReasonAndStoresNothing)
{
    test::ModelFixture fixture;
    const auto model = fixture.make({QStringLiteral("--no-keychain")});
    const std::optional<QString> failure = AwaitTask::result(
        model->saveSecret(QStringLiteral("sk-test-0123456789abcdef"), SecretKey::deepSeekAPIKey));
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->startsWith(QStringLiteral("The key could not be saved. ")))
        << failure->toStdString();
    // Longer than the fixed sentence, so a reason must follow it.
    EXPECT_GT(failure->size(), QStringLiteral("The key could not be saved. ").size());
    // The keyring is read directly: a model started with --no-keychain would report none even if
    // the key had been stored.
    EXPECT_EQ(fixture.keychain->secret(SecretKey::deepSeekAPIKey), std::nullopt);
    EXPECT_EQ(AwaitTask::result(model->secretSource(SecretKey::deepSeekAPIKey)), SecretSource::none);
}

} // namespace jg
