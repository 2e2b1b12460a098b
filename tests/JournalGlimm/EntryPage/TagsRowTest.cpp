// The tags row of the entry page: suggestions, and adding and removing tags
// with the keys of the new-tag field through the real model.
#include "JournalGlimm/EntryPage/TagsRow.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/EntryPage/BodyEditor.h"
#include "JournalGlimm/EntryPage/NewTagField.h"
#include "JournalGlimm/EntryPage/TagCapsule.h"
#include "support/EntryPageFixture.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAccessible>
#include <QKeyEvent>
#include <QTest>

namespace jg {

namespace {

using test::EntryPageSamples::typed;

// The suggestion cases below expect their matches in this order, so moving an item here changes
// their expected lists.
const QStringList journalTags = {"work", "family", "walk", "sleep", "reading", "coffee", "garden"};

class TagsRowTest : public test::EntryPageFixture {
protected:
    // A typed entry with `tags`, beside one that carries `others`.
    void openWithTags(const QStringList& tags, const QStringList& others = {})
    {
        // The other entry goes in before the page opens, under an id of its own, so that its tags
        // are already in the library when the row is first shown.
        if (!others.isEmpty()) {
            test::EntryPageSamples::add(*model, typed(sampleID(30), createdAt()),
                                        [&](Entry& entry) { entry.tags = others; });
        }
        entry = typed(sampleID(), createdAt());
        entry.tags = tags;
        open(entry);
        row = page->tagsRow();
    }
    void openField()
    {
        row->addButton()->click();
        // ASSERT needs a function that returns void, and a failure leaves only this helper, not
        // the test that called it.
        ASSERT_TRUE(row->field()->isVisible());
        ASSERT_TRUE(row->field()->hasFocus());
    }
    // Fetches the entry again by its id, because the `entry` member keeps the tags it was opened
    // with.
    QStringList tags() const { return stored(entry.id).tags; }
    void press(int key) { QTest::keyClick(row->field(), Qt::Key(key)); }

