// Editing one entry through the model: what writes and what does not, the
// saved and copied marks, the audio file and the sync status, and a library
// that refuses writes.
#include "JournalCore/Entries/MarkdownRenderer.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "support/AppModelProbe.h"
#include "support/EnglishInterface.h"
#include "support/EntryStoreFixtures.h"
#include "support/FillingDisk.h"
#include "support/LoadedModelTest.h"
#include "support/LogRecorder.h"
#include "support/SyncCoordinatorProbe.h"

#include <functional>
#include <gtest/gtest.h>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

namespace jg {

namespace {

using EntryStoreFixtures::march14;
using EntryStoreFixtures::sampleEntry;
using EntryStoreFixtures::writeFile;

// Entries differ by minute here, so that each row of a table can have an entry of its own in one
// library.
class AppModelEditingTest : public test::LoadedModelTest<test::EnglishInterfaceTest> {
protected:
    // A finished written entry "Morning walk" tagged "walk", changed by
    // `adjust`, stored and loaded into the list.
    Entry add(int minute, const std::function<void(Entry&)>& adjust = {})
    {
        // The minute times 100 is padded to four digits: 7 becomes 0700 and the id
        // 2025-03-14_080700_abcde. Each call within a test needs another minute to get an id of
        // its own.
        Entry entry =
            sampleEntry(QStringLiteral("2025-03-14_08%1_abcde").arg(minute * 100, 4, 10, QLatin1Char('0')),
                        march14(8, minute));
        // Calling an empty std::function throws, and empty is the default here as well as the {}
        // of many table rows.
        if (adjust) {
            adjust(entry);
        }
        const Entry stored = model->store()->create(entry);
        model->reloadEntries();
        EXPECT_TRUE(model->entry(stored.id).has_value());
        return stored;
    }

