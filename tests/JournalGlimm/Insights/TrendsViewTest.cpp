/*
 * Runs the trends card over a real model and checks its three sections: the month's top tags, the
 * strip of the last thirty days and the mood legend. The fixture writes the entries, loads the
 * model and then hands the card its moment, its day map and a callback that records opened
 * entries. Tests read texts and colours straight from the widgets, and click or hover them to
 * follow the effect into the model or that record. Days count in UTC, so no result depends on the
 * machine's time zone.
 */
#include "JournalGlimm/Insights/TrendsView.h"

#include "JournalCore/Entries/Formatting.h"
#include "JournalGlimm/Insights/AppInsights.h"
#include "JournalGlimm/Insights/MoodCell.h"
#include "JournalGlimm/Insights/MoodLegend.h"
#include "JournalGlimm/Insights/MoodStrip.h"
#include "JournalGlimm/Insights/TagCountChip.h"
#include "JournalGlimm/L10n/MoodText.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/DayClock.h"
#include "JournalGlimm/Sidebar/EntryFilter.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "JournalServices/Refiner/MoodVocabulary.h"
#include "support/EnglishInterface.h"
#include "support/ModelFixture.h"
#include "support/SidebarJournal.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace jg {

namespace {

using test::SidebarJournal::day;
using test::SidebarJournal::hour;
using Spec = test::SidebarJournal::Spec;

// A spec of a typed entry made `secondsBefore` the moment.
Spec entriesMade(qint64 secondsBefore, std::optional<QString> mood = std::nullopt, QStringList tags = {})
{
    Spec spec;
    spec.secondsBefore = secondsBefore;
    spec.title = QStringLiteral("Entry");
    spec.source = EntrySource::text;
    spec.mood = std::move(mood);
    spec.tags = std::move(tags);
    return spec;
}

// Keeps the order in which the card shows the chips, so a comparison also checks their ranking.
QStringList tagsOf(const QList<TagCountChip*>& chips)
{
    QStringList tags;
    for (const TagCountChip* chip : chips) {
        tags.append(chip->tag());
    }
    return tags;
}

void hoverOver(QWidget* widget)
{
    const QPointF inside(widget->width() / 2.0, widget->height() / 2.0);
    QEnterEvent enter(inside, inside, widget->mapToGlobal(inside));
    QCoreApplication::sendEvent(widget, &enter);
}

class TrendsViewTest : public test::EnglishInterfaceTest {
protected:
    // The model on a library holding `specs`, made relative to `now`, with
    // days counted in UTC, and the card on it showing that moment.
    void load(const QList<Spec>& specs, const QDateTime& now = test::FakeClock::defaultStart())
    {
        // The clock and the files come before the model, which reads them as it loads; the card
        // comes last, since it is built on the loaded model.
        fixture.clock->setWallClock(now);
        test::SidebarJournal::write(fixture.library, test::SidebarJournal::entries(specs, now));
        model = fixture.make();
        ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
        model->dayClock().setCalendarSource([] { return calendar(); });
        view = std::make_unique<TrendsView>(*model);
        // The card is told its moment and its day map from outside. Both must agree with the
        // calendar given to the model, which is why calendar() serves for all of them.
        view->setNow(now);
        view->setDayMap(AppInsights::dayMap(model->entries(), calendar()));
        view->setOpenEntry([this](const QString& entryID) { opened.append(entryID); });
    }

