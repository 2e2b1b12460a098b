/*
 * Checks tag renames, merges and removals, from the text rules up to runs that rewrite stored
 * entries. The first tests work in memory on how a tag is normalized, how an operation changes a
 * tag list and which entries it would affect. The others run operations on a store in a temporary
 * folder: a run plans the affected entries, saves them newest first while reporting progress, and
 * returns a report of what matched, what was written and what failed. Comparing the record files
 * byte for byte before and after shows whether anything was written.
 */
#include "JournalCore/Tags/TagOperations.h"

#include "JournalCore/Library/EntryStore.h"
#include "support/CaughtError.h"
#include "support/EntryStoreFixtures.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <QDir>
#include <QHash>
#include <QTemporaryDir>

namespace jg {

namespace {

using namespace EntryStoreFixtures;

// A tag as typed and the form it must be stored in; an empty result means that no tag is left.
struct NormalizeCase {
    QString name;
    QString expected;
};

TEST(TagOperationsTest, NormalizeMakesOneCanonicalForm)
{
    // Leading number signs go, along with the white space around them, while one later in the tag
    // stays, as in "c#". Inner runs of white space, line separators and the ideographic space
    // included, shrink to one space. Letters are lowercased and then composed, so E with a
    // separate accent ends as the single letter é.
    const NormalizeCase cases[] = {
        {QStringLiteral("  #SelfTest   Renamed "), QStringLiteral("selftest renamed")},
        {QStringLiteral("##Work"), QStringLiteral("work")},
        {QStringLiteral("# Work"), QStringLiteral("work")},
        {QStringLiteral("Deep\tWork"), QStringLiteral("deep work")},
        {QStringLiteral("Deep\nWork"), QStringLiteral("deep work")},
        {QString::fromUtf16(u"Deep\u2028Work"), QStringLiteral("deep work")},
        {QString::fromUtf16(u"\u00A0Deep\u3000\u0085Work\u2029"), QStringLiteral("deep work")},
        {QString(), QString()},
        {QStringLiteral("   "), QString()},
        {QStringLiteral("#"), QString()},
        {QStringLiteral(" ## "), QString()},
        {QStringLiteral("c#"), QStringLiteral("c#")},
        {QStringLiteral("C# Notes"), QStringLiteral("c# notes")},
        // The full mapping of no particular language: a dotted capital I
        // keeps its dot as a combining mark.
        {QString::fromUtf16(u"\u0130stanbul"), QString::fromUtf16(u"i\u0307stanbul")},
        {QString::fromUtf16(u"CAFE\u0301"), QString::fromUtf16(u"caf\u00e9")},
    };
    for (const NormalizeCase& example : cases) {
        EXPECT_EQ(TagOperations::normalize(example.name), example.expected) << example.name.toStdString();
    }
}

struct ApplyCase {
    // Printed when a case fails, since the tag lists alone do not tell which rule broke.
    const char* what;
    TagOperation operation;
    QStringList tags;
    QStringList expected;
};

TEST(TagOperationsTest, ApplyPutsTheTargetWhereTheFirstSourceStood)
{
    // Sources match by exact case, though composed and decomposed accents are equal, while the
    // target is normalized first. In the merge of a and b into "T", the target becomes "t" and
    // takes the place of a, x stays, b is dropped and the old "t" goes as a duplicate, which
    // leaves t, x. A target standing before the first source keeps its place. A list without a
    // source comes back untouched, duplicates included.
    const ApplyCase cases[] = {
        {"target already first", TagOperation::rename("a", "b"), {"b", "a"}, {"b"}},
        {"target after the source", TagOperation::rename("a", "b"), {"a", "b"}, {"b"}},
        {"in the middle", TagOperation::rename("a", "b"), {"x", "a", "y"}, {"x", "b", "y"}},
        {"delete every copy", TagOperation::remove("a"), {"a", "a"}, {}},
        {"duplicates after the source collapse", TagOperation::rename("a", "c"), {"a", "x", "x"}, {"c", "x"}},
        {"duplicate after the target",
         TagOperation::merge({"a", "b"}, "T"),
         {"a", "x", "b", "t"},
         {"t", "x"}},
        {"no source leaves duplicates", TagOperation::rename("a", "c"), {"x", "x"}, {"x", "x"}},
        {"source is exact", TagOperation::rename("Work", "job"), {"work", "Work"}, {"work", "job"}},
        {"target is a normal form", TagOperation::rename("Work", "Work Stuff"), {"Work"}, {"work stuff"}},
        {"decomposed source",
         TagOperation::remove(QString::fromUtf16(u"Caf\u00e9")),
         {QString::fromUtf16(u"Cafe\u0301"), "x"},
         {"x"}},
    };
    for (const ApplyCase& example : cases) {
        EXPECT_EQ(example.operation.apply(example.tags), example.expected) << example.what;
    }
}

TEST(TagOperationsTest, AffectedCountsMatchesThatWouldNotChange)
{
    Entry kept = sampleEntry(QStringLiteral("2025-03-14_090000_aaaaa"), march14(9));
    // The target "Work" normalizes to "work", so this entry matches but its list stays the same
    // and its id is not planned.
    kept.tags = {QStringLiteral("work")};
    Entry changed = sampleEntry(QStringLiteral("2025-03-14_100000_bbbbb"), march14(10));
    // The same rename collapses the two copies into one, which is a real change.
    changed.tags = {QStringLiteral("work"), QStringLiteral("work")};
    // A copy of the changed entry, so its deleted flag is what keeps it out of both the count and
    // the ids.
    Entry deleted = changed;
    deleted.id = QStringLiteral("2025-03-14_110000_ccccc");
    deleted.deleted = true;
    const TagOperations::Plan plan =
        TagOperations::affected(TagOperation::rename("work", "Work"), {kept, changed, deleted});
    EXPECT_EQ(plan.matched, 2);
    EXPECT_EQ(plan.ids, QStringList{changed.id});
}

// A library in a temporary folder whose file calls a test can make fail.
class TagRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test uses a null store.
        ASSERT_TRUE(folder.isValid());
        store = std::make_unique<EntryStore>(folder.path(), EntryStoreOptions{.fileSystem = &files});
    }