    // Reads what the store holds, for comparison with the model's list.
    Entry stored(const QString& id) const { return model->store()->load(id); }
};

} // namespace

// Each row stores an entry, edits it through the model and compares whole entries. For a real edit
// the expected entry is the earlier one with the row's change, revision + 1 and the current time.
// Comparing everything also catches an edit that touches a field it should leave alone.
TEST_F(AppModelEditingTest, ChangesAreStoredOnlyWhenTheyChangeSomething)
{
    using Edit = std::function<void(AppModel&, const QString& id)>;
    struct Case {
        const char* name;
        // Adjusts the entry before it is stored; left empty, the sample stays as it is.
        std::function<void(Entry&)> given;
        Edit edit;
        // What the stored entry becomes; none: nothing is written.
        std::function<void(Entry&)> expected;
    };
    // These helpers return a function that sets one field, so the same helper can describe both
    // the starting entry and the expected one. The captured pointer is safe to keep because the
    // rows pass string literals.
    const auto title = [](const char* text) {
        return [text](Entry& entry) {
            entry.title = QString::fromUtf8(text);
        };
    };
    const auto tidy = [](const char* text) {
        return [text](Entry& entry) {
            entry.transcript.tidy = QString::fromUtf8(text);
        };
    };
    const auto tags = [](QStringList list) {
        return [list](Entry& entry) {
            entry.tags = list;
        };
    };
    // The same word in two Unicode spellings: four code points with U+00E9, or five with an e
    // followed by the combining accent U+0301. QString's == tells them apart, so the rows that mix
    // them pass only if the model treats equivalent spellings as the same tag.
    const QString cafe = QStringLiteral("caf\u00e9");
    const QString decomposedCafe = QStringLiteral("cafe\u0301");
    // Titles are trimmed before they are compared and stored. A body is left unwritten when it
    // equals either the stored text or the displayed one: for "Walked far.  \n" both that and
    // "Walked far." change nothing, while blanks added to "Walked far." are stored as given.
    // addTag() strips hashes and blanks and lowers capitals, so " #Work# " becomes "work".
    // removeTag() does not lower capitals, so "Walk" leaves "walk" in place, and a match removes
    // each copy of the tag.
    const Case cases[] = {
        {"a title of spaces and line breaks",
         {},
         [](AppModel& m, const QString& id) { m.updateTitle(id, " \n\t \u2028"); },
         {}},
        {"a padded title",
         {},
         [](AppModel& m, const QString& id) { m.updateTitle(id, "  Evening swim\n"); },
         title("Evening swim")},
        {"the same title padded",
         {},
         [](AppModel& m, const QString& id) { m.updateTitle(id, " Morning walk\n"); },
         {}},
        {"the body as displayed",
         tidy("Walked far.  \n"),
         [](AppModel& m, const QString& id) { m.updateBody(id, "Walked far."); },
         {}},
        {"the body as stored, blanks and all",
         tidy("Walked far.  \n"),
         [](AppModel& m, const QString& id) { m.updateBody(id, "Walked far.  \n"); },
         {}},
        {"the raw text of an untidied entry",
         {},
         [](AppModel& m, const QString& id) { m.updateBody(id, "Walked to the river and back."); },
         {}},
        {"a body with trailing spaces added", tidy("Walked far."),
         [](AppModel& m, const QString& id) { m.updateBody(id, "Walked far.  "); }, tidy("Walked far.  ")},
        {"a tag with blanks, hashes and capitals",
         {},
         [](AppModel& m, const QString& id) { m.addTag(id, " #Work# "); },
         tags({"walk", "work"})},
        {"a tag of hashes", {}, [](AppModel& m, const QString& id) { m.addTag(id, "###"); }, {}},
        {"a tag of spaces", {}, [](AppModel& m, const QString& id) { m.addTag(id, "  "); }, {}},
        {"a tag the entry has", {}, [](AppModel& m, const QString& id) { m.addTag(id, "#walk"); }, {}},
        {"a tag the entry has, spelt decomposed",
         tags({cafe}),
         [&](AppModel& m, const QString& id) { m.addTag(id, decomposedCafe); },
         {}},
        {"removing a tag in capitals",
         {},
         [](AppModel& m, const QString& id) { m.removeTag(id, "Walk"); },
         {}},
        {"removing a tag held twice among three", tags({"walk", "river", "walk"}),
         [](AppModel& m, const QString& id) { m.removeTag(id, "walk"); }, tags({"river"})},
        {"removing a tag spelt decomposed", tags({"walk", cafe}),
         [&](AppModel& m, const QString& id) { m.removeTag(id, decomposedCafe); }, tags({"walk"})},
        {"removing the last of no tags",
         tags({}),
         [](AppModel& m, const QString& id) { m.removeLastTag(id); },
         {}},
        {"removing the last tag", tags({"walk", "river"}),
         [](AppModel& m, const QString& id) { m.removeLastTag(id); }, tags({"walk"})},
        {"the same language",
         [](Entry& e) { e.language = QStringLiteral("en"); },
         [](AppModel& m, const QString& id) { m.setLanguage(id, QStringLiteral("en")); },
         {}},
        {"no language",
         [](Entry& e) {
             e.language = QStringLiteral("en");
             // A minute past processing makes this an entry edited by hand, so the language change
             // leaves the processing time alone. Otherwise pipeline.updatedAt would move too, and
             // the shared comparison below does not expect that.
             e.updatedAt = e.pipeline.updatedAt.addSecs(60);
         },
         [](AppModel& m, const QString& id) { m.setLanguage(id, std::nullopt); },
         [](Entry& e) {
             e.language.reset();
         }},
        {"an entry that is not loaded",
         {},
         [](AppModel& m, const QString&) {
             // A well-formed id that no entry has. All three calls must pass without touching the
             // row's own entry.
             const QString unknown = QStringLiteral("2025-03-14_235959_zzzzz");
             m.updateTitle(unknown, "Evening swim");
             m.addTag(unknown, "work");
             m.setLanguage(unknown, QStringLiteral("id"));
         },
         {}},
    };
    int minute = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Entry before = add(minute++, c.given);
        // Moves away from the time of creation, so that a newly written updatedAt can be
        // recognised.
        fixture.clock->advance(10);
        // Starts the row without a mark, so one seen below can only come from this row's edit.
        model->setSavedFlashID(std::nullopt);

        c.edit(*model, before.id);

        const Entry after = stored(before.id);
        // No expected change means no write at all, so even the revision and updatedAt have to be
        // as before.
        if (!c.expected) {
            EXPECT_EQ(after, before);
            EXPECT_EQ(model->savedFlashID(), std::nullopt);
            continue;
        }
        Entry expected = before;
        c.expected(expected);
        expected.revision = before.revision + 1;
        expected.updatedAt = fixture.clock->now();
        EXPECT_EQ(after, expected);
        EXPECT_EQ(model->entry(before.id), after) << "the list shows what was stored";
        EXPECT_EQ(model->savedFlashID(), before.id);
    }
}

