// The replace preview over the real model and controller: the header's
// totals, unchecked count, spinner and bulk button; the empty states; rows
// taken in and left out by a click anywhere on them; and the row geometry
// that keeps dates and counts whole while titles and snippets are cut.
#include "JournalGlimm/Tags/PreviewList.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/SpinnerView.h"
#include "JournalGlimm/Style/TokenLabel.h"
#include "JournalGlimm/Tags/FindReplaceController.h"
#include "JournalGlimm/Tags/PreviewListModel.h"
#include "JournalGlimm/Tags/PreviewRow.h"
#include "support/EntryStoreFixtures.h"
#include "support/LogRecorder.h"
#include "support/ReplaceJournalTest.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QFontMetricsF>
#include <QLabel>
#include <QListView>
#include <QTest>

namespace jg {

namespace {

using test::processEventsUntil;

// Id of the entry titled "The cat", which the tests look up with rowOf() so that none of them
// depends on the order of the rows.
const QString catID = QStringLiteral("2025-03-14_090000_abcde");

// Builds a shown PreviewList on the inherited controller. The order of the set-up matters: the
// entries are written first, then the controller is opened, and then the list is made from it.
// Tests fill the list through planFor() and read the result from the list's own widgets or from
// the controller.
class PreviewListTest : public test::ReplaceJournalTest {
protected:
    void SetUp() override
    {
        // writeCats() and controller() are inherited, so the base fixture has to be ready before
        // either is used. ASSERT_NO_FATAL_FAILURE is needed because a failed assertion inside a
        // helper leaves that helper only, not its caller.
        ReplaceJournalTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(writeCats());
        controller().open();
        list = std::make_unique<PreviewList>(controller());
        // Row geometry follows the width of the viewport, so a fixed size keeps the points to
        // click independent of a default window size.
        list->resize(600, 420);
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    }
    // TearDown runs before the fixture's destructors, so the widget goes while the controller it
    // was built on still stands.
    void TearDown() override { list.reset(); }

    // Brings the list to a settled state for the given text: it sets the text, starts the search,
    // spins the event loop until the plan is current, and then waits until the first row has a
    // height. A call has to be wrapped in ASSERT_NO_FATAL_FAILURE, or a timeout in here would let
    // the test go on with half-made rows.
    void planFor(const QString& find)
    {
        controller().setFind(find);
        auto planning = controller().refreshPreview();
        ASSERT_TRUE(processEventsUntil(
            [this] { return !controller().isSearching() && controller().planIsCurrent(); }));
        // The list lays its rows out once the event loop has run.
        ASSERT_TRUE(processEventsUntil([this] {
            // With no matches there is no first row to measure, so an empty model ends the wait at
            // once. Without this case a search such as "zebra" would run into the timeout.
            return list->list()->model()->rowCount() == 0 ||
                   list->list()->visualRect(list->list()->model()->index(0, 0)).height() > 0;
        }));
    }

    // isVisibleTo() asks whether the widget would be visible if the list were, so a covered or
    // minimised window does not change the answer.
    bool shows(const QWidget* widget) const { return widget->isVisibleTo(list.get()); }

    // The row of an entry; -1 when it is not listed.
    int rowOf(const QString& id) const
    {
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            if (list->model()->item(row).id == id) {
                return row;
            }
        }
        return -1;
    }

    // Where a row's part lies in the list's viewport.
    PreviewRow::Layout rowLayout(int row) const
    {
        // visualRect() is in viewport coordinates, so the points of the returned layout can go
        // straight to click(). The width comes from the viewport and only the position and height
        // from the row's own rectangle.
        const QModelIndex index = list->model()->index(row, 0);
        const QRect line = list->list()->visualRect(index);
        return PreviewRow::layout(
            list->model()->item(row),
            QRectF(line.left(), line.top(), list->list()->viewport()->width(), line.height()));
    }

    void click(const QPointF& point)
    {
        // An item view receives its mouse events on the viewport, not on the view itself. The
        // point is rounded to whole pixels, so targets should lie a little inside an edge.
        QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {}, point.toPoint());
    }

