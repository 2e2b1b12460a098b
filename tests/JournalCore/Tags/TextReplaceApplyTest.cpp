/*
 * Runs replace and undo against a real `EntryStore` in a temporary folder and checks what ends up
 * stored. Tests create entries with `add`, run `replace` on their ids, and may then change the
 * store before handing the returned undo records to `TextReplace::undo`. The results sort ids into
 * changed, skipped and failed, and the tests compare these with the entries loaded back. Revisions
 * and timestamps show whether a write took place.
 */
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Tags/TextReplace.h"
#include "support/EntryStoreFixtures.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <QTemporaryDir>

namespace jg {

using namespace EntryStoreFixtures;

namespace {

const QString decomposedCafe = QStringLiteral("cafe\u0301");

class TextReplaceApplyTest : public ::testing::Test {
protected:
    // Takes the place of the store the fixture opened, on the same folder, for tests that need
    // other options. The new store is built before the old one is destroyed.
    void openStore(EntryStoreOptions options = {})
    {
        store = std::make_unique<EntryStore>(folder.path() + "/Journal", std::move(options));
    }

    // A finished voice entry at `hour` with a tidied text, a raw transcript
    // and a title.
    Entry add(int hour, const QString& title, const QString& tidy, const QString& raw = "raw words")
    {
        // The hour times 10000 makes the time part of the id: 9 gives 090000. Use a different hour
        // for each entry within a test, or the ids collide.
        Entry entry = sampleEntry(
            QStringLiteral("2025-03-14_%1_abcde").arg(hour * 10000, 6, 10, QLatin1Char('0')), march14(hour));
        entry.source = EntrySource::voice;
        entry.client = "laptop";
        entry.title = title;
        entry.transcript.tidy = tidy;
        entry.transcript.raw = raw;
        return store->create(entry);
    }

    ReplaceResult replace(const QStringList& ids, const QString& find = "cat",
                          const QString& replacement = "dog")
    {
        // Case is ignored, and the last flag leaves the raw transcript out of the search. `now`
        // becomes the `updatedAt` of the changed entries.
        return TextReplace::apply(ReplaceQuery(find, replacement, false, false, false), ids, *store, now);
    }

