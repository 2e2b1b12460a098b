// Deleting entries through the model: the confirmation, the 10 s undo, the
// final delete with the files removed, and a library that refuses writes.
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Model/AppModel.h"
#include "support/AppModelProbe.h"
#include "support/EnglishInterface.h"
#include "support/EntryStoreFixtures.h"
#include "support/FakePanels.h"
#include "support/FillingDisk.h"
#include "support/LoadedModelTest.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QFileInfo>

namespace jg {

namespace {

using EntryStoreFixtures::march14;
using EntryStoreFixtures::sampleEntry;
using EntryStoreFixtures::writeFile;

// The helpers look at the store and the disk, not at the model's list, so a test can tell what was
// written from what is shown. Time passes only when a test advances the fixture's clock.
class AppModelDeleteTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    // A voice entry with its audio and one photo on disk, in the list.
    Entry addVoiceEntry(int hour, const QString& title = QStringLiteral("Morning walk"))
    {
        // The hour is padded to six digits: 8 becomes 080000 and the id 2025-03-14_080000_abcde.
        // Two entries in one test need different hours, or their ids would clash.
        Entry entry = sampleEntry(
            QStringLiteral("2025-03-14_%1_abcde").arg(hour * 10000, 6, 10, QLatin1Char('0')), march14(hour));
        entry.title = title;
        entry.source = EntrySource::voice;
        entry.audio = AudioInfo{QStringLiteral("audio.m4a"), 5, std::nullopt};
        AttachmentInfo photo;
        photo.fileName = QStringLiteral("photo.jpg");
        photo.kind = QStringLiteral("image");
        // Matches the four bytes of "jpeg" written below.
        photo.byteSize = 4;
        photo.addedAt = entry.createdAt;
        entry.attachments = {photo};
        const Entry stored = model->store()->create(entry);
        // The files come after create(), because their paths are asked of the store for the entry
        // it returned.
        writeFile(audioPath(stored), "audio");
        writeFile(photoPath(stored), "jpeg");
        model->reloadEntries();
        // EXPECT and not ASSERT: GoogleTest's ASSERT macros return without a value, which does not
        // compile in a function that returns an Entry.
        EXPECT_TRUE(model->entry(stored.id).has_value());
        return stored;
    }

    QString audioPath(const Entry& entry) const { return model->store()->audioURL(entry); }
    QString photoPath(const Entry& entry) const
    {
        return model->store()->entryFolderURL(entry.id) + QStringLiteral("/attachments/photo.jpg");
    }
    // Not the opposite of filesGone(): with one of the two files removed both are false, so a
    // half-done removal fails either check.
    bool filesPresent(const Entry& entry) const
    {
        return QFileInfo::exists(audioPath(entry)) && QFileInfo::exists(photoPath(entry));
    }
    bool filesGone(const Entry& entry) const
    {
        return !QFileInfo::exists(audioPath(entry)) && !QFileInfo::exists(photoPath(entry));
    }
    // Also finds entries marked as deleted, which model->entry() no longer returns.
    Entry stored(const QString& id) const { return model->store()->load(id); }

    // Takes a delete through both steps, request and confirmation. A failed ASSERT leaves only
    // this helper, before confirmDelete(); the calling test goes on.
    void deleteEntry(const QString& id)
    {
        model->requestDelete(id);
        ASSERT_EQ(model->pendingDeleteID(), id);
        model->confirmDelete();
    }

    test::FakePanels panels;
};

} // namespace