    // Builds the id from the hour: 9 becomes 90000, padded to "090000". Each call in a test needs
    // its own hour, or two entries would share an id. The returned entry is the one the store
    // created, whose revision later checks build on.
    Entry add(int hour, const QStringList& tags, const std::optional<QString>& client = std::nullopt)
    {
        Entry entry = sampleEntry(
            QStringLiteral("2025-03-14_%1_abcde").arg(hour * 10000, 6, 10, QLatin1Char('0')), march14(hour));
        entry.tags = tags;
        entry.client = client;
        return store->create(entry);
    }

    // Maps each listed entry's id to the raw bytes of its record file, so even a rewrite that
    // leaves the tags alone shows up if it changes the revision or the update time.
    QHash<QString, QByteArray> recordBytes()
    {
        QHash<QString, QByteArray> bytes;
        for (const Entry& entry : store->listAll(true)) {
            bytes.insert(entry.id, readFile(store->entryFileURL(entry.id)));
        }
        return bytes;
    }

    QTemporaryDir folder;
    FaultyFileSystemCalls files;
    // Declared after the folder and the file calls so that it is destroyed before them, as the
    // store is given a pointer to the file calls.
    std::unique_ptr<EntryStore> store;
    // The 250 milliseconds make the check of the update time cover fractions of a second as well.
    const QDateTime now = QDateTime(QDate(2025, 4, 2), QTime(8, 30, 0, 250), Qt::UTC);
};

