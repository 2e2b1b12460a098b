// A first launch whose keyring sits behind a prompt nobody answers: the
// device id's save waits on it, and the window's thread goes on all the
// while, reading secrets without ever reaching the keyring.
#include "JournalGlimm/Account/AccountController.h"
#include "JournalGlimm/Diagnostics/DiagnosticsController.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Onboarding/PermissionsController.h"
#include "JournalServices/Account/KeychainDeviceIDStore.h"
#include "JournalServices/Secrets/KeychainSecretStore.h"
#include "support/HeldKeyring.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"

#include <chrono>
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

namespace jg {

namespace {

using namespace std::chrono_literals;
using test::processEventsUntil;

const QString service = QStringLiteral("JournalGlimm");

} // namespace

TEST(AppModelKeychainPrompt, TheWindowsThreadKeepsTurningWhileTheDeviceIDSaveWaitsOnThePrompt)
{
    // The keyring's own time-out is far longer than the test: a thread that
    // waited on it would stall for all of it.
    constexpr auto keyringTimeout = 120s;
    const auto keyring = std::make_shared<test::HeldKeyring>();
    keyring->setValue({service, QStringLiteral("DEEPSEEK_API_KEY")},
                      QStringLiteral("sk-deepseek-0123456789"));
    keyring->holdWrites();

    test::ModelFixture fixture;
    fixture.keyring = std::make_shared<KeychainSecretStore>(service, keyringTimeout, keyring);
    fixture.deviceIDKeyring = std::make_shared<KeychainDeviceIDStore>(service, keyringTimeout, keyring);
    const auto model = fixture.make();
    model->start();
    ASSERT_TRUE(processEventsUntil([&] { return keyring->heldWrites() > 0; }, 60s));
    // The daemon busy with its prompt answers nothing else either.
    keyring->holdReadsToo();

    // Each turn reads secrets as the window does (diagnostics, the keychain
    // row of the permissions); the latch opens only from the window's own
    // timer, so a thread stuck behind the save would never open it.
    int ticks = 0;
    bool released = false;
    qint64 longestGap = 0;
    QElapsedTimer sinceLastTick;
    sinceLastTick.start();
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceLastTick.restart());
        model->secrets().secret(SecretKey::deepSeekAPIKey);
        model->permissions().refresh();
        model->diagnostics().start();
        // The account is restored meanwhile too: its reads do not queue
        // behind the save.
        if (++ticks >= 20 && model->account().isRestored() && !released) {
            released = true;
            keyring->release();
        }
    });
    timer.start();
    EXPECT_TRUE(processEventsUntil([&] { return released; }, 60s));
    timer.stop();
    EXPECT_LT(longestGap, std::chrono::milliseconds(keyringTimeout).count() / 4);
    EXPECT_EQ(keyring->callsOn(QThread::currentThread()), 0) << "the window's thread asked the keyring";

    // Once the prompt is answered, the id is stored and the key is known.
    EXPECT_TRUE(processEventsUntil(
        [&] {
            return keyring->value({service, QStringLiteral("GL_DEVICE_ID")}).has_value();
        },
        60s));
    EXPECT_TRUE(processEventsUntil(
        [&] {
            return model->secrets().secret(SecretKey::deepSeekAPIKey) ==
                   QStringLiteral("sk-deepseek-0123456789");
        },
        60s));
    EXPECT_TRUE(model->hasDeepSeekKey());
}

} // namespace jg
