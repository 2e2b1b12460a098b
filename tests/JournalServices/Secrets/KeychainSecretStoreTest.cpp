// Runs against a private gnome-keyring that scripts/with-keyring starts on a
// session bus of its own; outside that wrapper every test skips, so the
// user's own keyring is never touched.
#include "JournalServices/Secrets/KeychainSecretStore.h"

#include "JournalServices/Secrets/EnvironmentSecretStore.h"
#include "JournalServices/Secrets/LayeredSecretStore.h"
#include "support/PrivateKeyring.h"

#include <gtest/gtest.h>

using namespace jg;
using namespace std::chrono_literals;
namespace PrivateKeyring = jg::test::PrivateKeyring;

namespace {

const QString testService = QStringLiteral("JournalGlimmTest");
const QString otherTestService = QStringLiteral("JournalGlimmTestOther");

// Looks into the keyring without going through KeychainSecretStore, so a test can see what was
// really written. The account is the slot's raw name, and a list comes back so that duplicates
// show up.
QList<PrivateKeyring::RawItem> rawItems(const QString& service, SecretKey key)
{
    return PrivateKeyring::items(service, SecretKeys::rawValue(key));
}

// Stores the bytes as they are, which lets a test plant padded, blank or undecodable values that
// setSecret() would trim or turn into a removal.
void storeRaw(const QString& service, SecretKey key, const QByteArray& bytes)
{
    PrivateKeyring::store(service, SecretKeys::rawValue(key), bytes);
}

// Built from the full list of slots, so a slot added there reaches the fixture without a change
// here.
QStringList allAccounts()
{
    QStringList accounts;
    for (const SecretKey key : SecretKeys::allCases) {
        accounts.append(SecretKeys::rawValue(key));
    }
    return accounts;
}

// The base class is constructed before the store member, so its set-up comes ahead of any keyring
// call a test makes. A test that uses a further service name needs that name in the list passed
// here.
class KeychainSecretStoreTest : public test::PrivateKeyringTest {
protected:
    KeychainSecretStoreTest() : PrivateKeyringTest({testService, otherTestService}, allAccounts()) {}

    KeychainSecretStore store{testService, 10s};
};

} // namespace

TEST_F(KeychainSecretStoreTest, StoresTrimmedValueReplacesItAndRemovesIt)
{
    EXPECT_EQ(store.secret(SecretKey::deepSeekAPIKey), std::nullopt);

    store.setSecret(QStringLiteral("  first-value \n"), SecretKey::deepSeekAPIKey);
    EXPECT_EQ(store.secret(SecretKey::deepSeekAPIKey), QStringLiteral("first-value"));
    QList<PrivateKeyring::RawItem> items = rawItems(testService, SecretKey::deepSeekAPIKey);
    // Stops the test on a wrong count, because items[0] below would be out of range on an empty
    // list.
    ASSERT_EQ(items.size(), 1);
    // The raw bytes are already trimmed, so the store cleans the value when writing and not just
    // when reading it back.
    EXPECT_EQ(items[0].value, QByteArray("first-value"));
    EXPECT_EQ(items[0].label, QStringLiteral("Journal Glimm: DEEPSEEK_API_KEY"));

    store.setSecret(QStringLiteral("second-value"), SecretKey::deepSeekAPIKey);
    EXPECT_EQ(store.secret(SecretKey::deepSeekAPIKey), QStringLiteral("second-value"));
    EXPECT_EQ(rawItems(testService, SecretKey::deepSeekAPIKey).size(), 1)
        << "an update must not add a second item";

    store.setSecret(std::nullopt, SecretKey::deepSeekAPIKey);
    EXPECT_EQ(store.secret(SecretKey::deepSeekAPIKey), std::nullopt);
    EXPECT_TRUE(rawItems(testService, SecretKey::deepSeekAPIKey).isEmpty());
}

TEST_F(KeychainSecretStoreTest, BlankValuesDeleteAndDeletingAMissingItemSucceeds)
{
    store.setSecret(QStringLiteral("value"), SecretKey::s3SecretKey);
    // Whitespace trims to nothing, and setting nothing removes the item written just before.
    store.setSecret(QStringLiteral(" \t\n"), SecretKey::s3SecretKey);
    EXPECT_EQ(store.secret(SecretKey::s3SecretKey), std::nullopt);

    // The item is already gone by now, and the slot on the next line was never written in this
    // test, so both calls delete something that does not exist.
    EXPECT_NO_THROW(store.setSecret(QString(), SecretKey::s3SecretKey));
    EXPECT_NO_THROW(store.setSecret(std::nullopt, SecretKey::journalKey));
}