    void showAt(int width)
    {
        // Takes the height the card asks for at this width, so wrapped rows are not cut off and
        // can be clicked.
        view->resize(width, view->heightForWidth(width));
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    static CalendarContext calendar() { return {QTimeZone::utc(), Qt::Monday}; }

    // Compares calendar days and not instants, so any moment of the day will do. The result is
    // null for a day outside the strip.
    MoodCell* cellOn(const QDateTime& instant) const
    {
        for (MoodCell* cell : view->strip()->cells()) {
            if (calendar().isSameDay(cell->item().day, instant)) {
                return cell;
            }
        }
        return nullptr;
    }

    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<TrendsView> view;
    QStringList opened;
};

} // namespace

TEST_F(TrendsViewTest, AnEmptyLibraryShowsEverySectionWithThirtyDisabledDaysAndTheWholeLegend)
{
    load({});
    const QDateTime now = view->now();
    EXPECT_EQ(view->title()->text(), "This month");
    EXPECT_EQ(view->topTagsLabel()->text(), "TOP TAGS");
    EXPECT_TRUE(view->chips().isEmpty());
    EXPECT_FALSE(view->noTagsLabel()->isHidden());
    EXPECT_EQ(view->noTagsLabel()->text(), "No tags yet this month.");
    EXPECT_EQ(view->lastDaysLabel()->text(), "LAST 30 DAYS");

    const QList<MoodCell*>& cells = view->strip()->cells();
    ASSERT_EQ(cells.size(), 30);
    for (const MoodCell* cell : cells) {
        SCOPED_TRACE(cell->label().toStdString());
        EXPECT_FALSE(cell->isEnabled());
        // Built from the same day label as the app's, so the check holds for near days with a name
        // of their own as well as for dates.
        EXPECT_EQ(cell->label(),
                  DayLabel::label(cell->item().day, now, QTimeZone::utc(), L10n::localeId()) + " · No entry");
        EXPECT_EQ(cell->toolTip(), cell->label());
        EXPECT_EQ(cell->accessibleName(), cell->label());
        EXPECT_EQ(cell->colors(false).fill, Palette::rule().resolve(false));
        EXPECT_FALSE(cell->colors(false).ring);
    }
    // Thirty days including today begin 29 days ago.
    EXPECT_EQ(view->strip()->firstDayText(),
              DayLabel::label(now.addDays(-29), now, QTimeZone::utc(), L10n::localeId()));
    EXPECT_EQ(view->strip()->todayText(), "Today");

    QStringList legend;
    for (const QWidget* item : view->legend()->items()) {
        legend.append(item->accessibleName());
    }
    QStringList expected;
    for (const QString& key : MoodVocabulary::keys()) {
        expected.append(MoodText::display(key));
    }
    EXPECT_EQ(legend.size(), 8);
    EXPECT_EQ(legend, expected);
}

TEST_F(TrendsViewTest, OnlyThisMonthsTagsCountAndTheFiveMostUsedShowInOrder)
{
    // 14 March: six tags this month, and the most used of all only in February.
    load({
        entriesMade(1 * hour, std::nullopt, {"work", "home"}),
        entriesMade(2 * hour, std::nullopt, {"work", "run"}),
        entriesMade(1 * day, std::nullopt, {"work", "read"}),
        entriesMade(2 * day, std::nullopt, {"home", "art"}),
        entriesMade(3 * day, std::nullopt, {"zoo", "read"}),
        entriesMade(20 * day, std::nullopt, {"february"}),
        entriesMade(21 * day, std::nullopt, {"february"}),
        entriesMade(22 * day, std::nullopt, {"february"}),
        entriesMade(23 * day, std::nullopt, {"february"}),
    });
    // This month work counts 3, home and read 2, and art, run and zoo 1. Ties go by text order, so
    // home comes before read, and zoo is the sixth and falls away. With four uses february would
    // lead if the other month counted.
    EXPECT_EQ(tagsOf(view->chips()), QStringList({"work", "home", "read", "art", "run"}));
    EXPECT_TRUE(view->noTagsLabel()->isHidden());
    const TagCountChip* work = view->chips().first();
    EXPECT_EQ(work->count(), 3);
    EXPECT_EQ(work->accessibleName(), "#work, 3 entries");
    EXPECT_EQ(work->toolTip(), "Show entries tagged #work");
    EXPECT_EQ(view->chips().at(3)->accessibleName(), "#art, 1 entry");
}

TEST_F(TrendsViewTest, OnTheFirstOfAMonthOnlyThatDaysTagsCount)
{
    // At 10:00 on the first, two hours back is 08:00 the same day, but eleven hours back is 23:00
    // on 28 February. That entry is still within the last thirty days, yet outside the month.
    const QDateTime firstOfMarch(QDate(2025, 3, 1), QTime(10, 0), QTimeZone::utc());
    load({entriesMade(2 * hour, std::nullopt, {"today"}),
          entriesMade(11 * hour, std::nullopt, {"last-night"})},
         firstOfMarch);
    EXPECT_EQ(tagsOf(view->chips()), QStringList({"today"}));

    // A later moment is a later month, whatever the entries.
    view->setNow(firstOfMarch.addMonths(1));
    // No new day map was given: moving the moment is enough to make the card pick its tags again.
    EXPECT_TRUE(view->chips().isEmpty());
    EXPECT_FALSE(view->noTagsLabel()->isHidden());
}

TEST_F(TrendsViewTest, CellsAreLabelledAndColouredByTheirDay)
{
    load({
        entriesMade(1 * hour, "happy"),
        entriesMade(1 * day),
        entriesMade(1 * day + hour),
        entriesMade(3 * day, "neutral"),
    });
    const QDateTime now = view->now();
    const QString threeDaysAgo = DayLabel::label(now.addDays(-3), now, QTimeZone::utc(), L10n::localeId());

    const MoodCell* today = cellOn(now);
    ASSERT_TRUE(today);
    // The strip runs from the oldest day to today, so today is its last cell.
    EXPECT_EQ(today, view->strip()->cells().last());
    EXPECT_EQ(today->label(), "Today · Happy · 1 entry");
    EXPECT_EQ(today->colors(false).fill, Palette::moodHappy().resolve(false));
    EXPECT_EQ(today->colors(false).todayOutline, Palette::accent().resolve(false));
    // The outline lies 2.5 pixels outside the block on each side, so it does not cover the day's
    // colour.
    EXPECT_EQ(today->todayRect(), today->blockRect().adjusted(-2.5, -2.5, 2.5, 2.5));

    // A neutral day and a day without a mood share these colours. Their labels still differ: the
    // first names its mood, the second gives just the day and the count.
    const Palette::MoodColors soft = Palette::moodColors(std::nullopt);
    const struct {
        QDateTime day;
        QString label;
    } softDays[] = {
        {now.addDays(-1), "Yesterday · 2 entries"},
        {now.addDays(-3), threeDaysAgo + " · Neutral · 1 entry"},
    };
    for (const auto& softDay : softDays) {
        SCOPED_TRACE(softDay.label.toStdString());
        const MoodCell* cell = cellOn(softDay.day);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->label(), softDay.label);
        EXPECT_TRUE(cell->isEnabled());
        EXPECT_EQ(cell->colors(false).fill, soft.color.resolve(false));
        // The faded ring is what sets these soft days apart from an empty one, which has none.
        EXPECT_EQ(cell->colors(false).ring, Palette::withOpacity(soft.ring.resolve(false), 0.6));
        EXPECT_FALSE(cell->colors(false).todayOutline);
        EXPECT_FALSE(cell->todayRect());
    }
}