    Entry entry;
    TagsRow* row = nullptr;
};

} // namespace

TEST(TagsRowSuggestionsTest, BeginningMatchesComeFirstThenContainingOnesAtMostSix)
{
    const QStringList entryTags = {"family"};
    struct Case {
        const char* typed;
        QStringList expected;
    };
    // An empty query offers the six tags left once family, already on the entry, is taken out. For
    // "a" nothing begins with the letter, so the tags that contain it come in list order, again
    // without family. " #W " is trimmed, loses its hash and is lower-cased to "w". "walk" offers
    // nothing because it is already typed in full, and "fam" because its one match is on the
    // entry.
    const Case cases[] = {
        {"", {"work", "walk", "sleep", "reading", "coffee", "garden"}},
        {"w", {"work", "walk"}},
        {"a", {"walk", "reading", "garden"}},
        {" #W ", {"work", "walk"}},
        {"walk", {}},
        {"fam", {}},
        {"zzz", {}},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(TagsRow::suggestions(journalTags, entryTags, QString::fromUtf8(each.typed)), each.expected)
            << each.typed;
    }
    // Stored capitals are kept and must agree exactly; the query is lower-cased.
    EXPECT_EQ(TagsRow::suggestions({"Bali", "ball"}, {}, QStringLiteral("Ba")), QStringList{"ball"});
    // The stored "Bali" holds "ali" in small letters, so it matches and comes back with its
    // capital; "ball" does not contain it.
    EXPECT_EQ(TagsRow::suggestions({"Bali", "ball"}, {}, QStringLiteral("ali")), QStringList{"Bali"});
    // A line break is not trimmed from the query.
    EXPECT_TRUE(TagsRow::suggestions(journalTags, {}, QStringLiteral("w\n")).isEmpty());
}

TEST_F(TagsRowTest, ReturnAddsTheNormalisedTagAndADuplicateOrEscapeAddsNothing)
{
    openWithTags({"work"});
    openField();
    // The outer spaces and the hash go and the letters are lower-cased, but the space between the
    // words stays: the tag becomes "work notes".
    QTest::keyClicks(row->field(), QStringLiteral(" #Work Notes "));
    press(Qt::Key_Return);
    EXPECT_EQ(tags(), (QStringList{"work", "work notes"}));
    EXPECT_FALSE(row->addingTag());
    EXPECT_EQ(model->savedFlashID(), entry.id);
    // Two seconds take the clock past the saved flash, so the nullopt expected further down shows
    // that neither the duplicate nor Escape started another.
    fixture.clock->advance(2);
    settle();

    // Comparing revisions also catches a save that writes the same tags again, which comparing the
    // tags would miss. "WORK" is lower-cased to the "work" already there.
    const qint64 revision = stored(entry.id).revision;
    openField();
    QTest::keyClicks(row->field(), QStringLiteral("WORK"));
    press(Qt::Key_Return);
    openField();
    QTest::keyClicks(row->field(), QStringLiteral("gone"));
    press(Qt::Key_Escape);
    EXPECT_FALSE(row->addingTag());
    EXPECT_FALSE(row->field()->isVisible());
    EXPECT_EQ(stored(entry.id).revision, revision);
    EXPECT_EQ(model->savedFlashID(), std::nullopt);
    // The stored tags can be checked straight after a key, but the capsules are looked at only
    // once the page has settled.
    settle();
    ASSERT_EQ(row->capsules().size(), 2);
    EXPECT_EQ(row->capsules().at(1)->tag(), QStringLiteral("work notes"));
}

TEST_F(TagsRowTest, BackspaceInTheEmptyFieldRemovesOneTagPerPressAndIgnoresRepeats)
{
    openWithTags({"one", "two", "three"});
    openField();
    // The last argument marks the event as an auto-repeat. QTest::keyClick sends a fresh press
    // each time, so a held key has to be built by hand.
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(row->field(), &held);
    EXPECT_EQ(tags(), (QStringList{"one", "two", "three"})) << "a held key's repeats remove nothing";

    press(Qt::Key_Backspace);
    EXPECT_EQ(tags(), (QStringList{"one", "two"}));
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    EXPECT_TRUE(tags().isEmpty());
    // Three presses have removed three, two and one, last tag first. A fourth finds nothing to
    // remove and must neither save the entry nor close the field.
    const qint64 revision = stored(entry.id).revision;
    press(Qt::Key_Backspace);
    EXPECT_EQ(stored(entry.id).revision, revision);
    EXPECT_TRUE(row->addingTag());
    settle();
    EXPECT_TRUE(row->capsules().isEmpty());

    // With text in the field, Backspace deletes a character.
    QTest::keyClicks(row->field(), QStringLiteral("ab"));
    press(Qt::Key_Backspace);
    EXPECT_EQ(row->field()->text(), QStringLiteral("a"));
}

TEST_F(TagsRowTest, ClickingElsewhereKeepsWhatWasTypedAndASuggestionAddsOnlyItself)
{
    // Family is on both entries, but it is left out of the suggestions because the open entry has
    // it. The six others are on the second entry alone.
    openWithTags({"family"}, journalTags);
    openField();
    settle();
    // Every other tag is used once, so they come in ascending order.
    EXPECT_EQ(row->shownSuggestions(), (QStringList{"coffee", "garden", "reading", "sleep", "walk", "work"}));
    QTest::keyClicks(row->field(), QStringLiteral("w"));
    EXPECT_EQ(row->shownSuggestions(), (QStringList{"walk", "work"}));
    // The first button is walk. The "w" still in the field must not be added along with it,
    // although losing the focus would otherwise keep typed text.
    QTest::mouseClick(row->suggestionButtons().at(0), Qt::LeftButton);
    EXPECT_EQ(tags(), (QStringList{"family", "walk"}));
    EXPECT_FALSE(row->addingTag());

    openField();
    QTest::keyClicks(row->field(), QStringLiteral("Later"));
    // Moving the focus stands in for a click in the body. It confirms the typed text, which is
    // normalised as Return would do it.
    page->bodyEditor()->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(tags(), (QStringList{"family", "walk", "later"}));
    EXPECT_FALSE(row->addingTag());
}

TEST_F(TagsRowTest, ATagTypedAndNotConfirmedIsKeptWhenThePageGoes)
{
    // Another entry chosen: the page is hidden and then taken down, with the
    // focus still in the field.
    openWithTags({"walk"});
    openField();
    QTest::keyClicks(row->field(), QStringLiteral("Unconfirmed"));
    // Typing alone stores nothing, so the tag found at the end can only have come from hiding or
    // destroying the page.
    ASSERT_EQ(tags(), QStringList{"walk"});
    page->hide();
    // After this only tags() is used, since it asks for the entry by id and does not need the
    // page.
    page.reset();
    EXPECT_EQ(tags(), (QStringList{"walk", "unconfirmed"}));
}

TEST_F(TagsRowTest, WhileProcessingTagsCannotChangeAndAnOpenFieldClosesWithoutAdding)
{
    openWithTags({"walk"});
    openField();
    QTest::keyClicks(row->field(), QStringLiteral("dropped"));
    // The stage is changed in the store itself, so the model has to reload before the page can
    // follow it.
    model->store()->change(entry.id, [](Entry& e) {
        e.pipeline.stage = PipelineStage::refining;
        return true;
    });
    model->reloadEntries();
    settle();
    EXPECT_FALSE(row->addingTag());
    EXPECT_FALSE(row->addButton()->isVisible());
    EXPECT_EQ(tags(), QStringList{"walk"});
    ASSERT_EQ(row->capsules().size(), 1);
    // This pointer is used again after the second reload, so the row must keep the capsule of an
    // unchanged tag and not build a new one.
    TagCapsule* capsule = row->capsules().first();
    EXPECT_FALSE(capsule->removable());
    // Assistive tools remove a tag through this action and not through a click, so it has to
    // disappear along with the visible control.
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(capsule)->actionInterface()->actionNames().contains(
        QStringLiteral("Remove tag")));

    model->store()->change(entry.id, [](Entry& e) {
        e.pipeline.stage = PipelineStage::done;
        return true;
    });
    model->reloadEntries();
    settle();
    EXPECT_TRUE(capsule->removable());
    EXPECT_TRUE(row->addButton()->isVisible());
    QAccessible::queryAccessibleInterface(capsule)->actionInterface()->doAction(QStringLiteral("Remove tag"));
    EXPECT_TRUE(tags().isEmpty());
}

TEST_F(TagsRowTest, ClickingACapsuleFiltersTheSidebarByItsTag)
{
    openWithTags({"walk"});
    // The request is a running count, so the test compares it with its value before the click and
    // not with a fixed number.
    const qint64 reveals = model->sidebarRevealRequest();
    QTest::mouseClick(row->capsules().first()->tagButton(), Qt::LeftButton);
    ASSERT_TRUE(model->activeFilter().has_value());
    EXPECT_EQ(model->sidebarRevealRequest(), reveals + 1);
}

} // namespace jg
