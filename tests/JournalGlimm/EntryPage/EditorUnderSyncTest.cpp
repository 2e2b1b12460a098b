// The entry page open on an entry while a real sync between two libraries
// (this model's and another computer's) installs the other computer's
// version of it through a folder target: what the editor shows, and that
// typing afterwards never removes the installed text from the library.
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Sync/FolderSyncProvider.h"
#include "JournalCore/Sync/SyncEngine.h"
#include "JournalGlimm/EntryPage/BodyEditor.h"
#include "JournalGlimm/EntryPage/EntryHeaderView.h"
#include "JournalGlimm/EntryPage/TitleField.h"
#include "support/EntryPageFixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <QFile>
#include <QTest>

namespace jg {

namespace {

using test::EntryPageSamples::typed;

const QString underSyncMine = QStringLiteral(" A3 first.");
const QString underSyncTheirs = QStringLiteral(" B3 later.");

class EditorUnderSyncTest : public test::EntryPageFixture {
protected:
    void SetUp() override
    {
        EntryPageFixture::SetUp();
        PrivateScratch::setFolderOverride(fixture.folder(QStringLiteral("scratch")));
        other = std::make_shared<EntryStore>(fixture.folder(QStringLiteral("other computer")));
        target = std::make_shared<FolderSyncProvider>(fixture.folder(QStringLiteral("target")));
        entry = typed(sampleID(), createdAt());
        open(entry);
        // Both computers hold the entry as synced.
        sync(model->store());
        sync(other);
        ASSERT_EQ(other->load(entry.id).transcript.raw, entry.transcript.raw);
        editor = page->bodyEditor();
        ASSERT_NE(editor, nullptr);
        editor->setFocus(Qt::MouseFocusReason);
        editor->moveCursor(QTextCursor::End);
    }

    void TearDown() override
    {
        page.reset();
        PrivateScratch::setFolderOverride(QString());
        EntryPageFixture::TearDown();
    }

    SyncReport sync(const std::shared_ptr<EntryStore>& library)
    {
        const std::shared_ptr<test::FakeClock> clock = fixture.clock;
        SyncEngine engine(library, target, std::nullopt, QStringLiteral("folder:target"),
                          [clock] { return clock->now(); });
        return engine.sync({}, {});
    }

    // The other computer types half a second after this one's last save,
    // and syncs.
    void otherComputerTypes(const QString& words)
    {
        other->update(entry.id, fixture.clock->now().addMSecs(500),
                      [&](Entry& stored) { stored.transcript.tidy = stored.displayText() + words; });
        sync(other);
    }

    // This computer's sync run, then the model lists the library again, as
    // the sync coordinator has it do after a run.
    SyncReport syncHere(bool publish = true)
    {
        const SyncReport report = sync(model->store());
        if (publish) {
            model->reloadEntries();
            settle();
        }
        return report;
    }

    void type(const QString& keys) { QTest::keyClicks(editor, keys); }
    void saveTyping() { fixture.clock->advance(BodyEditor::saveDelaySeconds); }

    // Every text the library holds: the live entry's, then its copies'.
    QStringList textsHere() const
    {
        QStringList texts{stored(entry.id).displayText()};
        for (const QString& path : model->store()->conflictCopies(entry.id)) {
            QFile copy(path);
            EXPECT_TRUE(copy.open(QIODevice::ReadOnly)) << qPrintable(path);
            texts.append(JSONCoding::decode<Entry>(copy.readAll()).displayText());
        }
        return texts;
    }

    static bool anyContains(const QStringList& texts, const QString& words)
    {
        return std::any_of(texts.cbegin(), texts.cend(),
                           [&](const QString& text) { return text.contains(words); });
    }

    Entry entry;
    BodyEditor* editor = nullptr;
    std::shared_ptr<EntryStore> other;
    std::shared_ptr<SyncProvider> target;
};

} // namespace

TEST_F(EditorUnderSyncTest, TheInstalledVersionShowsInTheFocusedEditorAndTypingGoesOnFromIt)
{
    type(underSyncMine);
    saveTyping();
    otherComputerTypes(underSyncTheirs);
    // Both sides changed; the other computer's later edit wins and this
    // one's is kept as a conflict copy.
    EXPECT_EQ(syncHere().conflicts, 1);
    const QString installed = entry.transcript.raw + underSyncTheirs;
    ASSERT_EQ(stored(entry.id).displayText(), installed);
    EXPECT_EQ(editor->draft(), installed) << "the editor shows the installed text, not its own";
    EXPECT_TRUE(editor->hasFocus());

    type(QStringLiteral(" More on A."));
    saveTyping();
    EXPECT_EQ(stored(entry.id).displayText(), installed + QStringLiteral(" More on A."));
    const QStringList texts = textsHere();
    EXPECT_TRUE(anyContains(texts, underSyncMine)) << texts.join(u'|').toStdString();

    // The other computer gets its own words back with the ones added here.
    syncHere();
    sync(other);
    EXPECT_EQ(other->load(entry.id).displayText(), installed + QStringLiteral(" More on A."));
}

TEST_F(EditorUnderSyncTest, ADraftTypedBeforeTheInstallIsKeptAsAConflictCopyAndNothingIsWrittenOverTheInstall)
{
    struct Case {
        const char* name;
        // Whether the model has listed the library again before the save is
        // due: if not, the save itself finds the stored text moved on.
        bool published;
    };
    for (const Case& c : {Case{"install published before the save", true},
                          Case{"save due before the install is published", false}}) {
        SCOPED_TRACE(c.name);
        const QString before = editor->draft();
        type(underSyncMine);
        saveTyping();
        const QString draft = QStringLiteral(" typed while syncing");
        type(draft);
        otherComputerTypes(underSyncTheirs);
        syncHere(c.published);
        saveTyping();
        settle();

        const QString installed = before + underSyncTheirs;
        EXPECT_EQ(stored(entry.id).displayText(), installed);
        EXPECT_EQ(editor->draft(), installed);
        EXPECT_FALSE(editor->isSavePending());
        const QStringList texts = textsHere();
        EXPECT_TRUE(anyContains(texts, underSyncMine + draft)) << texts.join(u'|').toStdString();
        EXPECT_TRUE(page->conflictCopyCard()->isVisibleTo(page.get()));

        // Leaving the editor writes nothing over the installed text.
        page->header()->titleField()->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(stored(entry.id).displayText(), installed);
        editor->setFocus(Qt::MouseFocusReason);
        editor->moveCursor(QTextCursor::End);
    }
}

TEST_F(EditorUnderSyncTest, AnInstalledVersionWithTheEditorsOwnRevisionNumberIsStillNotWrittenOver)
{
    type(underSyncMine);
    saveTyping();
    const Entry saved = stored(entry.id);
    // Another version under the same revision number, as two computers that
    // each made one edit from the same version both have.
    Entry theirs = saved;
    theirs.transcript.tidy = entry.transcript.raw + underSyncTheirs;
    theirs.updatedAt = saved.updatedAt.addSecs(30);
    model->store()->installVersion(saved, theirs, {});
    model->reloadEntries();
    settle();
    ASSERT_EQ(stored(entry.id).revision, saved.revision);

    EXPECT_EQ(editor->draft(), *theirs.transcript.tidy);
    type(QStringLiteral(" More on A."));
    saveTyping();
    EXPECT_EQ(stored(entry.id).displayText(), *theirs.transcript.tidy + QStringLiteral(" More on A."));
}

} // namespace jg