TEST_F(TrendsViewTest, AChipFiltersByItsTagEveryTimeItIsClicked)
{
    load({entriesMade(1 * hour, std::nullopt, {"work"})});
    showAt(600);
    ASSERT_EQ(view->chips().size(), 1);
    QSignalSpy reveal(model.get(), &AppModel::sidebarRevealRequestChanged);
    // The request is a counter, so the test compares with its value before the clicks and does not
    // rely on where it starts.
    const qint64 revealsBefore = model->sidebarRevealRequest();

    QTest::mouseClick(view->chips().first(), Qt::LeftButton);
    EXPECT_EQ(model->activeFilter(), EntryFilter::tag("work"));
    EXPECT_EQ(model->sidebarRevealRequest(), revealsBefore + 1);

    // Already the filter: kept, and the sidebar is asked for again.
    QTest::mouseClick(view->chips().first(), Qt::LeftButton);
    EXPECT_EQ(model->activeFilter(), EntryFilter::tag("work"));
    EXPECT_EQ(model->sidebarRevealRequest(), revealsBefore + 2);
    // Two signals for two clicks: the second goes out although the filter did not change.
    EXPECT_EQ(reveal.count(), 2);
}

TEST_F(TrendsViewTest, ADayWithEntriesOpensItsEarliestAndGrowsWhileAnEmptyDayDoesNeither)
{
    // The earliest is the one made three hours before, placed in the middle so that neither end of
    // the list gives the right answer by chance.
    load({entriesMade(2 * day + 2 * hour), entriesMade(2 * day + 3 * hour), entriesMade(2 * day + hour)});
    showAt(600);
    const QDateTime now = view->now();
    const QList<Entry>& entries = model->entries();
    ASSERT_EQ(entries.size(), 3);
    // The model keeps the newest entry first, so the earliest is the last.
    const QString earliest = entries.last().id;

    MoodCell* written = cellOn(now.addDays(-2));
    ASSERT_TRUE(written);
    QTest::mouseClick(written, Qt::LeftButton, {}, written->rect().center());
    EXPECT_EQ(opened, QStringList({earliest}));
    hoverOver(written);
    EXPECT_TRUE(written->isHovering());
    // The growth is animated here, so the final scale is waited for.
    QTRY_COMPARE(written->scale(), MoodCell::hoverScale);

    MoodCell* empty = cellOn(now.addDays(-1));
    ASSERT_TRUE(empty);
    QTest::mouseClick(empty, Qt::LeftButton, {}, empty->rect().center());
    // Still the one id from the click before: an empty day adds nothing.
    EXPECT_EQ(opened.size(), 1);
    hoverOver(empty);
    EXPECT_FALSE(empty->isHovering());
    EXPECT_EQ(empty->scale(), 1.0);
}

