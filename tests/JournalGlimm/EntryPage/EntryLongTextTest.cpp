// Texts the editor would take seconds to lay out: the page shows them
// read-only in a bounded display form, says why, and never changes what is
// stored; a text that changes underneath into such a text takes the
// editor's place the same way; the raw text says when it is not shown in
// full.
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/TextLayoutBounds.h"
#include "JournalGlimm/EntryPage/BodyEditor.h"
#include "JournalGlimm/EntryPage/RawTextPanel.h"
#include "JournalGlimm/EntryPage/SpacedTextView.h"
#include "support/EntryPageFixture.h"

#include <gtest/gtest.h>
#include <QFile>

namespace jg {

namespace {

using namespace test::EntryPageSamples;

// The page test compares the panel's note with this text word for word, so a change of wording in
// the panel must be made here too.
const QString tooLongToEdit =
    QStringLiteral("This text is too long to edit here. The entry keeps all of it.");

// Returns the entry's record as it lies on disk, byte for byte. Comparing bytes also catches a
// rewrite that leaves the parsed fields equal. A file that cannot be opened gives an empty array.
QByteArray recordBytes(AppModel& model, const QString& id)
{
    QFile file(model.store()->entryFolderURL(id) + QStringLiteral("/entry.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class EntryLongTextTest : public test::EntryPageFixture {};

} // namespace

TEST_F(EntryLongTextTest, ATextBeyondTheLayoutBoundsIsShownReadOnlyAndStaysAsStored)
{
    // Three shapes of long text: a single base letter carrying all the marks, a word without a
    // space to break at, and joined emoji. One family is four surrogate pairs and three joiners,
    // 11 UTF-16 units, so the last case holds 2,200,000 units.
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"one letter with 300,000 accents", u'a' + QString(300'000, QChar(0x0301))},
        {"one 200,000-letter word", QString(200'000, u'w')},
        {"200,000 family emoji",
         QString::fromUtf16(u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466").repeated(200'000)},
    };
    int minute = 0;
    for (const auto& c : cases) {
        const QString id = sampleID(minute++);
        Entry entry = typed(id, createdAt());
        entry.transcript.raw = c.text;
        EntryPageView& shown = open(entry);
        const QByteArray before = recordBytes(*model, id);

        EXPECT_EQ(shown.bodyEditor(), nullptr) << c.name;
        RawTextPanel& panel = *shown.longTextPanel();
        EXPECT_TRUE(panel.isVisible()) << c.name;
        EXPECT_EQ(panel.note(), tooLongToEdit) << c.name;
        EXPECT_EQ(panel.shownText(), c.text) << c.name;
        // What is laid out is bounded, whatever the text's length.
        EXPECT_LE(panel.textView()->document()->characterCount(), 2 * TextLayoutBounds::unfitDisplayUnits)
            << c.name;

        // Flushing and then destroying the page are the moments at which an open page could still
        // write. `shown` and `panel` dangle after the reset, so the checks below read only the
        // store and the record.
        shown.flushEditors();
        page.reset();
        settle();
        EXPECT_EQ(recordBytes(*model, id), before) << c.name;
        EXPECT_EQ(stored(id).transcript.raw, c.text) << c.name;
    }
}

TEST_F(EntryLongTextTest, ATextThatGrowsBeyondTheBoundsUnderneathReplacesTheEditor)
{
    const QString id = sampleID();
    EntryPageView& shown = open(typed(id, createdAt()));
    ASSERT_NE(shown.bodyEditor(), nullptr);
    EXPECT_FALSE(shown.longTextPanel()->isVisible());

    const QString word(200'000, u'w');
    // The change goes to the store, past the open page, which learns of it through the reload
    // below.
    model->store()->change(id, [&word](Entry& entry) {
        entry.transcript.raw = word;
        return true;
    });
    model->reloadEntries();
    settle();
    EXPECT_EQ(shown.bodyEditor(), nullptr);
    EXPECT_TRUE(shown.longTextPanel()->isVisible());
    EXPECT_EQ(stored(id).transcript.raw, word);
    EXPECT_FALSE(stored(id).transcript.tidy.has_value());
}

TEST_F(EntryLongTextTest, TheRawTextSaysWhenItIsNotShownInFull)
{
    const QString sentence = QStringLiteral("We walked along the canal and talked. ");
    RawTextPanel panel;
    panel.resize(600, 400);
    panel.setInputs(sentence.repeated(100), 16, false);
    panel.show();
    EXPECT_EQ(panel.note(), QString());
    EXPECT_FALSE(panel.textView()->isShortened());

    // The division rounds down, so one more repeat puts the text above the bound. With a bound of
    // 100 and this 38-character sentence, 100 / 38 + 1 gives 3 repeats, 114 characters.
    const QString transcript = sentence.repeated(TextLayoutBounds::displayUnits / sentence.size() + 1);
    panel.setInputs(transcript, 16, false);
    EXPECT_EQ(panel.note(),
              QStringLiteral("This text is too long to show in full here. The entry keeps all of it."));
    EXPECT_TRUE(panel.textView()->isShortened());
    // The panel still answers with the whole transcript although its view is shortened, so this
    // value says nothing about how much is laid out.
    EXPECT_EQ(panel.shownText(), transcript);
    EXPECT_EQ(panel.accessibleName(), QStringLiteral("Original transcript"));
}

} // namespace jg