    std::unique_ptr<PreviewList> list;
};

} // namespace

TEST_F(PreviewListTest, OneEntryHasNoBulkButtonAndTwoOfferUncheckAll)
{
    // "lunch" matches once in one entry, which covers the singular wording. With a single row
    // there is nothing to check in bulk, so the button stays away.
    ASSERT_NO_FATAL_FAILURE(planFor(QStringLiteral("lunch")));
    EXPECT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(list->totals()->text(), QStringLiteral("1 match in 1 entry"));
    EXPECT_FALSE(shows(list->bulkButton()));
    EXPECT_FALSE(shows(list->previewLabel()));

    ASSERT_NO_FATAL_FAILURE(planFor(QStringLiteral("cat")));
    EXPECT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(list->totals()->text(), QStringLiteral("4 matches in 2 entries"));
    ASSERT_TRUE(shows(list->bulkButton()));
    EXPECT_EQ(list->bulkButton()->text(), QStringLiteral("Uncheck all"));
    // The count appears only once something is unchecked; right after a search every entry is
    // taken in.
    EXPECT_FALSE(shows(list->uncheckedCount()));
    EXPECT_TRUE(shows(list->list()));
    EXPECT_EQ(list->model()->data(list->model()->index(rowOf(catID), 0), Qt::AccessibleTextRole).toString(),
              QStringLiteral("Include The cat"));
}

