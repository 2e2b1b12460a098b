// Runs against a private gnome-keyring that scripts/with-keyring starts on a
// session bus of its own; outside that wrapper every test skips, so the
// user's own keyring is never touched.
#include "JournalGlimm/Sync/CloudKeyStore.h"
#include "JournalServices/Secrets/KeychainSecretStore.h"
#include "support/PrivateKeyring.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace jg;
using namespace std::chrono_literals;
namespace PrivateKeyring = jg::test::PrivateKeyring;

namespace {

const QString testService = QStringLiteral("JournalGlimmKeyStoreTest");

// The base fixture receives the same service and key names that the tests use to look up raw
// items, so the two must stay in step.
class CloudKeyStoreKeyringTest : public test::PrivateKeyringTest {
protected:
    CloudKeyStoreKeyringTest()
        : PrivateKeyringTest({testService}, {SecretKeys::rawValue(SecretKey::journalKey)})
    {
    }

    std::shared_ptr<KeychainSecretStore> keychain = std::make_shared<KeychainSecretStore>(testService, 10s);
};

} // namespace

TEST_F(CloudKeyStoreKeyringTest, TheRecordSurvivesInTheKeyringAndIsDeletedFromIt)
{
    const CloudKeyRecord record{QStringLiteral("acct-7"), QStringLiteral("k1"), 2,
                                QString::fromLatin1(QByteArray(32, 'k').toBase64())};
    CloudKeyStore first(keychain);
    // Nothing is stored under this service yet, so a load yields no record.
    EXPECT_EQ(first.load().result(), std::nullopt);
    first.save(record);
    EXPECT_TRUE(first.persisted());

    // Reads the keyring directly instead of through the store, showing that save() wrote exactly
    // one item holding the record's JSON.
    const QList<PrivateKeyring::RawItem> items =
        PrivateKeyring::items(testService, SecretKeys::rawValue(SecretKey::journalKey));
    // Must be an ASSERT: with an empty list, items[0] below would be out of range.
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].value, record.toJSON());

    // A new store has none of the first one's state, so the record it loads has to come from the
    // keyring.
    CloudKeyStore second(keychain);
    EXPECT_EQ(second.load().result(), record);
    EXPECT_TRUE(second.persisted());

    second.remove();
    EXPECT_TRUE(PrivateKeyring::items(testService, SecretKeys::rawValue(SecretKey::journalKey)).isEmpty());
    EXPECT_EQ(CloudKeyStore(keychain).record(), std::nullopt);
}
