// A run over a target that holds entries back leaves the held entry pending
// and publishes the rest; once released, the next run publishes it.
#include "JournalCore/Sync/HoldingSyncProvider.h"

#include "JournalCore/Sync/SyncEngine.h"
#include "support/EntryStoreFixtures.h"
#include "support/SyncTestBed.h"

#include <gtest/gtest.h>

namespace jg {

using namespace EntryStoreFixtures;

TEST(HoldingSyncProviderTest, AHeldEntryStaysPendingUntilItIsReleased)
{
    test::SyncTestBed bed;
    const QString held = QStringLiteral("2025-03-14_080000_held0");
    const QString free = QStringLiteral("2025-03-14_090000_free0");
    // The held entry is a deleted one, so the hold has to cover a deletion as well as a live
    // entry.
    Entry deleted = sampleEntry(held, march14(8));
    deleted.deleted = true;
    bed.store->save(deleted);
    bed.store->save(sampleEntry(free, march14(9)));

    // The test keeps its own pointer to the set it hands to the provider, so a later set() changes
    // what the same target holds back.
    auto holds = std::make_shared<HoldingSyncProvider::Held>();
    holds->set({held});
    const auto target = std::make_shared<HoldingSyncProvider>(bed.provider, holds);
    // Each run builds a new engine, so the second cannot lean on anything the first kept in
    // memory.
    const auto run = [&] {
        return SyncEngine(bed.store, target, std::nullopt, QStringLiteral("target")).sync();
    };

    const SyncReport first = run();
    EXPECT_EQ(first.uploaded, 1);
    EXPECT_EQ(first.pending, 1);
    EXPECT_TRUE(first.errors.isEmpty());
    EXPECT_TRUE(bed.provider->bytes(SyncEngine::remoteKey(free, QStringLiteral("entry.json"))).has_value());
    // No key may mention the held entry, whichever of its files it names; its entry.json alone
    // would prove less.
    for (const QString& key : bed.provider->keys()) {
        EXPECT_FALSE(key.contains(held)) << key.toStdString();
    }

    holds->set({});
    const SyncReport second = run();
    EXPECT_EQ(second.pending, 0);
    EXPECT_TRUE(second.errors.isEmpty());
    EXPECT_TRUE(bed.provider->bytes(SyncEngine::remoteKey(held, QStringLiteral("entry.json"))).has_value());
}

} // namespace jg
