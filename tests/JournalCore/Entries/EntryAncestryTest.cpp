/*
 * Checks the list of earlier versions an entry carries, in which a version is written as its
 * revision and its time in milliseconds, such as "5@5000". Relating a list to an agreed version
 * tells whether the entry grew from it, split off before it, or cannot be placed. Merging joins
 * several lists into one, newest first and limited in length. The last test follows the list
 * through the JSON form of an entry, where an empty list leaves no trace.
 */
#include "JournalCore/Entries/EntryAncestry.h"

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Entries/JSONCoding.h"

#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QJsonObject>

namespace jg {

namespace {

// Small round numbers keep the tokens readable: at(5000) with revision 5 gives "5@5000".
QDateTime at(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

} // namespace

TEST(EntryAncestryTest, AListTellsWhetherItsVersionFollowsTheAgreedOne)
{
    using Relation = EntryAncestry::Relation;
    const QString agreed = EntryAncestry::token(5, at(5000));
    // A list that names the agreed version descends from it. One that names an earlier revision
    // but not the agreed one has forked: "6@6100", "4@4000" reaches back past 5 without it. A list
    // that stops at revision 5 or later leaves the question open, and tokens that cannot be read
    // count for nothing.
    const struct {
        const char* name;
        QStringList ancestry;
        Relation expected;
    } cases[] = {
        {"no list", {}, Relation::unknown},
        {"names the agreed version", {"6@6000", agreed, "4@4000"}, Relation::descends},
        {"names an earlier revision only", {"6@6100", "4@4000"}, Relation::forked},
        {"another version of the agreed revision", {"5@5100"}, Relation::unknown},
        {"later revisions only", {"7@7000", "6@6000"}, Relation::unknown},
        {"junk", {"", "x", "@", "4@", "@4000", "four@4000"}, Relation::unknown},
        {"junk beside an earlier revision", {"x", "3@3000"}, Relation::forked},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EntryAncestry::relation(c.ancestry, 5, at(5000)), c.expected) << c.name;
    }
    EXPECT_EQ(agreed, "5@5000");
}

TEST(EntryAncestryTest, MergedListsLeaveOutRepeatsJunkAndTheOwnVersionAndKeepTheNewest)
{
    const QStringList local{"3@3000", "2@2000", "junk"};
    const QStringList remote{"4@4100", "2@2000", "1@1000"};
    // "5@5000" is the own version and drops out of the first list, "junk" is no token, and
    // "3@3000" and "2@2000" appear twice but are kept once. What remains is ordered by falling
    // revision, whichever list it came from.
    EXPECT_EQ(EntryAncestry::merged("5@5000", {"4@4100", "3@3000", "5@5000"}, {&local, &remote}),
              (QStringList{"4@4100", "3@3000", "2@2000", "1@1000"}));

    QStringList long_;
    // Oldest first, the reverse of the expected order, so the merge has to sort before it cuts.
    for (int revision = 1; revision <= 40; ++revision) {
        long_.append(EntryAncestry::token(revision, at(revision * 1000)));
    }
    const QStringList kept = EntryAncestry::merged("41@41000", {}, {&long_});
    ASSERT_EQ(kept.size(), EntryAncestry::limit);
    EXPECT_EQ(kept.first(), "40@40000");
    // From 40 downwards, limit tokens end at 40 − limit + 1, which is 41 − limit.
    EXPECT_EQ(kept.last(),
              EntryAncestry::token(41 - EntryAncestry::limit, at((41 - EntryAncestry::limit) * 1000)));
}

// The list is an added key: a record without it is written as before, and
// anything other than a list of texts under it reads as none.
TEST(EntryAncestryTest, RecordsWithoutAListAreWrittenAsBeforeAndJunkReadsAsNone)
{
    Entry entry;
    entry.id = "2024-03-05_142233_abcde";
    entry.createdAt = at(1'709'648'553'000);
    entry.updatedAt = entry.createdAt;
    entry.revision = 1;
    entry.pipeline.updatedAt = entry.createdAt;
    const QByteArray plain = JSONCoding::encode(entry);
    EXPECT_FALSE(plain.contains("ancestry"));
    EXPECT_EQ(JSONCoding::decode<Entry>(plain).ancestry, QStringList());

    entry.ancestry = {"1@1000"};
    EXPECT_EQ(JSONCoding::decode<Entry>(JSONCoding::encode(entry)).ancestry, entry.ancestry);

    const QJsonObject object = entry.toJson();
    // Values of another type read as an empty list rather than as an error. A list of mixed items
    // keeps its texts in order and drops the rest.
    const struct {
        const char* value;
        QStringList expected;
    } cases[] = {
        {"5", {}},
        {"\"1@1000\"", {}},
        {"null", {}},
        {"{\"a\": 1}", {}},
        {"[1, \"2@2000\", null, [], \"x\"]", {"2@2000", "x"}},
    };
    for (const auto& c : cases) {
        QJsonObject changed = object;
        changed.insert("ancestry",
                       QJsonDocument::fromJson(QByteArray("{\"v\": ") + c.value + "}").object().value("v"));
        EXPECT_EQ(JSONCoding::decode<Entry>(QJsonDocument(changed).toJson()).ancestry, c.expected) << c.value;
    }
}

} // namespace jg