// The draft is stored with its blanks. If a repeated call compared a trimmed draft with that text,
// each one would look like a change and raise the revision again.
TEST_F(AppModelEditingTest, ABodyDraftWithBlanksAroundItIsWrittenOnce)
{
    const Entry entry = add(0, [](Entry& e) { e.transcript.tidy = QStringLiteral("Walked far."); });
    const QString draft = QStringLiteral("\n  Walked far, then home.  \n");
    model->updateBody(entry.id, draft);
    model->updateBody(entry.id, draft);
    model->updateBody(entry.id, draft);
    EXPECT_EQ(stored(entry.id).revision, entry.revision + 1);
    EXPECT_EQ(stored(entry.id).transcript.tidy, draft);
}

TEST_F(AppModelEditingTest, ALanguageChangeRightAfterProcessingDoesNotCountAsAnEditByHand)
{
    struct Case {
        const char* name;
        double editedSecondsAfterProcessing;
        bool processingTimeMoves;
    };
    const Case cases[] = {
        {"untouched since processing", 2.0, true},
        {"edited by hand after processing", 2.5, false},
    };
    int minute = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Entry entry = add(minute++, [&](Entry& e) {
            // Converted to whole milliseconds, as addMSecs() takes an integer: 2.5 becomes 2500.
            e.updatedAt = e.pipeline.updatedAt.addMSecs(qint64(c.editedSecondsAfterProcessing * 1000));
        });
        fixture.clock->advance(60);

        model->setLanguage(entry.id, QStringLiteral("id"));

        const Entry after = stored(entry.id);
        EXPECT_EQ(after.language, "id");
        EXPECT_EQ(after.updatedAt, fixture.clock->now());
        EXPECT_EQ(after.pipeline.updatedAt,
                  c.processingTimeMoves ? fixture.clock->now() : entry.pipeline.updatedAt);
        EXPECT_EQ(AppModel::isEditedAfterProcessing(after), !c.processingTimeMoves);
    }
}

// The saves happen at 0 and 1.5 s. At 3.4 s the mark is still there, although the first save's two
// seconds ended at 2.0, and it goes at 3.5. A timer left running from the first save would clear
// it too early.
TEST_F(AppModelEditingTest, TheSavedMarkLastsTwoSecondsFromTheLatestSave)
{
    const Entry entry = add(0);
    model->updateTitle(entry.id, QStringLiteral("First"));
    fixture.clock->advance(1.5);
    model->updateTitle(entry.id, QStringLiteral("Second"));
    fixture.clock->advance(1.9);
    EXPECT_EQ(model->savedFlashID(), entry.id);
    fixture.clock->advance(0.1);
    EXPECT_EQ(model->savedFlashID(), std::nullopt);
}

TEST_F(AppModelEditingTest, CopyingPutsTheEntryOnTheClipboardAsMarkdownText)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard is shared by the whole application, so a known text is needed to see that the
    // first call leaves it alone.
    clipboard->setText(QStringLiteral("left alone"));
    const Entry entry = add(0);

    model->copyMarkdown();
    EXPECT_EQ(clipboard->text(), "left alone") << "no id and no selection";
    EXPECT_EQ(model->copiedFlashID(), std::nullopt);

    model->setSelectedID(entry.id);
    model->copyMarkdown();
    EXPECT_EQ(clipboard->text(), MarkdownRenderer::render(entry, QStringLiteral("attachments")));
    // Exactly one format, so there is no rich text beside the Markdown that a program could prefer
    // when pasting.
    EXPECT_EQ(clipboard->mimeData()->formats(), QStringList{"text/plain"});
    EXPECT_EQ(model->copiedFlashID(), entry.id);
    fixture.clock->advance(2);
    EXPECT_EQ(model->copiedFlashID(), std::nullopt);
}

