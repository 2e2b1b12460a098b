/*
 * Checks in which order a stack of secret stores is read and where its writes land. Most layers
 * are in-memory stores filled with one key, so each can be inspected on its own after a call
 * through the stack. Reads go down the list until a layer gives a non-blank value, while writes
 * and removals touch the first layer alone, so a removal can uncover a value further down. The
 * last test changes the session bus address for the whole process and does not put it back.
 */
#include "JournalServices/Secrets/LayeredSecretStore.h"

#include "JournalServices/Secrets/EnvironmentSecretStore.h"
#include "JournalServices/Secrets/KeychainSecretStore.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace jg;
using namespace std::chrono_literals;

namespace {

// Fills a single slot and leaves the others unset. The value is passed on untrimmed, so a test can
// plant blank or padded text in a layer.
std::shared_ptr<InMemorySecretStore> memory(const QString& deepSeekKey)
{
    return std::make_shared<InMemorySecretStore>(
        QHash<SecretKey, QString>{{SecretKey::deepSeekAPIKey, deepSeekKey}});
}

// Returns the error by value so that callers can compare it whole. If nothing is thrown, the
// failure is recorded and a cancelled error comes back just to satisfy the return type. Exceptions
// of other types pass through.
JournalError caughtError(const std::function<void()>& call)
{
    try {
        call();
    } catch (const JournalError& error) {
        return error;
    }
    ADD_FAILURE() << "expected a JournalError";
    return JournalError::cancelled();
}

} // namespace

TEST(LayeredSecretStoreTest, ReadsTheFirstNonBlankValueTrimmed)
{
    // The empty and the whitespace layers are skipped, the third is trimmed to "second", and the
    // fourth is there to show that the search stops at the first hit.
    LayeredSecretStore layered({memory(QString()), memory(QStringLiteral(" \t\n")),
                                memory(QStringLiteral(" second \n")), memory(QStringLiteral("third"))});
    EXPECT_EQ(layered.secret(SecretKey::deepSeekAPIKey), QStringLiteral("second"));
    EXPECT_EQ(layered.secret(SecretKey::elevenLabsAPIKey), std::nullopt);
}

TEST(LayeredSecretStoreTest, WritesAndRemovalsGoToTheFirstStoreOnly)
{
    // Kept in variables of their own, so the layers can be read directly as well as through the
    // stack.
    auto first = memory(QStringLiteral("first"));
    auto second = memory(QStringLiteral("second"));
    LayeredSecretStore layered({first, second});

    layered.setSecret(QStringLiteral("new"), SecretKey::deepSeekAPIKey);
    EXPECT_EQ(first->secret(SecretKey::deepSeekAPIKey), QStringLiteral("new"));
    EXPECT_EQ(second->secret(SecretKey::deepSeekAPIKey), QStringLiteral("second"));

    // A key also set further down stays readable after its removal.
    layered.setSecret(std::nullopt, SecretKey::deepSeekAPIKey);
    EXPECT_EQ(first->secret(SecretKey::deepSeekAPIKey), std::nullopt);
    // With the first layer empty the read falls through to the second, so a caller must not take a
    // successful removal to mean that the secret is gone.
    EXPECT_EQ(layered.secret(SecretKey::deepSeekAPIKey), QStringLiteral("second"));
    EXPECT_EQ(layered.stores().size(), 2);
}

TEST(LayeredSecretStoreTest, WriteErrorsComeFromTheFirstStore)
{
    // An empty stack has nowhere to write and says so with its own error, but reading from it is
    // no error.
    EXPECT_EQ(
        caughtError([] { LayeredSecretStore({}).setSecret(QStringLiteral("x"), SecretKey::sessionToken); }),
        JournalError::storage(QStringLiteral("No writable secret store is configured")));
    EXPECT_EQ(LayeredSecretStore({}).secret(SecretKey::sessionToken), std::nullopt);

    // The in-memory layer below could take the value, yet the write is not passed down. The
    // refusal of the first layer reaches the caller unchanged.
    LayeredSecretStore environmentFirst(
        {std::make_shared<EnvironmentSecretStore>(QHash<QString, QString>{}), memory(QStringLiteral("x"))});
    EXPECT_EQ(
        caughtError([&] { environmentFirst.setSecret(QStringLiteral("x"), SecretKey::deepSeekAPIKey); }),
        JournalError::storage(QStringLiteral("Environment secrets are read-only")));
}

// Without any Secret Service (no session bus at all) the keychain reads as
// empty at once and the stack falls through to the environment.
TEST(LayeredSecretStoreTest, KeychainWithoutSecretServiceFallsThroughToTheEnvironment)
{
    // Set before the first keychain call, so this process can never reach the user's own keyring.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/journal-glimm-test-bus");
    auto keychain = std::make_shared<KeychainSecretStore>(QStringLiteral("JournalGlimmTest"), 5s);
    LayeredSecretStore layered(
        {keychain, std::make_shared<EnvironmentSecretStore>(QHash<QString, QString>{
                       {QStringLiteral("DEEPSEEK_API_KEY"), QStringLiteral("from-env")}})});

    EXPECT_EQ(keychain->secret(SecretKey::deepSeekAPIKey), std::nullopt);
    EXPECT_EQ(layered.secret(SecretKey::deepSeekAPIKey), QStringLiteral("from-env"));

    // Reads fall through but writes do not. The environment layer would have answered that it is
    // read-only, so the text shows that the keychain raised the error.
    const JournalError writeError =
        caughtError([&] { layered.setSecret(QStringLiteral("x"), SecretKey::deepSeekAPIKey); });
    EXPECT_TRUE(writeError.text().startsWith(QStringLiteral("Keychain write failed (status ")))
        << writeError.what();
    // Removals have a wording of their own, which tells them apart from failed writes.
    const JournalError deleteError =
        caughtError([&] { layered.setSecret(std::nullopt, SecretKey::deepSeekAPIKey); });
    EXPECT_TRUE(deleteError.text().startsWith(QStringLiteral("Keychain delete failed (status ")))
        << deleteError.what();
}
