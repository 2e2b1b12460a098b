/*
 * Checks EntryList, which keeps entries in order beside an index from entry id to position, and a
 * selected id. A publish hands in both the list and its index, so a lookup depends on the two
 * matching. The tests follow the signals, the generation count and the lookups through publishing,
 * replacing, removing and taking entries.
 */
#include "JournalGlimm/Model/EntryList.h"

#include "support/EntryStoreFixtures.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

namespace jg {

using EntryStoreFixtures::march14;
using EntryStoreFixtures::sampleEntry;

namespace {

Entry entryAt(const char* id, int hour, QStringList tags = {})
{
    Entry entry = sampleEntry(QString::fromLatin1(id), march14(hour));
    entry.tags = std::move(tags);
    return entry;
}

} // namespace

// Observers look entries up while they are told: whatever the write, the
// index must already show the new list by then.
TEST(EntryListTest, EveryWriteLeavesListAndIndexAgreeingBeforeItTells)
{
    EntryList list;
    const QList<Entry> first{entryAt("b", 11), entryAt("a", 10)};
    QList<bool> agreed;
    // The lambda runs inside the emit, so it sees the list as an observer does at that moment, not
    // as it is once the write has returned.
    QObject::connect(&list, &EntryList::entriesChanged, [&] {
        // The loop alone would miss ids left over in the index, so the sizes are compared too.
        bool agrees = list.index().size() == list.entries().size();
        for (const Entry& shown : list.entries()) {
            agrees = agrees && list.entry(shown.id) == shown;
        }
        agreed.append(agrees);
    });

    list.publishLoaded(first, EntryList::positions(first));
    list.publish({entryAt("c", 12), entryAt("b", 11), entryAt("a", 10)},
                 EntryList::positions({entryAt("c", 12), entryAt("b", 11), entryAt("a", 10)}));
    Entry retitled = entryAt("b", 11);
    retitled.title = QStringLiteral("Retitled");
    // Position 1 is b in the order c, b, a. The id stays the same, so the index still fits.
    list.replaceAt(1, retitled);
    EXPECT_TRUE(list.remove(QStringLiteral("c")));
    const QList<Entry> taken = list.takeAll();

    // Five writes, five signals: one too few or too many changes the length and fails as well.
    EXPECT_EQ(agreed, QList<bool>(5, true));
    EXPECT_EQ(taken.size(), 2);
    EXPECT_EQ(taken.first().title, QStringLiteral("Retitled"));
    EXPECT_EQ(list.entry(QStringLiteral("a")), std::nullopt);
}

TEST(EntryListTest, QuietWritesTellNoOneButStillCountAGeneration)
{
    EntryList list;
    QSignalSpy told(&list, &EntryList::entriesChanged);
    const qint64 before = list.generation();

    list.publishLoaded({}, {});
    EXPECT_FALSE(list.remove(QStringLiteral("missing")));
    EXPECT_TRUE(list.takeAll().isEmpty());

    EXPECT_EQ(told.count(), 0);
    // The three calls above add two generations between them, though none sends a signal.
    EXPECT_EQ(list.generation(), before + 2);
}

TEST(EntryListTest, LooksUpOnlyWhereTheIndexStillShowsTheEntry)
{
    EntryList list;
    const QList<Entry> loaded{entryAt("b", 11), entryAt("a", 10)};
    list.publishLoaded(loaded, EntryList::positions(loaded));
    EXPECT_EQ(list.position(QStringLiteral("a")), 1);
    EXPECT_EQ(list.position(QStringLiteral("x")), std::nullopt);

    // A stale index names a position that holds another entry.
    list.publish({entryAt("a", 10)}, EntryList::positions({entryAt("b", 11), entryAt("a", 10)}));
    // The index puts b at 0 and a at 1, but the list holds a alone, at 0. Position 1 lies past the
    // end and position 0 holds another id, so both lookups give nothing instead of a wrong entry.
    EXPECT_EQ(list.entry(QStringLiteral("a")), std::nullopt);
    EXPECT_EQ(list.entry(QStringLiteral("b")), std::nullopt);
}

TEST(EntryListTest, SelectionTellsOnlyWhenItChanges)
{
    EntryList list;
    QSignalSpy told(&list, &EntryList::selectedIDChanged);
    list.setSelectedID(QStringLiteral("a"));
    list.setSelectedID(QStringLiteral("a"));
    list.setSelectedID(std::nullopt);
    // Setting a, then clearing it, makes two; setting a again in between is no change.
    EXPECT_EQ(told.count(), 2);
}

} // namespace jg
