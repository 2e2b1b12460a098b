/*
 * Checks the per-library counts that tell how two versions of an entry relate, and how those
 * counts travel in the entry's JSON. The first test compares pairs of vectors, the second follows
 * one vector through merge and advance as a publication does, and the third encodes and decodes an
 * entry with good and malformed vectors.
 */
#include "JournalCore/Entries/VersionVector.h"

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Entries/JSONCoding.h"

#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QJsonObject>

namespace jg {

namespace {

// Goes through setCount one pair at a time, so the order of the pairs should not matter; the row
// "the same counts" relies on that.
VersionVector vectorOf(std::initializer_list<std::pair<const char*, qint64>> counts)
{
    VersionVector vector;
    for (const auto& [library, count] : counts) {
        vector.setCount(QString::fromLatin1(library), count);
    }
    return vector;
}

} // namespace

// Whether one version was made after another is told by the counts alone:
// however many versions one library published, and wherever the counts
// came from.
TEST(VersionVectorTest, OneVersionFollowsAnotherExactlyWhenItsCountsAreAtLeastTheOthers)
{
    using Order = VersionVector::Order;
    // The expected order is that of the first vector relative to the second. A library missing
    // from a vector counts as 0: {a: 40} against {a: 1, b: 1} is ahead on a but behind on b, 0 to
    // 1, so the two are forked.
    const struct {
        const char* name;
        VersionVector first;
        VersionVector second;
        Order expected;
    } cases[] = {
        {"both empty", {}, {}, Order::same},
        {"the same counts", vectorOf({{"a", 2}, {"b", 1}}), vectorOf({{"b", 1}, {"a", 2}}), Order::same},
        {"a later count of one library", vectorOf({{"a", 3}, {"b", 1}}), vectorOf({{"a", 2}, {"b", 1}}),
         Order::after},
        {"twenty versions later", vectorOf({{"a", 22}}), vectorOf({{"a", 2}}), Order::after},
        {"a library the other never saw", vectorOf({{"a", 2}, {"c", 1}}), vectorOf({{"a", 2}}), Order::after},
        {"an earlier version", vectorOf({{"a", 2}}), vectorOf({{"a", 2}, {"b", 1}}), Order::before},
        {"written over unseen, however many versions later", vectorOf({{"a", 40}}),
         vectorOf({{"a", 1}, {"b", 1}}), Order::forked},
        {"two libraries' edits of one version", vectorOf({{"a", 2}, {"b", 1}}),
         vectorOf({{"a", 1}, {"b", 2}}), Order::forked},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.first.compare(c.second), c.expected) << c.name;
    }
}

TEST(VersionVectorTest, APublicationTakesTheHighestCountsSeenAndRaisesItsOwn)
{
    VersionVector published = vectorOf({{"a", 2}, {"b", 5}});
    // Merging keeps the larger count for each library: a rises from 2 to 4, b stays at 5 and c is
    // taken over.
    published.merge(vectorOf({{"a", 4}, {"c", 1}}));
    EXPECT_EQ(published, vectorOf({{"a", 4}, {"b", 5}, {"c", 1}}));
    // A copy from before the raise is kept, to show that one step of b from 5 to 6 is enough to
    // make the new version follow everything it has seen.
    const VersionVector seen = published;
    published.advance(QStringLiteral("b"));
    EXPECT_EQ(published, vectorOf({{"a", 4}, {"b", 6}, {"c", 1}}));
    EXPECT_EQ(published.compare(seen), VersionVector::Order::after);
    // A library not yet in the vector starts from 0, so its first publication counts as 1.
    published.advance(QStringLiteral("d"));
    EXPECT_EQ(published.count(QStringLiteral("d")), 1);
    EXPECT_EQ(published.count(QStringLiteral("e")), 0);
}

// The vector is an added key of the record: a record without one is written
// as before, and one that is not an object of counts of at least 1, in any
// member, reads as none.
TEST(VersionVectorTest, EntriesCarryTheirVectorAndReadAnyOtherValueAsNone)
{
    Entry entry;
    entry.id = "2024-03-05_142233_abcde";
    entry.createdAt = QDateTime::fromMSecsSinceEpoch(1'709'648'553'000, Qt::UTC);
    entry.updatedAt = entry.createdAt;
    entry.revision = 1;
    entry.pipeline.updatedAt = entry.createdAt;
    const QByteArray plain = JSONCoding::encode(entry);
    EXPECT_FALSE(plain.contains("versionVector"));
    EXPECT_TRUE(JSONCoding::decode<Entry>(plain).versionVector.isEmpty());

    // The second count is 2^53 + 1, the first whole number a double cannot hold. It survives only
    // if counts are written and read as integers.
    entry.versionVector =
        vectorOf({{"0a1b2c3d-0000-4000-8000-00000000000a", 3}, {"b", 9'007'199'254'740'993}});
    EXPECT_EQ(JSONCoding::decode<Entry>(JSONCoding::encode(entry)), entry);

    const QJsonObject object = entry.toJson();
    // Apart from the accepted 1.0, which is a whole number, one bad member discards the whole
    // vector: with y at 0, the valid x is dropped too.
    const struct {
        const char* value;
        VersionVector expected;
    } cases[] = {
        {"{\"x\": 2, \"y\": 1.0}", vectorOf({{"x", 2}, {"y", 1}})},
        {"{}", {}},
        {"null", {}},
        {"[1]", {}},
        {"\"x\"", {}},
        {"{\"x\": 2, \"y\": 0}", {}},
        {"{\"x\": 2, \"y\": -1}", {}},
        {"{\"x\": 2, \"y\": 1.5}", {}},
        {"{\"x\": 2, \"y\": \"3\"}", {}},
        {"{\"x\": 2, \"\": 3}", {}},
        {"{\"x\": {\"y\": 1}}", {}},
    };
    for (const auto& c : cases) {
        QJsonObject changed = object;
        // Values such as null or a plain string are wrapped in an object for parsing, because
        // QJsonDocument expects an object or array at the top level.
        changed.insert("versionVector",
                       QJsonDocument::fromJson(QByteArray("{\"v\": ") + c.value + "}").object().value("v"));
        EXPECT_EQ(JSONCoding::decode<Entry>(QJsonDocument(changed).toJson()).versionVector, c.expected)
            << c.value;
    }
}

} // namespace jg
