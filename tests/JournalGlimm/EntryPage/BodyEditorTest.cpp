// Typing in an entry's text through the real model and store, with time
// moved by the fake clock: when it saves, how often, and what happens when
// the stored text moves on underneath or a re-run is asked for meanwhile.
#include "JournalGlimm/EntryPage/BodyEditor.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/EntryPage/EntryHeaderView.h"
#include "JournalGlimm/EntryPage/TitleField.h"
#include "support/EntryPageFixture.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QFocusEvent>
#include <QTest>

namespace jg {

namespace {

using test::EntryPageSamples::addFullVoiceEntry;
using test::EntryPageSamples::typed;

class BodyEditorTest : public test::EntryPageFixture {
protected:
    // Opens the page on a typed entry and leaves the focus in the editor with the cursor at the
    // end, so that typed keys are appended. The focus matters: the tests about leaving the editor
    // need it to be there first.
    void SetUp() override
    {
        EntryPageFixture::SetUp();
        entry = typed(sampleID(), createdAt());
        open(entry);
        editor = page->bodyEditor();
        ASSERT_NE(editor, nullptr);
        editor->setFocus(Qt::MouseFocusReason);
        editor->moveCursor(QTextCursor::End);
    }

    // Goes up by one with each write to the store, so comparing it with an earlier value counts
    // the saves.
    qint64 revision() const { return stored(entry.id).revision; }
    void type(const char* keys) { QTest::keyClicks(editor, QString::fromUtf8(keys)); }
    // Clicking another control of the page.
    void clickAway() { page->header()->titleField()->setFocus(Qt::MouseFocusReason); }
    // A change of the stored text that did not come from this page, as a sync brings it.
    void changeUnderneath(const QString& text)
    {
        // Writes past the editor straight into the store. The reload then brings the new text to
        // the model, and settle() lets the page take it in before a test looks.
        model->store()->update(entry.id, fixture.clock->now(),
                               [&](Entry& stored) { stored.transcript.tidy = text; });
        model->reloadEntries();
        settle();
    }

