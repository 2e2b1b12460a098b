/*
 * Checks how tag statistics are built from a list of entries, then looked up by name, grouped by
 * spelling variants and searched. The fixture makes the same seven entries and their statistics
 * anew for each of its tests, so most checks read `stats` directly. Tests that need other
 * groupings build their own `TagStats` from `tagged` entries. Order matters throughout: `namesOf`
 * reduces tags to their names so that a whole expected order can be compared at once.
 */
#include "JournalCore/Tags/TagStats.h"

#include "JournalCore/Entries/Entry.h"

#include <gtest/gtest.h>
#include <QTimeZone>

namespace jg {

namespace {

// Nine o'clock UTC, so the dates do not depend on the computer's time zone. `d` must be a real day
// of March, 1 to 31, or the date is invalid.
QDateTime day(int d)
{
    return QDateTime(QDate(2025, 3, d), QTime(9, 0), Qt::UTC);
}

// The id is made from the day, padded to two digits: day 5 gives 2025-03-05_090000_abcde. Two
// calls with the same day give the same id.
Entry tagged(int d, const QStringList& tags, bool deleted = false)
{
    Entry entry;
    entry.id = QStringLiteral("2025-03-%1_090000_abcde").arg(d, 2, 10, QLatin1Char('0'));
    entry.createdAt = day(d);
    entry.updatedAt = day(d);
    entry.tags = tags;
    entry.deleted = deleted;
    return entry;
}

QStringList namesOf(const QList<TagStats::Tag>& tags)
{
    QStringList names;
    for (const TagStats::Tag& tag : tags) {
        names.append(tag.name);
    }
    return names;
}

// The same word with the accent as one code point and as a plain "e" followed by a combining
// accent. QString's own comparison takes them as different.
const QString cafeComposed = QString::fromUtf16(u"Caf\u00e9");
const QString cafeDecomposed = QString::fromUtf16(u"Cafe\u0301");

// One small journal that shows every rule of the statistics.
class TagStatsTest : public ::testing::Test {
protected:
    TagStatsTest()
    {
        Entry old = tagged(1, {"selftest-del", "selftest-del", "homework"});
        // Edited long after it was made: its tags are still as old as it is.
        old.updatedAt = day(28);
        entries = {
            old,
            tagged(5, {"Work"}),
            tagged(6, {"work"}),
            tagged(7, {cafeComposed}),
            tagged(8, {cafeDecomposed, "#"}),
            tagged(9, {}),
            tagged(20, {"Work", "homework", "selftest-del"}, true),
        };
        stats = TagStats(entries, QLocale(QLocale::English));
    }

