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

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <thread>

namespace jg {

namespace {

using namespace std::chrono_literals;
using test::processEventsUntil;

const QString service = QStringLiteral("JournalGlimm");

} // namespace

TEST(AppModelKeychainPrompt, TheWindowsThreadKeepsTurningWhileTheDeviceIDSaveWaitsOnThePrompt)
{
    // The keyring's own time-out is far longer than any stall of a turning
    // event loop: a thread that waited on it would stall for all of it.
    constexpr auto keyringTimeout = 60s;
    constexpr qint64 stallLimit = std::chrono::milliseconds(keyringTimeout).count() / 4;
    const auto keyring = std::make_shared<test::HeldKeyring>();
    keyring->setValue({service, QStringLiteral("DEEPSEEK_API_KEY")},
                      QStringLiteral("sk-deepseek-0123456789"));
    keyring->holdWrites();

    test::ModelFixture fixture;
    fixture.keyring = std::make_shared<KeychainSecretStore>(service, keyringTimeout, keyring);
    fixture.deviceIDKeyring = std::make_shared<KeychainDeviceIDStore>(service, keyringTimeout, keyring);
    const auto model = fixture.make();
    model->start();
    // The account is restored while the save waits: its reads do not queue
    // behind it. Only then does the daemon, busy with its prompt, answer
    // nothing else either (a restore that read after this would wait out
    // its own time-out, which says nothing about the window's thread).
    ASSERT_TRUE(processEventsUntil(
        [&] { return keyring->heldWrites() > 0 && model->account().isRestored(); }, 60s));
    keyring->holdReadsToo();

    // Each turn reads secrets as the window does (diagnostics, the keychain
    // row of the permissions); the latch opens only from the window's own
    // timer, so a thread stuck behind the save would never open it. Should
    // the window's thread stall all the same, a watch opens it, so the test
    // fails at once instead of waiting out every read's time-out.
    int ticks = 0;
    std::atomic_bool released = false;
    qint64 longestGap = 0;
    QElapsedTimer sinceLastTick;
    sinceLastTick.start();
    const auto nowMilliseconds = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    std::atomic<qint64> lastTick = nowMilliseconds();
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceLastTick.restart());
        lastTick = nowMilliseconds();
        model->secrets().secret(SecretKey::deepSeekAPIKey);
        model->permissions().refresh();
        model->diagnostics().start();
        if (++ticks >= 20 && !released.exchange(true)) {
            keyring->release();
        }
        // A turn that itself stalled counts too.
        longestGap = std::max(longestGap, sinceLastTick.elapsed());
    });
    std::jthread stallWatch([&](std::stop_token stop) {
        while (!stop.stop_requested() && !released) {
            if (nowMilliseconds() - lastTick >= stallLimit && !released.exchange(true)) {
                keyring->release();
            }
            std::this_thread::sleep_for(50ms);
        }
    });
    timer.start();
    EXPECT_TRUE(processEventsUntil([&] { return released.load(); }, 60s));
    timer.stop();
    stallWatch.request_stop();
    EXPECT_LT(longestGap, stallLimit) << "the window's thread waited on the keyring";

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
