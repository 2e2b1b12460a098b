// The self-test mode's journal-settings fake: its counts, its gate's order,
// and its delay ended by the reflections controller's deadline on an
// injected clock.
#include "JournalGlimm/SelfTest/SelfTestJournalSettings.h"

#include "JournalCore/Support/JournalError.h"
#include "JournalGlimm/Reflections/ReflectionsController.h"
#include "JournalGlimm/Settings/PreferencesStore.h"
#include "support/AwaitTask.h"
#include "support/EnglishInterface.h"
#include "support/FakeClock.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <thread>

namespace jg {
namespace {

// A non-empty token, so it passes the gate's token check. The gate table also sends an empty one,
// which must end as an expired session.
const QString ticket = QStringLiteral("mocking-ticket");

// What a call through the fake ended with: nothing, or the error's kind and
// plan block.
struct Outcome {
    std::optional<JournalError::Kind> kind;
    std::optional<PlanBlock> block;
    QString detail;
};

// Turns a thrown JournalError into values that can be compared field by field. An exception of
// another type is not caught here and still reaches the caller.
template <typename Call> Outcome outcomeOf(Call call)
{
    try {
        call();
        // Both optionals stay empty, which is how a call that passed the gate is told from a
        // refused one.
        return {};
    } catch (const JournalError& error) {
        return {error.kind(), error.planBlock(), QString::fromUtf8(error.what())};
    }
}

TEST(SelfTestJournalSettingsTest, TheGateRefusesAnExpiredSessionBeforeAnOfflineOne)
{
    struct Case {
        const char* name;
        QString token;
        bool offline;
        bool expired;
        std::optional<JournalError::Kind> kind;
        std::optional<PlanBlock> block;
    };
    // The last two rows settle the order: with both faults present the plan error must win over
    // the network error, and an empty token counts as expired even when setExpired was given
    // false.
    const QList<Case> cases{
        {"open", ticket, false, false, std::nullopt, std::nullopt},
        {"offline", ticket, true, false, JournalError::Kind::network, std::nullopt},
        {"expired", ticket, false, true, JournalError::Kind::plan, PlanBlock::sessionExpired},
        {"expired and offline", ticket, true, true, JournalError::Kind::plan, PlanBlock::sessionExpired},
        {"empty token, offline", QString(), true, false, JournalError::Kind::plan, PlanBlock::sessionExpired},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fake for each row, so its counts start at zero and the checks below can ask for
        // exactly one call of each kind.
        SelfTestJournalSettings fake(std::make_shared<test::FakeClock>());
        fake.setOffline(c.offline);
        fake.setExpired(c.expired);
        const Outcome fetched = outcomeOf([&] { fake.fetch(c.token, {}); });
        EXPECT_EQ(fetched.kind, c.kind);
        EXPECT_EQ(fetched.block, c.block);
        const Outcome updated = outcomeOf([&] { fake.update(true, c.token, {}); });
        EXPECT_EQ(updated.kind, c.kind);
        EXPECT_EQ(updated.block, c.block);
        // Refused calls count too; only an update that passes moves the server.
        EXPECT_EQ(fake.gets(), 1);
        EXPECT_EQ(fake.patches(), 1);
        EXPECT_EQ(fake.patchValues(), QList<bool>{true});
        // The update sends true, so the server's value ends true in the "open" row and stays false
        // in the four refused rows.
        EXPECT_EQ(fake.serverValue(), !c.kind.has_value());
    }
}

TEST(SelfTestJournalSettingsTest, AnOfflineCallSaysTheNetworkIsDown)
{
    SelfTestJournalSettings fake(std::make_shared<test::FakeClock>());
    fake.setOffline(true);
    const Outcome outcome = outcomeOf([&] { fake.fetch(ticket, {}); });
    EXPECT_EQ(outcome.kind, JournalError::Kind::network);
    EXPECT_TRUE(outcome.detail.contains(QStringLiteral("Not connected to the internet")))
        << outcome.detail.toStdString();
}

TEST(SelfTestJournalSettingsTest, ADelayWithoutAStopWaitsItOutAndThenAppliesTheGate)
{
    const auto clock = std::make_shared<test::FakeClock>();
    SelfTestJournalSettings fake(clock);
    fake.setDelay(30);
    fake.setOffline(true);
    Outcome outcome;
    // With a delay set, update() blocks its thread on the clock, so it runs on a second thread
    // while this one moves the time.
    std::thread call([&] { outcome = outcomeOf([&] { fake.update(false, ticket, {}); }); });
    // The clock may only move once the worker is asleep on it. Advancing earlier would spend the
    // 29 seconds before the 30-second wait had begun.
    ASSERT_TRUE(clock->waitForBlockedSleepers(1));
    // Counted and noted before the wait.
    EXPECT_EQ(fake.patches(), 1);
    EXPECT_EQ(fake.patchValues(), QList<bool>{false});
    // At 29 of 30 seconds the call must still be asleep; the one second after that completes the
    // delay.
    clock->advance(29);
    EXPECT_EQ(clock->blockedSleepers(), 1);
    clock->advance(1);
    // The worker writes outcome, so it is read only after the join.
    call.join();
    EXPECT_EQ(outcome.kind, JournalError::Kind::network);
    // The wait ran its full length, so it does not count as stopped.
    EXPECT_EQ(fake.stopped(), 0);
}

// Members are built in the order they are declared: the folder before the store that opens a file
// in it, and the clock before the fake that sleeps on it. The controller gets the same clock, so
// one advance() moves both the fake's delay and the controller's deadline.
class ReflectionsDeadlineTest : public test::EnglishInterfaceTest {
protected:
    QTemporaryDir folder;
    std::shared_ptr<PreferencesStore> defaults =
        PreferencesStore::open(folder.filePath(QStringLiteral("preferences.json")));
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::shared_ptr<SelfTestJournalSettings> fake = std::make_shared<SelfTestJournalSettings>(clock);
    test::LogRecorder logs;
};

TEST_F(ReflectionsDeadlineTest, ASlowServerIsCutOffByTheDeadlineAndItsWaitEndsAtOnce)
{
    ReflectionsController controller(defaults);
    controller.setClockOverride(clock);
    controller.setSettingsOverride(fake);
    controller.setTokenOverride([] { return std::optional<QString>(ticket); });
    controller.setAutoEnabled(true);
    // The delay has to be longer than syncDeadlineSeconds. With a shorter one the fetch would end
    // by itself and stopped() would stay 0.
    fake->setDelay(30);

    QCoro::Task<> syncing = controller.syncWithServer(true, ReflectionsController::syncDeadlineSeconds);
    // Once the fetch is asleep, moving the clock by the deadline cuts it off in the middle of its
    // wait.
    ASSERT_TRUE(clock->waitForBlockedSleepers(1));
    clock->advance(ReflectionsController::syncDeadlineSeconds);
    AwaitTask::result(std::move(syncing));

    EXPECT_TRUE(logs.waitFor(QStringLiteral("reflection: settings check failed, keeping on: timed out")));
    EXPECT_EQ(fake->gets(), 1);
    EXPECT_EQ(fake->stopped(), 1);
    // No worker still asleep and no deadline left behind.
    EXPECT_EQ(clock->blockedSleepers(), 0);
    EXPECT_EQ(clock->pendingWakes(), 0);
    // A timed-out check changes nothing the user can see: the switch and the sign-in stay, and no
    // error is shown.
    EXPECT_TRUE(controller.autoEnabled());
    EXPECT_TRUE(controller.signedIn());
    EXPECT_FALSE(controller.lastError());
}

TEST_F(ReflectionsDeadlineTest, AnExpiredSessionDropsTheUnsentMarkAndKeepsTheSwitch)
{
    ReflectionsController controller(defaults);
    controller.setClockOverride(clock);
    controller.setSettingsOverride(fake);
    controller.setTokenOverride([] { return std::optional<QString>(ticket); });
    // The switch starts off, so that turning it on below is a real change with something to send.
    controller.setAutoEnabled(false);
    fake->setExpired(true);

    std::optional<QCoro::Task<>> sending = controller.setAutoEnabledByUser(true);
    // The optional is checked before it is dereferenced, because the call may return no task.
    ASSERT_TRUE(sending.has_value());
    AwaitTask::result(std::move(*sending));

    EXPECT_EQ(fake->patches(), 1);
    EXPECT_EQ(fake->patchValues(), QList<bool>{true});
    // The fake counted the patch and noted its value, but the gate refused it, so the server's
    // value did not move.
    EXPECT_FALSE(fake->serverValue());
    EXPECT_TRUE(controller.autoEnabled());
    EXPECT_FALSE(controller.pendingUpload());
    // The mark must be gone from the stored preferences as well as from memory, or a later launch
    // could find it there again.
    EXPECT_EQ(controller.storedPendingUpload(), false);
    EXPECT_FALSE(controller.lastError());
    EXPECT_TRUE(logs.waitFor(QStringLiteral("reflection: settings check: session expired")));
}

} // namespace
} // namespace jg