TEST_F(TrendsViewTest, UnderReducedMotionAHoveredDayGrowsAtOnce)
{
    // The destructor takes the look out again even when a failed assertion leaves the test early;
    // otherwise the shared pointer would keep pointing at a local that is gone.
    struct InstalledLook {
        SystemLook look{{.followsDesktop = false, .setsApplicationPalette = false}};
        InstalledLook() { StyleEnvironment::setSystemLook(&look); }
        ~InstalledLook() { StyleEnvironment::setSystemLook(nullptr); }
    } installed;
    installed.look.setReduceMotionOverride(true);
    load({entriesMade(hour)});
    MoodCell* today = view->strip()->cells().last();
    hoverOver(today);
    // Read straight after the event without running the event loop, so an animation on its way
    // would fail here.
    EXPECT_EQ(today->scale(), MoodCell::hoverScale);
}

TEST_F(TrendsViewTest, ANarrowCardWrapsChipsAndLegendAndKeepsALongChipWhole)
{
    const QString longTag = QStringLiteral("a-tag-far-too-long-for-a-card-two-hundred-pixels-wide");
    load({entriesMade(hour, std::nullopt, {"work", "home", "read"}),
          entriesMade(2 * hour, std::nullopt, {"run", longTag})});
    // The height is asked for before the card is shown, so it must follow from the width alone.
    EXPECT_GT(view->heightForWidth(200), view->heightForWidth(900));
    showAt(200);

    // Chips in one row share their y, so the number of distinct values is the number of rows.
    QSet<int> chipRows;
    for (const TagCountChip* chip : view->chips()) {
        // A chip keeps its full size and wraps to a new row; it is never squeezed to fit.
        EXPECT_EQ(chip->size(), chip->sizeHint());
        chipRows.insert(chip->y());
    }
    EXPECT_GT(chipRows.size(), 1);
    // Counts tie, so the long tag comes first in text order.
    const TagCountChip* longChip = view->chips().first();
    ASSERT_EQ(longChip->tag(), longTag);
    // Wider than the card itself, which no wrapping can cure, so it has to stick out and not be
    // shortened.
    EXPECT_GT(longChip->width(), 200);
    // The long chip leaves no room beside it, so the other tags must stand in rows of their own.
    for (const TagCountChip* chip : view->chips()) {
        if (chip != longChip) {
            EXPECT_NE(chip->y(), longChip->y()) << chip->tag().toStdString();
        }
    }

    // The legend wraps by the same measure: more than one distinct y means more than one row.
    QSet<int> legendRows;
    for (const QWidget* item : view->legend()->items()) {
        legendRows.insert(item->y());
    }
    EXPECT_GT(legendRows.size(), 1);
}

} // namespace jg