TEST_F(PreviewListTest, UncheckingDimsTheRowCountsItAndTheBulkButtonTakesEveryEntryBackIn)
{
    ASSERT_NO_FATAL_FAILURE(planFor(QStringLiteral("cat")));
    const int cat = rowOf(catID);
    // The click goes through the view at the place where the layout puts the box, so this covers
    // hit testing as well as the toggle.
    click(rowLayout(cat).checkBox.center());
    EXPECT_EQ(controller().unchecked(), QSet<QString>{catID});
    EXPECT_EQ(list->model()->data(list->model()->index(cat, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(list->model()->isChecked(cat));
    EXPECT_EQ(PreviewRow::opacity(list->model()->isChecked(cat)), 0.55);
    // There are exactly two rows, so 1 - cat is the other one: 0 gives 1 and 1 gives 0.
    EXPECT_EQ(PreviewRow::opacity(list->model()->isChecked(1 - cat)), 1.0);
    EXPECT_EQ(list->totals()->text(), QStringLiteral("4 matches in 2 entries")) << "the whole plan";
    ASSERT_TRUE(shows(list->uncheckedCount()));
    EXPECT_EQ(list->uncheckedCount()->text(), QStringLiteral("\u00B7 1 unchecked"));
    EXPECT_EQ(list->bulkButton()->text(), QStringLiteral("Check all"));

    // One unchecked entry is enough to turn the button into "Check all", so this click empties the
    // unchecked set instead of unchecking the second entry too.
    list->bulkButton()->click();
    EXPECT_TRUE(controller().unchecked().isEmpty());
    EXPECT_FALSE(shows(list->uncheckedCount()));
    EXPECT_EQ(list->bulkButton()->text(), QStringLiteral("Uncheck all"));

    // Now nothing is unchecked, so the same button goes the other way and leaves both entries out.
    // The totals still speak of all 4 matches, because they describe the plan and not the
    // selection.
    list->bulkButton()->click();
    EXPECT_EQ(controller().unchecked().size(), 2);
    EXPECT_EQ(list->totals()->text(), QStringLiteral("4 matches in 2 entries"));
    EXPECT_EQ(list->uncheckedCount()->text(), QStringLiteral("\u00B7 2 unchecked"));
    EXPECT_EQ(list->bulkButton()->text(), QStringLiteral("Check all"));
}

TEST_F(PreviewListTest, AClickOnTheDateTitleSnippetOrTheGapBetweenTogglesTheRow)
{
    ASSERT_NO_FATAL_FAILURE(planFor(QStringLiteral("cat")));
    // The layout is taken once, before the first click, so the points rely on a toggle leaving the
    // row where it is.
    const PreviewRow::Layout row = rowLayout(rowOf(catID));
    ASSERT_TRUE(row.snippet);
    // After the three text parts come the middle of the gap between date and title, and a spot
    // just inside the lower right corner, where no text is meant to be hit. The small offsets keep
    // the last point within the row after rounding.
    const QList<QPointF> points{
        row.date.center(), row.title.center(), row.snippet->center(),
        QPointF(row.date.right() + PreviewRow::titleSpacing / 2, row.date.center().y()),
        QPointF(row.row.right() - 2, row.row.bottom() - 1)};
    // Follows the state the entry should have. It starts checked, and each of the five clicks
    // flips it, so it ends unchecked.
    bool checked = true;
    for (const QPointF& point : points) {
        click(point);
        checked = !checked;
        EXPECT_EQ(!controller().unchecked().contains(catID), checked) << point.x() << "," << point.y();
    }
    // Space on the current row does the same.
    list->list()->setCurrentIndex(list->model()->index(rowOf(catID), 0));
    QTest::keyClick(list->list(), Qt::Key_Space);
    // After five flips the variable is false, so Space has to bring the entry back in; the
    // variable itself is not flipped for this last step.
    EXPECT_EQ(!controller().unchecked().contains(catID), !checked);
}

TEST_F(PreviewListTest, AFurtherLetterShowsSearchingAndThePreviewLabelAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(planFor(QStringLiteral("cat")));
    // No event loop runs between this call and the expectations, so the list has to change within
    // setFind() itself. The two rows found for "cat" must not stay under a text they no longer
    // belong to.
    controller().setFind(QStringLiteral("cats"));
    EXPECT_EQ(list->model()->rowCount(), 0);
    EXPECT_TRUE(shows(list->emptyState()));
    EXPECT_EQ(list->emptyTitleLabel()->text(), QStringLiteral("Searching…"));
    EXPECT_FALSE(shows(list->emptyHint()));
    EXPECT_TRUE(shows(list->previewLabel()));
    EXPECT_EQ(list->previewLabel()->text(), QStringLiteral("PREVIEW"));
    EXPECT_FALSE(shows(list->totals()));
    EXPECT_FALSE(shows(list->bulkButton()));
}

TEST_F(PreviewListTest, AnEmptyFindAsksForTextAndAMissSaysWhereItLooked)
{
    // The fixture has opened the controller but set no text yet, so this is the state a freshly
    // opened window shows.
    EXPECT_EQ(list->emptyTitleLabel()->text(),
              QStringLiteral("Type a word or phrase to find it in every entry."));
    EXPECT_FALSE(shows(list->emptyHint()));
    ASSERT_NO_FATAL_FAILURE(planFor(QStringLiteral("zebra")));
    EXPECT_EQ(list->emptyTitleLabel()->text(), QStringLiteral("No matches"));
    EXPECT_TRUE(shows(list->emptyHint()));
    EXPECT_EQ(list->emptyHint()->text(),
              QStringLiteral("Titles, text, summaries and original transcripts are searched; tags aren't."));
    EXPECT_TRUE(shows(list->previewLabel()));
    // Blanks are text to look for.
    ASSERT_NO_FATAL_FAILURE(planFor(QStringLiteral("   ")));
    // Only the prompt for an empty field is ruled out here; whether three blanks match anything is
    // left open.
    EXPECT_NE(list->emptyTitleLabel()->text(),
              QStringLiteral("Type a word or phrase to find it in every entry."));
}

TEST_F(PreviewListTest, TheSpinnerStandsBesideACurrentPlanWhileItIsMadeAgain)
{
    ASSERT_NO_FATAL_FAILURE(planFor(QStringLiteral("cat")));
    EXPECT_FALSE(shows(list->spinner()));
    // What the list shows the moment the search starts (it hears the change
    // before this test does); the search may end before the call returns.
    struct Seen {
        bool spinner = false, totals = false, list = false;
        int rows = 0;
    };
    // Stays empty until the signal arrives, which tells a missing signal apart from a snapshot in
    // which everything was hidden. Only the first snapshot is kept.
    std::optional<Seen> whileSearching;
    // The list is the context object, so the connection ends with it and the lambda cannot reach a
    // destroyed widget.
    QObject::connect(&controller(), &FindReplaceController::isSearchingChanged, list.get(), [&] {
        if (controller().isSearching() && !whileSearching) {
            whileSearching = Seen{shows(list->spinner()), shows(list->totals()), shows(list->list()),
                                  list->model()->rowCount()};
        }
    });
    auto again = controller().refreshPreview();
    // No events were processed since the call, so the signal must have been sent from within
    // refreshPreview().
    ASSERT_TRUE(whileSearching);
    EXPECT_TRUE(whileSearching->spinner);
    EXPECT_TRUE(whileSearching->totals);
    EXPECT_TRUE(whileSearching->list);
    // Searching again for the same text keeps the 2 rows, whereas changing the text empties the
    // list at once.
    EXPECT_EQ(whileSearching->rows, 2);
    ASSERT_TRUE(processEventsUntil([this] { return !controller().isSearching(); }));
    EXPECT_FALSE(shows(list->spinner()));
}

TEST_F(PreviewListTest, TheListAndTheBulkButtonAreDisabledWhileReplacing)
{
    ASSERT_NO_FATAL_FAILURE(planFor(QStringLiteral("cat")));
    // Holds the enabled state of the list first and of the bulk button second, read at the first
    // signal that reports a running replacement.
    std::optional<std::pair<bool, bool>> enabledWhileApplying;
    QObject::connect(&controller(), &FindReplaceController::isApplyingChanged, list.get(), [&] {
        if (controller().isApplying() && !enabledWhileApplying) {
            enabledWhileApplying = {list->list()->isEnabled(), list->bulkButton()->isEnabled()};
        }
    });
    auto replacing = controller().apply();
    // Both conditions are awaited, so the test does not depend on whether the status or the end of
    // applying comes first.
    ASSERT_TRUE(processEventsUntil(
        [this] { return controller().status().has_value() && !controller().isApplying(); }));
    ASSERT_TRUE(enabledWhileApplying);
    EXPECT_EQ(*enabledWhileApplying, std::make_pair(false, false));
    EXPECT_TRUE(list->list()->isEnabled());
}

TEST_F(PreviewListTest, ALongTitleIsCutWhileTheDateAndTheCountKeepTheirWidth)
{
    // The item is made by hand and given straight to PreviewRow, so the geometry is tested without
    // a search or a view.
    ReplacePlan::Item item;
    item.id = catID;
    item.createdAt = EntryStoreFixtures::march14(9);
    item.title =
        QStringLiteral("A very long title about the cat that sat on the mat all afternoon and evening");
    item.counts = {{ReplaceField::title, 12}};
    const PreviewRow::Layout row = PreviewRow::layout(item, QRectF(0, 0, 360, 80));
    EXPECT_TRUE(row.shownTitle.endsWith(QStringLiteral("…"))) << row.shownTitle.toStdString();
    // The width is the text's advance rounded up to a whole number, so a fraction of a pixel never
    // costs the date its last letter.
    EXPECT_EQ(row.date.width(),
              std::ceil(QFontMetricsF(PreviewRow::dateFont()).horizontalAdvance(row.dateText)));
    EXPECT_EQ(row.countText, QStringLiteral("12 matches"));
    EXPECT_EQ(row.count.width(),
              std::ceil(QFontMetricsF(PreviewRow::countFont()).horizontalAdvance(row.countText)));
    // The count is held against the right inset and the date stands at the left; the title gets
    // what remains between them, less the two gaps, and is the part that gives way.
    EXPECT_EQ(row.count.right(), 360 - PreviewRow::rowInsets.right());
    EXPECT_LE(row.title.right(), row.count.left() - PreviewRow::countGap);
    EXPECT_EQ(row.title.left(), row.date.right() + PreviewRow::titleSpacing);
    EXPECT_FALSE(row.snippet) << "no snippet, no snippet line";
    EXPECT_EQ(row.fieldsText, QStringLiteral("in the title"));
    // The date in the interface's own pattern: weekday, day, month, year.
    for (const char* part : {"Fri", "14", "Mar", "2025"}) {
        EXPECT_TRUE(row.dateText.contains(QString::fromUtf8(part))) << row.dateText.toStdString();
    }
}

TEST_F(PreviewListTest, ASnippetTakesAtMostTwoLinesWithTheMatchStandingOut)
{
    ReplacePlan::Item item;
    item.id = catID;
    item.createdAt = EntryStoreFixtures::march14(9);
    item.title = QStringLiteral("Cat");
    item.counts = {{ReplaceField::tidy, 1}};
    item.snippet = ReplaceSnippet{ReplaceField::tidy, QStringLiteral("Short "), QStringLiteral("cat"),
                                  QStringLiteral(" here.")};
    const double spacing = QFontMetricsF(PreviewRow::snippetFont()).lineSpacing();
    PreviewRow::Layout row = PreviewRow::layout(item, QRectF(0, 0, 420, 80));
    ASSERT_TRUE(row.snippet);
    EXPECT_EQ(row.snippetLineCount, 1);
    // The three pieces of the snippet are joined as they are, so the blanks around the match come
    // from the pieces themselves.
    EXPECT_EQ(row.shownSnippet, QStringLiteral("Short cat here."));

    // Forty repeats of ten characters are far more than two lines of a 420 wide row can hold,
    // which forces the cut.
    item.snippet->after = QStringLiteral(" and then ") + QStringLiteral("on and on ").repeated(40);
    row = PreviewRow::layout(item, QRectF(0, 0, 420, 80));
    ASSERT_TRUE(row.snippet);
    EXPECT_EQ(row.snippetLineCount, 2);
    // The height is rounded up once for both lines together; rounding each line first could give a
    // larger number.
    EXPECT_EQ(row.snippet->height(), std::ceil(2 * spacing));
    EXPECT_TRUE(row.shownSnippet.endsWith(QStringLiteral("…")));
    EXPECT_TRUE(row.shownSnippet.startsWith(QStringLiteral("Short cat and then")));
    EXPECT_GT(row.fields.top(), row.snippet->bottom());
    // The height the list is given is the height the row is laid out in.
    EXPECT_EQ(PreviewRow::height(item, 420), std::ceil(row.row.bottom() + PreviewRow::rowInsets.bottom()));

    const PreviewRow::StyledSnippet styled = PreviewRow::attributed(*item.snippet, false);
    // One range each for the text before the match, the match and the text after it, in that
    // order, which is why the match is at index 1.
    ASSERT_EQ(styled.formats.size(), 3);
    const QTextLayout::FormatRange& match = styled.formats.at(1);
    // Start and length count within the joined text: "Short " is 6 characters long, so the match
    // starts at 6 and has length 3.
    EXPECT_EQ(styled.text.mid(match.start, match.length), QStringLiteral("cat"));
    EXPECT_EQ(match.format.fontWeight(), QFont::Bold);
    EXPECT_EQ(match.format.foreground().color(), Palette::ink().resolve(false));
    EXPECT_EQ(match.format.background().color(),
              Palette::withOpacity(Palette::accent().resolve(false), PreviewRow::matchBackgroundOpacity));
    EXPECT_EQ(styled.formats.at(0).format.foreground().color(), Palette::inkSoft().resolve(false));
    EXPECT_EQ(styled.formats.at(2).format.foreground().color(), Palette::inkSoft().resolve(false));

    // Without a snippet the row is as high as its layout too.
    item.snippet.reset();
    // The same item without its snippet must yield a smaller layout, and height() has to follow
    // it, or the list would leave a blank band or cut the row.
    row = PreviewRow::layout(item, QRectF(0, 0, 420, 80));
    EXPECT_EQ(PreviewRow::height(item, 420), std::ceil(row.row.bottom() + PreviewRow::rowInsets.bottom()));
}

} // namespace jg