TEST_F(KeychainSecretStoreTest, EachSlotAndServiceHasItsOwnItem)
{
    // Shares the slot names with the fixture's store and differs only in the service, so a lookup
    // that ignored the service would mix up the two access keys.
    KeychainSecretStore otherService(otherTestService, 10s);
    store.setSecret(QStringLiteral("access"), SecretKey::s3AccessKey);
    store.setSecret(QStringLiteral("secret"), SecretKey::s3SecretKey);
    otherService.setSecret(QStringLiteral("other"), SecretKey::s3AccessKey);

    EXPECT_EQ(store.secret(SecretKey::s3AccessKey), QStringLiteral("access"));
    EXPECT_EQ(store.secret(SecretKey::s3SecretKey), QStringLiteral("secret"));
    EXPECT_EQ(otherService.secret(SecretKey::s3AccessKey), QStringLiteral("other"));
    EXPECT_EQ(otherService.secret(SecretKey::s3SecretKey), std::nullopt);

    // The removal must match on the service as well, or it would take the other service's item
    // with it.
    store.setSecret(std::nullopt, SecretKey::s3AccessKey);
    EXPECT_EQ(otherService.secret(SecretKey::s3AccessKey), QStringLiteral("other"));
}

TEST_F(KeychainSecretStoreTest, ItemsMadeByAnotherToolAreReadAndBadOnesReadAsAbsent)
{
    // Planted with its padding, so the trimmed result shows that reads trim too and do not rely on
    // the writer having done it.
    storeRaw(testService, SecretKey::elevenLabsAPIKey, QByteArray("  from-another-tool\n"));
    EXPECT_EQ(store.secret(SecretKey::elevenLabsAPIKey), QStringLiteral("from-another-tool"));

    // The item exists but holds bytes that are not valid UTF-8. It reads as absent instead of
    // throwing or returning damaged text.
    storeRaw(testService, SecretKey::sessionToken, QByteArray("\xff\xfe not utf-8", 13));
    EXPECT_EQ(store.secret(SecretKey::sessionToken), std::nullopt);

    storeRaw(testService, SecretKey::journalKey, QByteArray("   "));
    EXPECT_EQ(store.secret(SecretKey::journalKey), std::nullopt);
}

TEST_F(KeychainSecretStoreTest, LockedKeyringFallsThroughToTheEnvironmentAndWritesFailWithoutHanging)
{
    // Written before the lock, so the empty read further down is due to the locked keyring and not
    // to a missing item.
    store.setSecret(QStringLiteral("keychain-value"), SecretKey::deepSeekAPIKey);
    PrivateKeyring::lockDefaultCollection();

    // Uses a limit of 2 seconds instead of the fixture's 10, so a write kept waiting by the lock
    // is given up sooner.
    auto keychain = std::make_shared<KeychainSecretStore>(testService, 2s);
    const QHash<QString, QString> environment{
        {QStringLiteral("DEEPSEEK_API_KEY"), QStringLiteral("env-value")}};
    LayeredSecretStore layered({keychain, std::make_shared<EnvironmentSecretStore>(environment)});
    EXPECT_EQ(keychain->secret(SecretKey::deepSeekAPIKey), std::nullopt);
    // The layer above has a value it cannot reach, and the stack treats that like having none.
    EXPECT_EQ(layered.secret(SecretKey::deepSeekAPIKey), QStringLiteral("env-value"));

    try {
        keychain->setSecret(QStringLiteral("new-value"), SecretKey::deepSeekAPIKey);
        FAIL() << "a write to a locked keyring without a prompt must fail";
    } catch (const JournalError& error) {
        EXPECT_EQ(error.kind(), JournalError::Kind::storage);
        // Only the start of the text is compared, which leaves the status number open.
        EXPECT_TRUE(error.text().startsWith(QStringLiteral("Keychain write failed (status ")))
            << error.what();
    }
}