TEST_F(TagRunTest, RenameRewritesExactlyTheCarryingEntries)
{
    const Entry first = add(9, {"selftest-a", "walk"}, QStringLiteral("web"));
    add(10, {"walk"});
    // Carries the source in two spellings; the exact one alone is replaced, and "Selftest-A" must
    // stay.
    const Entry third = add(11, {"Selftest-A", "selftest-a"});
    add(12, {});
    const QHash<QString, QByteArray> before = recordBytes();

    const TagChangeReport report =
        TagOperations::rename(*store, "selftest-a", "  #SelfTest   Renamed ", false, now);

    EXPECT_EQ(report.matched, 2);
    EXPECT_EQ(report.affectedIDs, (QStringList{third.id, first.id}));
    EXPECT_EQ(report.touchedIDs, report.affectedIDs);
    EXPECT_TRUE(report.failures.isEmpty());
    EXPECT_FALSE(report.dryRun);
    for (const Entry& original : {first, third}) {
        const Entry stored = store->load(original.id);
        EXPECT_EQ(stored.revision, original.revision + 1);
        EXPECT_EQ(stored.updatedAt, now);
        EXPECT_EQ(stored.client, original.client);
        EXPECT_EQ(stored.id, original.id);
    }
    EXPECT_EQ(store->load(first.id).tags, (QStringList{"selftest renamed", "walk"}));
    EXPECT_EQ(store->load(third.id).tags, (QStringList{"Selftest-A", "selftest renamed"}));
    const QHash<QString, QByteArray> after = recordBytes();
    // Entries outside the report must keep their exact bytes. A missing id yields an empty array
    // here, so a lost record fails too.
    for (auto record = before.cbegin(); record != before.cend(); ++record) {
        if (!report.touchedIDs.contains(record.key())) {
            EXPECT_EQ(after.value(record.key()), record.value()) << record.key().toStdString();
        }
    }

    // The first run left no exact source behind, so repeating it matches nothing and writes
    // nothing.
    const TagChangeReport again =
        TagOperations::rename(*store, "selftest-a", "  #SelfTest   Renamed ", false, now);
    EXPECT_EQ(again.matched, 0);
    EXPECT_EQ(again.touched(), 0);
    EXPECT_EQ(recordBytes(), after);
}

TEST_F(TagRunTest, DryRunPlansTheSameAndWritesNothing)
{
    add(9, {"work"});
    add(10, {"Work", "home"});
    add(11, {"home"});
    const QHash<QString, QByteArray> before = recordBytes();
    bool progressed = false;

    // Both spellings are listed because a source matches by exact case.
    const TagChangeReport dry = TagOperations::merge(*store, {"work", "Work"}, "Job", true, now,
                                                     [&](qint64, qint64) { progressed = true; });

    EXPECT_TRUE(dry.dryRun);
    EXPECT_TRUE(dry.touchedIDs.isEmpty());
    EXPECT_FALSE(progressed);
    EXPECT_EQ(recordBytes(), before);
    // The real run starts from the same library because the dry run left it unchanged, so the two
    // plans can be compared.
    const TagChangeReport real = TagOperations::merge(*store, {"work", "Work"}, "Job", false, now);
    EXPECT_EQ(dry.matched, real.matched);
    EXPECT_EQ(dry.affectedIDs, real.affectedIDs);
    EXPECT_EQ(real.touchedIDs, real.affectedIDs);
}