    // The entry as it was before any typing. It is not updated, so expected texts are built from
    // its raw transcript, and stored() gives the present state.
    Entry entry;
    // Taken from the page and not owned here; it must not be used once the page is gone.
    BodyEditor* editor = nullptr;
};

using BodyEditorMediaTest = test::EntryPageFixture;

} // namespace

TEST_F(BodyEditorTest, SavesOnceASecondAfterTheLastKeyAndFlashesSavedForTwoSeconds)
{
    const qint64 before = revision();
    type("abc");
    // Stops a millisecond short of the full second, so the next step shows that the save falls
    // exactly on it.
    fixture.clock->advance(0.999);
    EXPECT_EQ(revision(), before);
    fixture.clock->advance(0.001);
    EXPECT_EQ(revision(), before + 1);
    EXPECT_EQ(stored(entry.id).transcript.tidy, entry.transcript.raw + QStringLiteral("abc"));
    EXPECT_EQ(model->savedFlashID(), entry.id);
    // The two seconds of the flash count from the save, not from the last key: 1.99 still shows it
    // and 0.01 more ends it.
    fixture.clock->advance(1.99);
    EXPECT_EQ(model->savedFlashID(), entry.id);
    fixture.clock->advance(0.01);
    EXPECT_EQ(model->savedFlashID(), std::nullopt);
    // A timer that kept repeating would write again in these five seconds and raise the revision.
    fixture.clock->advance(5);
    EXPECT_EQ(revision(), before + 1);
}

TEST_F(BodyEditorTest, AKeyWithinTheSecondRestartsIt)
{
    const qint64 before = revision();
    type("ab");
    fixture.clock->advance(0.5);
    type("c");
    // 1.4 seconds after "ab" but 0.9 after "c": a timer that was not restarted would have saved by
    // now. The save comes at 1.5.
    fixture.clock->advance(0.9);
    EXPECT_EQ(revision(), before);
    fixture.clock->advance(0.1);
    EXPECT_EQ(revision(), before + 1);
    EXPECT_TRUE(stored(entry.id).transcript.tidy->toString().endsWith(QStringLiteral("abc")));
}

TEST_F(BodyEditorTest, LeavingTheEditorSavesAtOnceAndNothingLater)
{
    const qint64 before = revision();
    type("abc");
    fixture.clock->advance(0.5);
    clickAway();
    EXPECT_EQ(revision(), before + 1);
    EXPECT_FALSE(editor->isSavePending());
    // The second begun by the typing would end within this time. The revision must stay, so
    // leaving has to cancel the pending save as well as write.
    fixture.clock->advance(3);
    EXPECT_EQ(revision(), before + 1);
}

TEST_F(BodyEditorTest, AnotherApplicationTakingTheFocusIsNotLeavingTheEditor)
{
    const qint64 before = revision();
    type("abc");
    // Sent by hand because the reason is what counts: the window lost the focus, not the editor
    // within its page. The draft stays pending and is saved when its second is over.
    QFocusEvent deactivated(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(editor, &deactivated);
    EXPECT_EQ(revision(), before);
    EXPECT_TRUE(editor->isSavePending());
    fixture.clock->advance(1);
    EXPECT_EQ(revision(), before + 1);
}

TEST_F(BodyEditorTest, AChangeUnderneathWhileTypingShowsTheNewTextAndKeepsTheDraftAsAConflictCopy)
{
    // Has to exist before the change, since the log line is written while the change is taken in.
    test::LogRecorder log;
    // No time passes after this, so the words exist in the editor alone when the other text
    // arrives.
    type(" mine");
    const QString theirs = QStringLiteral("Theirs, from another device.");
    changeUnderneath(theirs);
    EXPECT_EQ(editor->draft(), theirs);
    EXPECT_FALSE(editor->isSavePending()) << "nothing is left to write over the new text";

    const QStringList copies = model->store()->conflictCopies(entry.id);
    ASSERT_EQ(copies.size(), 1);
    QFile copy(copies.first());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << qPrintable(copies.first());
    // The copy is a complete entry, not a bare text, which is why the title can be checked too.
    const Entry kept = JSONCoding::decode<Entry>(copy.readAll());
    EXPECT_EQ(kept.transcript.tidy, entry.transcript.raw + QStringLiteral(" mine"));
    EXPECT_EQ(kept.title, entry.title);
    const QStringList lines = log.linesStartingWith(QStringLiteral("entry page: the text of ") + entry.id);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_FALSE(lines.first().contains(QStringLiteral("mine"))) << "the log never carries an entry's text";

    // Typing goes on from the new text.
    type(" and more");
    // The new text is now the base for editing, so this is an ordinary save and the number of
    // copies stays at one.
    fixture.clock->advance(1);
    EXPECT_EQ(stored(entry.id).transcript.tidy, theirs + QStringLiteral(" and more"));
    EXPECT_EQ(model->store()->conflictCopies(entry.id).size(), 1);
}

TEST_F(BodyEditorTest, AChangeUnderneathWhileTheUserIsElsewhereReplacesTheEditorsTextWithoutACopy)
{
    // Nothing was typed, so there is no draft to keep and the new text can simply take the place
    // of the old one.
    clickAway();
    const QString theirs = QStringLiteral("Theirs, from another device.");
    changeUnderneath(theirs);
    EXPECT_EQ(page->bodyEditor()->draft(), theirs);
    EXPECT_TRUE(model->store()->conflictCopies(entry.id).isEmpty());
}

TEST_F(BodyEditorTest, AnEditorThatOnlyHadTheFocusShowsANewerTextWithoutACopyAndWritesNothingBack)
{
    const QString theirs = QStringLiteral("Theirs, from another device.");
    changeUnderneath(theirs);
    EXPECT_EQ(editor->draft(), theirs);
    // Leaving the editor saves what is pending. Nothing was typed, so it must write nothing; a
    // stale text written here would undo the other device's change.
    clickAway();
    EXPECT_EQ(stored(entry.id).transcript.tidy, theirs);
    EXPECT_TRUE(model->store()->conflictCopies(entry.id).isEmpty());
}

TEST_F(BodyEditorMediaTest, ADraftKeptAsAConflictCopyKeepsTheRecordingAndPhotosOfItsVersion)
{
    const Entry entry =
        addFullVoiceEntry(*model, sampleID(), createdAt(), fixture.folder(QStringLiteral("photos")));
    ASSERT_TRUE(entry.audio.has_value());
    // With no photos the loop at the end would check nothing and still pass.
    ASSERT_FALSE(entry.attachments.isEmpty());
    // This fixture does not open a page by itself, so the steps that BodyEditorTest does in
    // SetUp() are repeated here for an entry with media.
    page = std::make_unique<EntryPageView>(model->entryPageSources(), entry.id);
    page->show();
    settle();
    BodyEditor* editor = page->bodyEditor();
    ASSERT_NE(editor, nullptr);
    editor->setFocus(Qt::MouseFocusReason);
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral(" mine"));
    model->store()->update(entry.id, fixture.clock->now(),
                           [](Entry& stored) { stored.transcript.tidy = QStringLiteral("Theirs."); });
    model->reloadEntries();
    settle();

    const QStringList copies = model->store()->conflictCopies(entry.id);
    ASSERT_EQ(copies.size(), 1);
    // The media folder is derived from the copy's own path. The recording lies directly in it and
    // the photos in its "attachments" subfolder.
    const QString media = EntryStore::conflictCopyMediaFolder(copies.first());
    EXPECT_TRUE(QFile::exists(media + u'/' + entry.audio->fileName));
    for (const AttachmentInfo& photo : entry.attachments) {
        EXPECT_TRUE(QFile::exists(media + QStringLiteral("/attachments/") + photo.fileName))
            << qPrintable(photo.fileName);
    }
}

TEST_F(BodyEditorTest, ARerunAskedForWhileASaveIsPendingSeesTheTypingFirst)
{
    type(" and one more thing");
    // The clock has not moved since the typing, so the one-second save cannot have run; the
    // request itself has to bring the text into the store.
    model->requestRerun(entry.id, RerunMode::tidy);
    // The flush stored the typing first; the entry now counts as edited by
    // hand, so the model asks before it re-runs, and nothing was lost.
    EXPECT_TRUE(stored(entry.id).transcript.tidy->toString().endsWith(QStringLiteral(" and one more thing")));
    ASSERT_TRUE(model->pendingRerun().has_value());
    EXPECT_EQ(model->pendingRerun()->id, entry.id);
    // Still done: the re-run waits for the answer and has not started.
    EXPECT_EQ(stored(entry.id).pipeline.stage, PipelineStage::done);
}

TEST_F(BodyEditorTest, AClosingPageSavesWhatWasTyped)
{
    type(" last words");
    // Destroys the page and its editor with the save still pending. From here on the editor
    // pointer is dangling, so the check reads from the store.
    page.reset();
    EXPECT_TRUE(stored(entry.id).transcript.tidy->toString().endsWith(QStringLiteral(" last words")));
    // Runs past the moment when the pending save was due. A timer left behind would now fire for
    // an editor that no longer exists.
    fixture.clock->advance(2);
}

} // namespace jg