    QList<Entry> entries;
    TagStats stats;
};

TEST_F(TagStatsTest, CountsLiveEntriesAndEachNameOncePerEntry)
{
    // Seven entries less the deleted one leave 6. The entry of day 9 has no tags, so 5 of those
    // are tagged.
    EXPECT_EQ(stats.entryCount, 6);
    EXPECT_EQ(stats.taggedEntryCount, 5);
    EXPECT_EQ(namesOf(stats.tags),
              (QStringList{cafeComposed, "#", "homework", "selftest-del", "Work", "work"}));
    struct Expected {
        QString name;
        qint64 count;
        QDateTime lastUsed;
        QString key;
    };
    const Expected expected[] = {
        // An NFD and an NFC "Café" are one tag, shown as first met.
        {cafeComposed, 2, day(8), QString::fromUtf16(u"caf\u00e9")},
        // Made of "#" alone: listed, with an empty key.
        {"#", 1, day(8), ""},
        {"homework", 1, day(1), "homework"},
        // Twice on one entry counts once; the deleted entry adds nothing, and
        // the later edit of the old entry does not make it recent.
        {"selftest-del", 1, day(1), "selftest-del"},
        // Equal under the case-insensitive order, so plain order decides.
        {"Work", 1, day(5), "work"},
        {"work", 1, day(6), "work"},
    };
    for (const Expected& tag : expected) {
        const std::optional<TagStats::Tag> found = stats.tag(tag.name);
        // Stops here when the name is unknown, because the next check reads the value out of the
        // optional.
        ASSERT_TRUE(found) << tag.name.toStdString();
        EXPECT_EQ(*found, TagStats::Tag(tag.name, tag.count, tag.lastUsed, tag.key))
            << tag.name.toStdString();
    }
}

TEST_F(TagStatsTest, LookupsCompareNamesExactlyAndGroupsByKey)
{
    // No entry spells the tag this way, so the exact lookup finds nothing, while the group lookup
    // below accepts the same word because it goes by key.
    EXPECT_FALSE(stats.tag("WORK"));
    // Exact still means equal up to the way an accent is encoded.
    EXPECT_EQ(stats.tag(cafeDecomposed)->name, cafeComposed);
    ASSERT_EQ(stats.variantGroups.size(), 1);
    const TagStats::VariantGroup& group = stats.variantGroups[0];
    EXPECT_EQ(group.key, "work");
    EXPECT_EQ(namesOf(group.variants), (QStringList{"Work", "work"}));
    EXPECT_EQ(group.entryCount, 2);
    for (const char* name : {"WORK", "work", "#Work"}) {
        EXPECT_EQ(stats.variantGroup(name), group) << name;
    }
    // "homework" is in use but has a single spelling, and one spelling makes no group. The tag "#"
    // has an empty key and belongs to none either.
    EXPECT_FALSE(stats.variantGroup("homework"));
    EXPECT_FALSE(stats.variantGroup("#"));
}

TEST_F(TagStatsTest, OneEntryCarryingTwoVariantsCountsOnceForTheGroup)
{
    // Day 3 carries two spellings and day 4 a third. Adding up the counts of the variants would
    // give 3, but the group counts entries, so it must give 2.
    const TagStats both({tagged(3, {"Work", "work"}), tagged(4, {"WORK"}), tagged(5, {"home"})});
    ASSERT_EQ(both.variantGroups.size(), 1);
    EXPECT_EQ(both.variantGroups[0].entryCount, 2);
    EXPECT_EQ(namesOf(both.variantGroups[0].variants), (QStringList{"WORK", "Work", "work"}));
    const TagStats single({tagged(3, {"Work"}), tagged(4, {"home"})});
    EXPECT_TRUE(single.variantGroups.isEmpty());
    EXPECT_FALSE(single.variantGroup("WORK"));
}

TEST_F(TagStatsTest, GroupsWithMoreEntriesComeFirstThenByKey)
{
    // The key "c" is on three entries, "a" on two, and "b" on one that carries both spellings. The
    // groups therefore come as c, a, b, against the alphabet.
    const TagStats grouped({tagged(1, {"B", "b"}), tagged(2, {"a"}), tagged(3, {"A"}), tagged(4, {"c"}),
                            tagged(5, {"C"}), tagged(6, {"c"})});
    QStringList keys;
    for (const TagStats::VariantGroup& group : grouped.variantGroups) {
        keys.append(group.key);
    }
    EXPECT_EQ(keys, (QStringList{"c", "a", "b"}));
}

TEST_F(TagStatsTest, MatchingIgnoresCaseAccentsAndLeadingHashes)
{
    const QStringList everything = namesOf(stats.tags);
    // A query with nothing left beside spaces and hashes filters nothing out and keeps the order
    // of the full list.
    for (const char* query : {"", "   ", "#", "##"}) {
        EXPECT_EQ(namesOf(stats.matching(query)), everything) << query;
    }
    // The text may stand anywhere in the name: "wor" is found inside "homework" as well as at the
    // start of "Work".
    EXPECT_EQ(namesOf(stats.matching("#wor")), (QStringList{"homework", "Work", "work"}));
    EXPECT_EQ(namesOf(stats.matching("cafe")), QStringList{cafeComposed});
    EXPECT_EQ(namesOf(stats.matching(QString::fromUtf16(u"CAF\u00c9"))), QStringList{cafeComposed});
    EXPECT_TRUE(stats.matching("xylophone").isEmpty());
}

TEST(TagStatsEmptyTest, NoEntriesGiveEmptyStatistics)
{
    const TagStats empty{QList<Entry>{}};
    EXPECT_EQ(empty, TagStats());
    EXPECT_TRUE(empty.matching("work").isEmpty());
}

} // namespace

} // namespace jg