TEST_F(AppModelEditingTest, TheAudioFileIsFoundOnlyWhileItExists)
{
    const Entry voice = add(0, [](Entry& e) {
        e.source = EntrySource::voice;
        e.audio = AudioInfo{QStringLiteral("audio.m4a"), 5, std::nullopt};
    });
    const Entry typed = add(1);
    // The audio record in the entry creates no file by itself, so one is written where the store
    // expects it.
    const QString audio = writeFile(model->store()->audioURL(voice), "audio");

    EXPECT_EQ(model->audioURL(voice), audio);
    EXPECT_EQ(model->audioURL(typed), std::nullopt);
    // The entry keeps its audio record and only the file goes, so the answer has to come from the
    // disk.
    QFile::remove(audio);
    EXPECT_EQ(model->audioURL(voice), std::nullopt);
}

// Two things are needed: a sync kind other than off, and a recorded revision equal to the entry's.
// A record one revision behind means that the entry has changed since it was recorded.
TEST_F(AppModelEditingTest, AnEntryIsSyncedWhenSyncIsOnAndHasRecordedItsRevision)
{
    const Entry entry = add(0);
    struct Case {
        const char* name;
        SyncProviderKind kind;
        // Without a value the state gets no record for the entry.
        std::optional<qint64> recordedRevision;
        bool synced;
    };
    const Case cases[] = {
        {"sync off", SyncProviderKind::off, entry.revision, false},
        {"revision recorded", SyncProviderKind::folder, entry.revision, true},
        {"an older revision recorded", SyncProviderKind::s3, entry.revision - 1, false},
        {"nothing recorded", SyncProviderKind::cloud, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.settings->setSyncKind(c.kind);
        SyncState state;
        // A record of some other entry is there in each row, so a state that is merely not empty
        // cannot pass for a match.
        state.entries.insert(QStringLiteral("2025-03-14_235959_zzzzz"), SyncedRecord{});
        if (c.recordedRevision) {
            SyncedRecord record;
            record.revision = *c.recordedRevision;
            state.entries.insert(entry.id, record);
        }
        SyncCoordinatorProbe::setSyncState(*model, state);
        EXPECT_EQ(model->isSynced(entry), c.synced);
    }
}

TEST_F(AppModelEditingTest, AFailedSaveChangesNothingShownButTheEntrysNotice)
{
    const Entry entry = add(0);
    model->setSelectedID(entry.id);
    FillingDisk fullDisk(0);
    // The entry was stored and loaded through the working store; from here on the model writes to
    // the same library through a disk without room.
    AppModelProbe::useStore(*model,
                            std::make_shared<EntryStore>(fixture.library, EntryStoreOptions{&fullDisk}));
    test::LogRecorder log;

    // Each edit has to be a real change to the sample, which is titled "Morning walk" and tagged
    // "walk". One that changed nothing would be dropped before the write, and no error would come
    // up.
    const std::function<void()> edits[] = {
        [&] { model->updateTitle(entry.id, QStringLiteral("Evening swim")); },
        [&] { model->updateBody(entry.id, QStringLiteral("Swam.")); },
        [&] { model->addTag(entry.id, QStringLiteral("swim")); },
        [&] { model->removeTag(entry.id, QStringLiteral("walk")); },
        [&] { model->setLanguage(entry.id, QStringLiteral("id")); },
    };
    for (const auto& edit : edits) {
        // Cleared so that each edit has to bring its own notice and cannot pass on the previous
        // one's.
        model->setActionNotice(std::nullopt);
        edit();
        // The list must still show the entry as it was, so a change may appear there only once it
        // has been stored.
        EXPECT_EQ(model->entry(entry.id), entry);
        ASSERT_TRUE(model->actionNotice().has_value());
        EXPECT_EQ(model->actionNotice()->id, entry.id);
        EXPECT_EQ(model->actionNotice()->message,
                  "The entry could not be saved. The file could not be saved.");
    }
    // One log line per edit, five in all; std::size keeps the count in step with the table.
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("save failed: ")).size(), qsizetype(std::size(edits)));
    EXPECT_EQ(model->savedFlashID(), std::nullopt);
    EXPECT_EQ(EntryStore(fixture.library).load(entry.id), entry);
}

} // namespace jg