    // Must stay declared before `store`, whose initialiser reads the path. Members are destroyed
    // in reverse order, so the store goes before its folder is removed.
    QTemporaryDir folder;
    std::unique_ptr<EntryStore> store = std::make_unique<EntryStore>(folder.path() + "/Journal");
    const QDateTime now = march14(20);
};

TEST_F(TextReplaceApplyTest, ReplaceAndUndoAreEachOneNewRevisionAndUndoRestoresTheStoredBytes)
{
    const Entry original = add(9, "My cat", decomposedCafe + " with the cat\nand CAT");

    const ReplaceResult replaced = replace({original.id});
    // One match is in the title and two are in the tidied text, "cat" and "CAT".
    EXPECT_EQ(replaced.replacedMatches, 3);
    EXPECT_EQ(replaced.changedIDs, QStringList{original.id});
    ASSERT_EQ(replaced.undo.size(), 1);
    const ReplaceUndoRecord& record = replaced.undo.front();
    // The replaced text comes out composed, while the stored one was decomposed. Turning "dog"
    // back into "cat" could not bring the old bytes back, so the record has to hold the whole text
    // from before.
    EXPECT_EQ(record.before.value(ReplaceField::tidy).toUtf8(), original.transcript.tidy->toUtf8());
    EXPECT_EQ(record.after.value(ReplaceField::tidy), QStringLiteral("caf\u00E9 with the dog\nand dog"));
    EXPECT_EQ(record.after.value(ReplaceField::title), "My dog");
    EXPECT_EQ(record.revision, original.revision + 1);

    const Entry afterReplace = store->load(original.id);
    EXPECT_EQ(afterReplace.revision, original.revision + 1);
    EXPECT_EQ(afterReplace.updatedAt, now);
    EXPECT_EQ(afterReplace.id, original.id);
    EXPECT_EQ(afterReplace.client, original.client);
    EXPECT_EQ(afterReplace.transcript.raw, original.transcript.raw);

    // A minute later than the replace, so that the timestamp shows which of the two writes is
    // stored.
    const QDateTime later = now.addSecs(60);
    const ReplaceResult undone = TextReplace::undo(replaced.undo, *store, later);
    EXPECT_EQ(undone.changedIDs, QStringList{original.id});
    EXPECT_EQ(undone.replacedMatches, 0);
    EXPECT_TRUE(undone.undo.isEmpty());
    const Entry afterUndo = store->load(original.id);
    // Undo writes a further revision instead of going back to the old number: one for the replace
    // and one for the undo.
    EXPECT_EQ(afterUndo.revision, original.revision + 2);
    EXPECT_EQ(afterUndo.updatedAt, later);
    EXPECT_EQ(afterUndo.client, original.client);
    EXPECT_EQ(afterUndo.title, original.title);
    EXPECT_EQ(afterUndo.transcript.tidy->toUtf8(), original.transcript.tidy->toUtf8());
}

TEST_F(TextReplaceApplyTest, UndoLeavesAFieldEditedSinceTheReplace)
{
    // Each of the three entries has a match in both title and tidied text, and each is then
    // treated differently: one field edited, both fields edited, or the entry deleted.
    const Entry oneEdited = add(9, "cat", "a cat");
    const Entry bothEdited = add(10, "cat", "a cat");
    const Entry deleted = add(11, "cat", "a cat");
    const ReplaceResult replaced = replace({oneEdited.id, bothEdited.id, deleted.id});
    ASSERT_EQ(replaced.changedEntries(), 3);

    store->update(oneEdited.id, now, [](Entry& entry) { entry.title = "edited"; });
    store->update(bothEdited.id, now, [](Entry& entry) {
        entry.title = "edited";
        entry.transcript.tidy = "edited too";
    });
    store->markDeleted(deleted.id, now);

    const ReplaceResult undone = TextReplace::undo(replaced.undo, *store, now);
    // An entry counts as changed as soon as one field can be restored. It is skipped when no field
    // is left to restore or when it has been deleted.
    EXPECT_EQ(undone.changedIDs, QStringList{oneEdited.id});
    EXPECT_EQ(undone.skippedIDs, (QStringList{bothEdited.id, deleted.id}));
    EXPECT_TRUE(undone.failures.isEmpty());
    const Entry restored = store->load(oneEdited.id);
    EXPECT_EQ(restored.title, "edited");
    EXPECT_EQ(restored.transcript.tidy, "a cat");
}

TEST_F(TextReplaceApplyTest, UndoTakesACanonicallyEquivalentFieldAsUnchanged)
{
    // The replace stores this text composed, so the decomposed text written below differs from the
    // record's after-text in its bytes but not in its meaning. Undo must still restore it.
    const Entry entry = add(9, "title", decomposedCafe + " cat");
    const ReplaceResult replaced = replace({entry.id});
    // Someone wrote the same text back decomposed.
    store->update(entry.id, now, [](Entry& stored) { stored.transcript.tidy = decomposedCafe + " dog"; });
    EXPECT_EQ(TextReplace::undo(replaced.undo, *store, now).changedIDs, QStringList{entry.id});
    EXPECT_EQ(store->load(entry.id).transcript.tidy->toUtf8(), (decomposedCafe + " cat").toUtf8());
}

TEST_F(TextReplaceApplyTest, ARepeatedIDRunsOnce)
{
    const Entry entry = add(9, "cat", "cat");
    // The second mention of the id is dropped without being reported as skipped, and the revision
    // goes up by one.
    const ReplaceResult replaced = replace({entry.id, entry.id});
    EXPECT_EQ(replaced.changedIDs, QStringList{entry.id});
    EXPECT_TRUE(replaced.skippedIDs.isEmpty());
    EXPECT_EQ(store->load(entry.id).revision, entry.revision + 1);
}

TEST_F(TextReplaceApplyTest, EntriesThatChangedSinceThePreviewAreSkipped)
{
    const Entry deleted = add(9, "cat", "cat");
    const Entry reprocessing = add(10, "cat", "cat");
    const Entry edited = add(11, "cat", "cat");
    const Entry purged = add(12, "cat", "cat");
    const Entry matching = add(13, "title", "the cat");
    store->markDeleted(deleted.id, now);
    // This moves the entry to an unfinished stage without raising its revision. The last check of
    // the test relies on that to show that the replace wrote nothing.
    store->change(reprocessing.id, [](Entry& entry) {
        entry.pipeline.stage = PipelineStage::transcribing;
        return true;
    });
    store->update(edited.id, now, [](Entry& entry) {
        entry.title = "bird";
        entry.transcript.tidy = "bird";
    });
    store->purge(purged.id);

    const ReplaceResult result = replace({deleted.id, reprocessing.id, edited.id, purged.id, matching.id});
    EXPECT_EQ(result.changedIDs, QStringList{matching.id});
    // Skipped ids keep the order in which they were passed. An entry purged from the store counts
    // as skipped, not as a failure.
    EXPECT_EQ(result.skippedIDs, (QStringList{deleted.id, reprocessing.id, edited.id, purged.id}));
    EXPECT_TRUE(result.failures.isEmpty());
    EXPECT_EQ(result.replacedMatches, 1);
    EXPECT_EQ(store->load(reprocessing.id).revision, reprocessing.revision);
}

TEST_F(TextReplaceApplyTest, AnInvalidIDIsAFailureWithTheStoresText)
{
    const Entry entry = add(9, "cat", "cat");
    const ReplaceResult result = replace({"../x", entry.id});
    // The id appears twice because the result puts it before the store's own message, which names
    // it too.
    EXPECT_EQ(result.failures, QStringList{"../x: Invalid entry id: ../x"});
    EXPECT_EQ(result.changedIDs, QStringList{entry.id});
    EXPECT_TRUE(result.skippedIDs.isEmpty());
}

TEST_F(TextReplaceApplyTest, OneEntryThatCannotBeSavedFailsAndTheRestStand)
{
    FaultyFileSystemCalls calls;
    openStore({&calls});
    const Entry first = add(9, "cat", "cat");
    const Entry failing = add(10, "cat", "cat");
    const Entry last = add(11, "cat", "cat");
    const QString failingFile = failing.id + "/entry.json";
    // Set after the entries are created, so their first saves are not affected. The condition
    // looks at the target path, so saves of the other two entries go through.
    calls.failRename([failingFile](const QString&, const QString& to) { return to.endsWith(failingFile); },
                     EIO);

    const ReplaceResult result = replace({first.id, failing.id, last.id});
    EXPECT_EQ(result.changedIDs, (QStringList{first.id, last.id}));
    ASSERT_EQ(result.failures.size(), 1);
    EXPECT_TRUE(result.failures.front().startsWith(failing.id + ": "))
        << result.failures.front().toStdString();
    // Undo records exist for the two entries that were written, so undoing this result would not
    // touch the failed one.
    EXPECT_EQ(result.undo.size(), 2);
    // The save failed at the rename, so the file still holds the text from before.
    EXPECT_EQ(store->load(failing.id).title, "cat");
    EXPECT_EQ(store->load(last.id).title, "dog");
}

TEST_F(TextReplaceApplyTest, AnEmptyFindTextSkipsEveryIDAndWritesNothing)
{
    const Entry entry = add(9, "cat", "cat");
    const ReplaceResult result = replace({entry.id, "../x", entry.id}, "");
    // The list comes back as it was passed, with the repeated id and the invalid one. Ids are
    // neither checked nor made unique when there is nothing to search for.
    EXPECT_EQ(result.skippedIDs, (QStringList{entry.id, "../x", entry.id}));
    EXPECT_TRUE(result.changedIDs.isEmpty());
    EXPECT_TRUE(result.failures.isEmpty());
    EXPECT_EQ(store->load(entry.id).revision, entry.revision);
}

TEST_F(TextReplaceApplyTest, UndoRecordsSurviveTheirJSON)
{
    const Entry entry = add(9, "cat", decomposedCafe + " cat");
    // Copied out, because the result it belongs to is gone at the end of this statement.
    const ReplaceUndoRecord record = replace({entry.id}).undo.front();
    // The text from before is decomposed, so a JSON form that normalised it would fail here.
    EXPECT_EQ(ReplaceUndoRecord::fromJson(record.toJson()), record);
}

} // namespace

} // namespace jg
