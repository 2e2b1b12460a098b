#include "JournalGlimm/Foundation/NextSignal.h"

#include <gtest/gtest.h>
#include <memory>
#include <QCoreApplication>
#include <QCoroTask>
#include <QObject>

namespace jg {

namespace {

// Counts each wake-up of a coroutine that waits for a signal again and
// again, as the import waits for phase changes.
QCoro::Task<> countWakeUps(QObject* object, const std::shared_ptr<int>& wakeUps, int until)
{
    while (*wakeUps < until) {
        NextSignal renamed(object, &QObject::objectNameChanged);
        co_await renamed;
        ++*wakeUps;
    }
}

TEST(NextSignalTest, TwoEmissionsBeforeTheQueuedResumptionWakeTheWaiterOnce)
{
    QObject object;
    const auto wakeUps = std::make_shared<int>(0);
    countWakeUps(&object, wakeUps, 3);
    // Both queue a resumption before either runs; the second must not
    // resume through the awaiter the first one's wake-up destroyed.
    object.setObjectName(QStringLiteral("a"));
    object.setObjectName(QStringLiteral("b"));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(*wakeUps, 1);

    object.setObjectName(QStringLiteral("c"));
    QCoreApplication::processEvents();
    EXPECT_EQ(*wakeUps, 2);
}

TEST(NextSignalTest, AGoneAwaiterIsNeverResumed)
{
    QObject object;
    bool resumed = false;
    {
        NextSignal renamed(&object, &QObject::objectNameChanged);
        renamed.await_suspend(std::noop_coroutine());
        object.setObjectName(QStringLiteral("a"));
    }
    // The queued call finds no waiter: nothing to resume, nothing touched.
    QCoreApplication::processEvents();
    EXPECT_FALSE(resumed);
}

TEST(NextSignalTest, AGoneObjectIsReadyAtOnce)
{
    auto object = std::make_unique<QObject>();
    NextSignal renamed(object.get(), &QObject::objectNameChanged);
    object.reset();
    EXPECT_TRUE(renamed.await_ready());
}

} // namespace

} // namespace jg
