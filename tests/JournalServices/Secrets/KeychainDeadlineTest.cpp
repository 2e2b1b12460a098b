// The keychain layer's deadlines and memory against a keyring held in memory:
// a write that waits on a prompt nobody answers, and reads made meanwhile.
#include "JournalCore/Support/JournalError.h"
#include "JournalServices/Account/KeychainDeviceIDStore.h"
#include "JournalServices/Secrets/KeychainSecretStore.h"
#include "support/HeldKeyring.h"
#include "support/PipelineTestLibrary.h"

#include <future>
#include <gtest/gtest.h>
#include <QThread>

using namespace jg;
using namespace std::chrono_literals;

namespace {

const QString service = QStringLiteral("JournalGlimmTest");

KeychainItem slotItem(SecretKey key)
{
    return {service, SecretKeys::rawValue(key)};
}

// Releases the keyring when the test ends, however it ends, so no thread
// it left waiting outlives the test for long.
struct ReleasedAtEnd {
    std::shared_ptr<test::HeldKeyring> keyring = std::make_shared<test::HeldKeyring>();
    ~ReleasedAtEnd() { keyring->release(); }
};

} // namespace

TEST(KeychainDeadline, AWriteHeldByAPromptIsGivenUpAtItsTimeOutWhileReadsAnswerAtOnce)
{
    ReleasedAtEnd held;
    const auto& keyring = held.keyring;
    keyring->setValue(slotItem(SecretKey::deepSeekAPIKey), QStringLiteral("sk-deepseek-0123456789"));
    keyring->holdWrites();
    KeychainDeviceIDStore deviceIDs(service, 400ms, keyring);
    KeychainSecretStore secrets(service, 30s, keyring);

    // The device id's save waits on the prompt on a thread of its own.
    auto saving = std::async(std::launch::async, [&deviceIDs] {
        return journalErrorThrownBy(
            [&deviceIDs] { deviceIDs.saveDeviceID(QStringLiteral("0b7e7c1a-8d1f-4a59-9a43-5f1d2c3b4a5e")); });
    });
    keyring->waitForHeldWrite();
    // Meanwhile a read is answered: it takes no turn behind the write.
    EXPECT_EQ(secrets.secret(SecretKey::deepSeekAPIKey), QStringLiteral("sk-deepseek-0123456789"));
    EXPECT_EQ(deviceIDs.loadDeviceID(), std::nullopt);

    EXPECT_EQ(saving.get(), JournalError::storage(QStringLiteral("Keychain write failed (status -4)")));
    // A second write waits its turn behind the held one only until its own
    // time-out, and so does a removal.
    EXPECT_EQ(journalErrorThrownBy([&] {
                  KeychainSecretStore(service, 300ms, keyring)
                      .setSecret(QStringLiteral("x"), SecretKey::s3AccessKey);
              }),
              JournalError::storage(QStringLiteral("Keychain write failed (status -4)")));
    EXPECT_EQ(
        journalErrorThrownBy([&] {
            KeychainSecretStore(service, 300ms, keyring).setSecret(std::nullopt, SecretKey::s3AccessKey);
        }),
        JournalError::storage(QStringLiteral("Keychain delete failed (status -4)")));

    keyring->release();
    secrets.setSecret(QStringLiteral("  AKIA0123456789  "), SecretKey::s3AccessKey);
    EXPECT_EQ(keyring->value(slotItem(SecretKey::s3AccessKey)), QStringLiteral("AKIA0123456789"));
}

TEST(KeychainDeadline, AReadThatNeverAnswersGivesTheLastKnownValueAtItsTimeOut)
{
    ReleasedAtEnd held;
    const auto& keyring = held.keyring;
    KeychainSecretStore secrets(service, 300ms, keyring);
    keyring->setValue(slotItem(SecretKey::elevenLabsAPIKey), QStringLiteral("el-0123456789"));
    EXPECT_EQ(secrets.secret(SecretKey::elevenLabsAPIKey), QStringLiteral("el-0123456789"));

    keyring->holdWrites();
    keyring->holdReadsToo();
    EXPECT_EQ(secrets.secret(SecretKey::elevenLabsAPIKey), QStringLiteral("el-0123456789"));
    EXPECT_EQ(secrets.secret(SecretKey::deepSeekAPIKey), std::nullopt) << "never read: not known yet";
    EXPECT_EQ(KeychainDeviceIDStore(service, 300ms, keyring).loadDeviceID(), std::nullopt);
}

TEST(KeychainDeadline, TheMemoryThreadNeverReachesTheKeyringAndSeesWhatOthersReadAndWrote)
{
    ReleasedAtEnd held;
    const auto& keyring = held.keyring;
    keyring->setValue(slotItem(SecretKey::sessionToken), QStringLiteral("session-0123456789"));
    KeychainSecretStore secrets(service, 30s, keyring);
    secrets.answerFromMemoryOn(QThread::currentThread());
    const auto readHere = [&](SecretKey key) {
        const int before = keyring->calls();
        const std::optional<QString> value = secrets.secret(key);
        EXPECT_EQ(keyring->calls(), before) << "this thread asked the keyring";
        return value;
    };
    const auto readElsewhere = [&secrets](SecretKey key) {
        return std::async(std::launch::async, [&secrets, key] { return secrets.secret(key); }).get();
    };

    // Nothing is known yet: nothing, without asking the keyring.
    EXPECT_EQ(readHere(SecretKey::sessionToken), std::nullopt);
    // Another thread reads it; from then on this thread knows it.
    EXPECT_EQ(readElsewhere(SecretKey::sessionToken), QStringLiteral("session-0123456789"));
    EXPECT_EQ(readHere(SecretKey::sessionToken), QStringLiteral("session-0123456789"));

    // Writes are remembered as they land: a removal too.
    std::async(std::launch::async, [&secrets] {
        secrets.setSecret(QStringLiteral(" sk-new-0123456789\n"), SecretKey::deepSeekAPIKey);
        secrets.setSecret(std::nullopt, SecretKey::sessionToken);
    }).get();
    EXPECT_EQ(readHere(SecretKey::deepSeekAPIKey), QStringLiteral("sk-new-0123456789"));
    EXPECT_EQ(readHere(SecretKey::sessionToken), std::nullopt);
}