// Follows the two writes of a delete. Confirming marks the entry as deleted at revision + 1 and
// keeps its files. Ten seconds later the final delete removes them, clears audio and attachments,
// stores revision + 2 and asks for a sync.
TEST_F(AppModelDeleteTest, ADeleteWaitsTenSecondsForAnUndoThenRemovesTheFiles)
{
    const Entry entry = addVoiceEntry(8);
    model->setSelectedID(entry.id);
    // A baseline, so that only requests made from here on are counted.
    const qint64 syncs = model->syncRequestCount();

    // Without an id the selected entry is meant, hence the selection above.
    model->requestDelete();
    EXPECT_EQ(model->pendingDeleteID(), entry.id);
    EXPECT_EQ(stored(entry.id), entry) << "asking writes nothing";
    model->confirmDelete();

    EXPECT_EQ(model->pendingDeleteID(), std::nullopt);
    EXPECT_EQ(model->entry(entry.id), std::nullopt);
    EXPECT_TRUE(stored(entry.id).deleted);
    EXPECT_EQ(stored(entry.id).revision, entry.revision + 1);
    EXPECT_TRUE(filesPresent(entry));
    EXPECT_EQ(model->deleteUndo(),
              (DeleteUndo{entry.id, QStringLiteral("Morning walk"), fixture.clock->now().addSecs(10)}));
    EXPECT_EQ(panels.announcements().spoken, QStringList{"Entry deleted"});
    EXPECT_EQ(model->syncRequestCount(), syncs) << "an undoable delete does not sync";

    // 9.9 s stays just short of the limit and the next 0.1 s reaches it exactly, which pins the
    // final delete to ten seconds.
    fixture.clock->advance(9.9);
    EXPECT_TRUE(model->deleteUndo().has_value());
    EXPECT_TRUE(filesPresent(entry));
    fixture.clock->advance(0.1);

    EXPECT_EQ(model->deleteUndo(), std::nullopt);
    const Entry final = stored(entry.id);
    EXPECT_TRUE(final.deleted);
    EXPECT_EQ(final.revision, entry.revision + 2);
    EXPECT_EQ(final.audio, std::nullopt);
    EXPECT_TRUE(final.attachments.isEmpty());
    EXPECT_TRUE(filesGone(entry));
    EXPECT_EQ(model->syncRequestCount(), syncs + 1);
}

TEST_F(AppModelDeleteTest, AnUndoWithinTenSecondsBringsTheEntryBackSelected)
{
    // Neighbours at 7 and 9 make the place in the list tell something: whichever way the dates are
    // sorted, the entry at 8 belongs at index 1.
    addVoiceEntry(7);
    const Entry entry = addVoiceEntry(8);
    addVoiceEntry(9);
    deleteEntry(entry.id);
    const qint64 syncs = model->syncRequestCount();
    fixture.clock->advance(9);

    model->undoDelete();

    EXPECT_EQ(model->deleteUndo(), std::nullopt);
    EXPECT_FALSE(stored(entry.id).deleted);
    // The delete and the undo are a write each, hence + 2. Going back to the old revision would
    // hide that the entry had changed in between.
    EXPECT_EQ(stored(entry.id).revision, entry.revision + 2);
    EXPECT_EQ(model->entry(entry.id), stored(entry.id));
    EXPECT_EQ(model->entries().at(1).id, entry.id) << "back in its place by date";
    EXPECT_EQ(model->selectedID(), entry.id);
    EXPECT_EQ(model->syncRequestCount(), syncs + 1);
    // 9 s before the undo and 5 s after it make 14, past the point where the delete would have
    // become final.
    fixture.clock->advance(5);
    EXPECT_TRUE(filesPresent(entry)) << "the cancelled timer finalises nothing";
    EXPECT_EQ(stored(entry.id).revision, entry.revision + 2);
}

// Only one delete can be undone at a time, so confirming a second one finalises the first without
// waiting for its timer.
TEST_F(AppModelDeleteTest, ASecondDeleteMakesTheFirstFinalAtOnce)
{
    const Entry first = addVoiceEntry(8);
    const Entry second = addVoiceEntry(9);
    deleteEntry(first.id);
    // Taken after the first delete, so the one request counted below belongs to that delete
    // becoming final.
    const qint64 syncs = model->syncRequestCount();
    fixture.clock->advance(4);

    deleteEntry(second.id);

    EXPECT_EQ(stored(first.id).revision, first.revision + 2);
    EXPECT_TRUE(filesGone(first));
    EXPECT_EQ(model->syncRequestCount(), syncs + 1);
    ASSERT_TRUE(model->deleteUndo().has_value());
    EXPECT_EQ(model->deleteUndo()->id, second.id);
    // Ten seconds after the first delete but only six after the second. A timer left over from the
    // first would fire now and could finalise the second too early.
    fixture.clock->advance(6);
    EXPECT_TRUE(filesPresent(second)) << "the first delete's timer is gone with it";
    fixture.clock->advance(4);
    EXPECT_TRUE(filesGone(second));
}

