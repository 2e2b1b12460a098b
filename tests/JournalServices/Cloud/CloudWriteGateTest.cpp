/*
 * Checks how a write gate wrapped round an in-memory provider refuses a removal while closed, and
 * which errors the wrapper then counts as a write refusal. Wrapper and test share one gate object,
 * so opening it changes the wrapper already built.
 */
#include "JournalServices/Cloud/CloudWriteGate.h"

#include "JournalCore/Support/JournalError.h"
#include "JournalServices/Cloud/CloudProblem.h"
#include "support/CaughtError.h"
#include "support/InMemorySyncProvider.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

TEST(CloudWriteGateTest, TheGatesRefusalAndAChangedKeyAreRefusalsAFullStorageIsNot)
{
    auto gate = std::make_shared<SyncWriteGate>(false);
    auto gated = CloudWriteGate::wrap(std::make_shared<InMemorySyncProvider>(), gate);

    const std::exception_ptr refused = caught([&] { gated->remove(QStringLiteral("entries/a"), {}); });
    ASSERT_TRUE(refused);
    EXPECT_TRUE(gated->isWriteRefusal(refused));
    EXPECT_TRUE(
        gated->isWriteRefusal(std::make_exception_ptr(*CloudProblems::error(CloudProblem::keyChanged))));
    EXPECT_FALSE(
        gated->isWriteRefusal(std::make_exception_ptr(*CloudProblems::error(CloudProblem::storageFull))));
    EXPECT_FALSE(
        gated->isWriteRefusal(std::make_exception_ptr(JournalError::plan(PlanBlock::sessionExpired))));
    // A null pointer, meaning that nothing was thrown, must be answered with false as well.
    EXPECT_FALSE(gated->isWriteRefusal(nullptr));

    gate->setOpen(true);
    EXPECT_TRUE(gated->allowsWrites());
    EXPECT_FALSE(caught([&] { gated->remove(QStringLiteral("entries/a"), {}); }));
}

} // namespace

} // namespace jg