TEST_F(TagRunTest, InvalidOperationsThrowAndWriteNothing)
{
    add(9, {"work"});
    struct Refusal {
        TagOperation operation;
        TagOperationError::Kind kind;
    };
    // The target is judged after normalizing, so blanks and lone number signs count as empty. With
    // no sources and an empty target, the missing sources are reported first.
    const Refusal refusals[] = {
        {TagOperation::rename("work", ""), TagOperationError::Kind::emptyTag},
        {TagOperation::rename("work", "  \t "), TagOperationError::Kind::emptyTag},
        {TagOperation::rename("work", "#"), TagOperationError::Kind::emptyTag},
        {TagOperation::merge({}, ""), TagOperationError::Kind::nothingToMerge},
        {TagOperation::merge({"work"}, "##"), TagOperationError::Kind::emptyTag},
    };
    const QHash<QString, QByteArray> before = recordBytes();
    for (const Refusal& refusal : refusals) {
        bool progressed = false;
        try {
            TagOperations::run(refusal.operation, *store, false, now,
                               [&](qint64, qint64) { progressed = true; });
            ADD_FAILURE() << "no error";
        } catch (const TagOperationError& error) {
            EXPECT_EQ(error.kind(), refusal.kind);
        }
        // The refusal comes before the first progress call, not partway through the run.
        EXPECT_FALSE(progressed);
    }
    EXPECT_EQ(recordBytes(), before);
    EXPECT_EQ(TagOperationError(TagOperationError::Kind::emptyTag).description(), "The tag is empty");
    EXPECT_EQ(TagOperationError(TagOperationError::Kind::nothingToMerge).description(), "No tags to merge");
    EXPECT_EQ(TagOperationError(TagOperationError::Kind::nothingToMerge).code(), "nothingToMerge");
}

TEST_F(TagRunTest, NothingCarriesTheTagReportsOnlyAnEmptyStart)
{
    add(9, {"work"});
    QList<std::pair<qint64, qint64>> calls;
    const TagChangeReport report =
        TagOperations::remove(*store, "missing", false, now, [&](qint64 done, qint64 total) {
            calls.append({done, total});
        });
    EXPECT_EQ(report.matched, 0);
    EXPECT_TRUE(report.affectedIDs.isEmpty());
    // Progress is reported once with a total of zero, unlike a dry run, which does not report at
    // all.
    EXPECT_EQ(calls, (QList<std::pair<qint64, qint64>>{{0, 0}}));
}

TEST_F(TagRunTest, EntryDeletedAfterPlanningIsSkippedWithoutAFailure)
{
    const Entry first = add(9, {"work"});
    const Entry second = add(10, {"work"});
    const TagChangeReport report =
        TagOperations::remove(*store, "work", false, now, [&](qint64 done, qint64) {
            // The call with done at 0 comes after the plan is fixed and before the first save.
            // Deleting the newer entry here means the run meets it as deleted: it stays among the
            // affected ids but is neither touched nor counted as a failure.
            if (done == 0) {
                store->markDeleted(second.id, now);
            }
        });
    EXPECT_EQ(report.affectedIDs, (QStringList{second.id, first.id}));
    EXPECT_EQ(report.touchedIDs, QStringList{first.id});
    EXPECT_TRUE(report.failures.isEmpty());
}

TEST_F(TagRunTest, OneEntryThatCannotBeSavedBecomesOneFailureLine)
{
    const Entry first = add(9, {"work"});
    const Entry second = add(10, {"work"});
    // Set up after both entries exist, so creating them succeeds. Only a rename onto the second
    // entry's record fails.
    files.failRename(
        [id = second.id](const QString&, const QString& to) { return to.endsWith(id + "/entry.json"); }, EIO);
    QList<std::pair<qint64, qint64>> calls;
    const TagChangeReport report =
        TagOperations::rename(*store, "work", "job", false, now, [&](qint64 done, qint64 total) {
            calls.append({done, total});
        });
    EXPECT_EQ(report.touchedIDs, QStringList{first.id});
    ASSERT_EQ(report.failures.size(), 1);
    EXPECT_TRUE(report.failures[0].startsWith(second.id + ": ")) << report.failures[0].toStdString();
    // The line is the id, a colon and a space, then the reason, which must not be empty.
    EXPECT_GT(report.failures[0].size(), second.id.size() + 2);
    // The newer entry fails first, yet the run goes on to the older one, and the failed entry
    // still counts as done.
    EXPECT_EQ(calls, (QList<std::pair<qint64, qint64>>{{0, 2}, {1, 2}, {2, 2}}));
    // The new record never replaced the old one, so the entry keeps its former tag.
    EXPECT_EQ(store->load(second.id).tags, QStringList{"work"});
}

} // namespace

} // namespace jg