TEST_F(AppModelDeleteTest, AnUntitledEntryIsOfferedUnderItsFallbackTitle)
{
    // A title of nothing but blanks counts as no title, so the offer falls back on the entry's
    // text.
    const Entry entry = addVoiceEntry(8, QStringLiteral(" \n "));
    deleteEntry(entry.id);
    ASSERT_TRUE(model->deleteUndo().has_value());
    EXPECT_EQ(model->deleteUndo()->title, "Walked to the river and back.");
}

TEST_F(AppModelDeleteTest, WithNothingToDeleteNothingHappens)
{
    const Entry entry = addVoiceEntry(8);
    const qint64 syncs = model->syncRequestCount();

    // This id belongs to no entry, and the next call has neither an id nor a selection made by the
    // test. Confirming, undoing and finalising then run with nothing pending and must not write,
    // sync or announce.
    model->requestDelete(QStringLiteral("2025-03-14_235959_zzzzz"));
    model->requestDelete();
    EXPECT_EQ(model->pendingDeleteID(), std::nullopt);
    model->confirmDelete();
    model->undoDelete();
    model->finalizePendingDelete();

    EXPECT_EQ(stored(entry.id), entry);
    EXPECT_EQ(model->deleteUndo(), std::nullopt);
    EXPECT_EQ(model->syncRequestCount(), syncs);
    EXPECT_TRUE(panels.announcements().spoken.isEmpty());
}

TEST_F(AppModelDeleteTest, WhenTheLibraryRefusesWritesTheUserIsTold)
{
    const Entry kept = addVoiceEntry(8);
    const Entry undone = addVoiceEntry(9);
    // Deleted while the store still accepts writes, so that there is an undo left to fail.
    deleteEntry(undone.id);
    // Holds the kept entry but not the deleted one. Both failures below have to leave the list
    // exactly like this.
    const QList<Entry> shown = model->entries();
    FillingDisk fullDisk(0);
    // Only the store is swapped. It opens the same library folder, so the entries can still be
    // read while writes fail.
    AppModelProbe::useStore(*model,
                            std::make_shared<EntryStore>(fixture.library, EntryStoreOptions{&fullDisk}));
    test::LogRecorder log;
    const qint64 syncs = model->syncRequestCount();

    // The undo cannot be stored: the entry stays deleted, and the user knows.
    model->undoDelete();
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("undo delete failed: ")).size(), 1);
    EXPECT_EQ(model->actionNotice(),
              (ActionNotice{undone.id, "The entry could not be restored. The file could not be saved."}));
    EXPECT_EQ(model->entries(), shown);
    EXPECT_EQ(model->deleteUndo(), std::nullopt);
    // The failed undo still leads to a sync: the stored deletion stands, and no undo holds it back
    // any longer.
    EXPECT_EQ(model->syncRequestCount(), syncs + 1);

    // The delete cannot be stored: the entry stays, and no undo is offered.
    deleteEntry(kept.id);
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("delete failed: ")).size(), 1);
    EXPECT_EQ(model->actionNotice(),
              (ActionNotice{kept.id, "The entry could not be deleted. The file could not be saved."}));
    EXPECT_EQ(model->entries(), shown);
    EXPECT_EQ(model->deleteUndo(), std::nullopt);
    // A second store without the full disk reads the folder itself, so the check does not rest on
    // what the model remembers.
    EXPECT_EQ(EntryStore(fixture.library).load(kept.id), kept);
    // A failed undo is not a final delete: the entry stays marked as deleted, yet its files are
    // still there.
    EXPECT_TRUE(filesPresent(undone));
}

} // namespace jg
