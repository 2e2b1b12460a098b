// Runs against a private gnome-keyring that scripts/with-keyring starts on a
// session bus of its own; outside that wrapper every test skips, so the
// user's own keyring is never touched.
#include "JournalServices/Account/KeychainDeviceIDStore.h"

#include "JournalCore/Support/JournalError.h"
#include "JournalServices/Account/DeviceIdentity.h"
#include "support/PrivateKeyring.h"

#include <gtest/gtest.h>

using namespace jg;
using namespace std::chrono_literals;
namespace PrivateKeyring = jg::test::PrivateKeyring;

namespace {

const QString testService = QStringLiteral("JournalGlimmTest");
// A second service name under the same account, needed to show that the service name alone keeps
// two ids apart.
const QString otherTestService = QStringLiteral("JournalGlimmTestOther");
// Has to match the account name the store uses by itself, because the tests look up, plant and
// clear items under it without going through the store.
const QString deviceAccount = QStringLiteral("GL_DEVICE_ID");
const QString firstID = QStringLiteral("0b7e7c1a-8d1f-4a59-9a43-5f1d2c3b4a5e");
const QString secondID = QStringLiteral("6f9619ff-8b86-4011-b42d-00c04fc964ff");

class KeychainDeviceIDStoreTest : public test::PrivateKeyringTest {
protected:
    KeychainDeviceIDStoreTest() : PrivateKeyringTest({testService, otherTestService}, {deviceAccount}) {}

    // Ten seconds leaves room for a slow keyring; the test with a locked one uses a shorter limit
    // of its own.
    KeychainDeviceIDStore store{testService, 10s};
};

// Looks at the keyring directly as well as through the store, since a load alone could not tell
// one replaced item from two.
TEST_F(KeychainDeviceIDStoreTest, SaveAddsOneLabelledItemAndASecondSaveReplacesIt)
{
    EXPECT_EQ(store.loadDeviceID(), std::nullopt);

    store.saveDeviceID(firstID);
    QList<PrivateKeyring::RawItem> items = PrivateKeyring::items(testService, deviceAccount);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].value, firstID.toUtf8()) << "the id is stored as given, without a line break";
    EXPECT_EQ(items[0].label, QStringLiteral("Journal Glimm: device id"));
    EXPECT_EQ(store.loadDeviceID(), firstID);

    store.saveDeviceID(secondID);
    items = PrivateKeyring::items(testService, deviceAccount);
    ASSERT_EQ(items.size(), 1) << "a second save must replace the item, not add one";
    EXPECT_EQ(items[0].value, secondID.toUtf8());
    EXPECT_EQ(store.loadDeviceID(), secondID);
}

// An item planted without the store ends in a line break and has a label of its own. Loading trims
// the text, and saving over it changes the value but not the label.
TEST_F(KeychainDeviceIDStoreTest, AnItemMadeElsewhereIsReadTrimmedAndKeepsItsLabelWhenReplaced)
{
    PrivateKeyring::store(testService, deviceAccount, firstID.toUtf8() + "\n");
    EXPECT_EQ(store.loadDeviceID(), firstID);

    store.saveDeviceID(secondID);
    const QList<PrivateKeyring::RawItem> items = PrivateKeyring::items(testService, deviceAccount);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].label, QStringLiteral("raw test item"));
    EXPECT_EQ(items[0].value, secondID.toUtf8());

    for (const QByteArray& damaged : {QByteArray("   \n"), QByteArray("\xff\xfe", 2)}) {
        // Removes the item from the round before, so the damaged bytes are the only thing left to
        // find. Blank text and bytes that are not UTF-8 must both read as no id.
        PrivateKeyring::clear(testService, deviceAccount);
        PrivateKeyring::store(testService, deviceAccount, damaged);
        EXPECT_EQ(store.loadDeviceID(), std::nullopt);
    }
}

TEST_F(KeychainDeviceIDStoreTest, TwoServiceNamesKeepTwoIDsAndTheIdentityUsesTheStore)
{
    KeychainDeviceIDStore other(otherTestService, 10s);
    store.saveDeviceID(firstID);
    other.saveDeviceID(secondID);
    EXPECT_EQ(store.loadDeviceID(), firstID);
    EXPECT_EQ(other.loadDeviceID(), secondID);

    // A fresh installation makes its id once and finds it again.
    PrivateKeyring::clear(testService, deviceAccount);
    // With its item gone the store loads nothing, so rawID makes an id and saves it; the next two
    // lines find that same id again.
    const QString made = DeviceIdentity::rawID(store);
    EXPECT_EQ(store.loadDeviceID(), made);
    EXPECT_EQ(DeviceIdentity::rawID(store), made);
}

// An id is saved before locking, so an empty load means the item cannot be read and not that there
// was none.
TEST_F(KeychainDeviceIDStoreTest, ALockedKeyringReadsAsNothingAndRefusesTheSaveInTime)
{
    store.saveDeviceID(firstID);
    PrivateKeyring::lockDefaultCollection();

    // Two seconds bounds the wait, as neither call can succeed while the keyring stays locked.
    KeychainDeviceIDStore impatient(testService, 2s);
    EXPECT_EQ(impatient.loadDeviceID(), std::nullopt);
    try {
        impatient.saveDeviceID(secondID);
        FAIL() << "a save to a locked keyring without a prompt must fail";
    } catch (const JournalError& error) {
        EXPECT_EQ(error.kind(), JournalError::Kind::storage);
        // Either status is accepted, but the error must be of the storage kind and carry its
        // number in the text.
        EXPECT_TRUE(error.text() == QStringLiteral("Keychain write failed (status -2)") ||
                    error.text() == QStringLiteral("Keychain write failed (status -4)"))
            << error.what();
    }
}

} // namespace
