// The filter menu and the chip bar over the real model.
#include "JournalGlimm/Sidebar/SidebarFilterMenu.h"

#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Sidebar/FilterChip.h"
#include "JournalGlimm/Sidebar/FilterChipBar.h"
#include "JournalGlimm/Sidebar/SidebarLabel.h"
#include "JournalGlimm/Tags/TagManagerController.h"
#include "support/EnglishInterface.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"
#include "support/SidebarJournal.h"

#include <gtest/gtest.h>
#include <QMenu>
#include <QTimeZone>

namespace jg {

namespace {

using test::processEventsUntil;
using namespace test::SidebarJournal;

// The menu as lines: "# Section", "[x] Title" for a checked item, "[ ] Title"
// for an unchecked one, "Title" for a button, "---" for a divider; "(off)"
// after a disabled one.
QStringList described(const QMenu& menu)
{
    QStringList lines;
    for (const QAction* action : menu.actions()) {
        // QMenu represents a section as a separator with text, so the text alone tells a heading
        // from a divider.
        if (action->isSeparator()) {
            lines.append(action->text().isEmpty() ? QStringLiteral("---")
                                                  : QStringLiteral("# ") + action->text());
            continue;
        }
        // Being checkable is what sets a filter item apart from a plain button such as "Manage
        // Tags…"; a button gets no box.
        QString line = action->isCheckable()
                           ? (action->isChecked() ? QStringLiteral("[x] ") : QStringLiteral("[ ] "))
                           : QString();
        line += action->text();
        if (!action->isEnabled()) {
            line += QStringLiteral(" (off)");
        }
        lines.append(line);
    }
    return lines;
}

// Finds the first action with exactly this text, the count included: "#work · 2", not "#work". It
// returns null when there is none, and the tests use the result unchecked, so the text has to be
// in the menu as last filled.
QAction* item(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

// Tests call open() first: it creates the model that menuNow() and the test bodies dereference.
class SidebarFilterMenuTest : public test::EnglishInterfaceTest {
protected:
    // Pins the clock, writes the journal as seen from that instant, and then makes the model and
    // waits for its load, so that the counts in the menu are complete when a test reads them.
    void open(const QList<Spec>& specs)
    {
        const QDateTime now(QDate(2025, 3, 1), QTime(12, 0), QTimeZone::utc());
        fixture.clock->setWallClock(now);
        write(fixture.library, entries(specs, now));
        model = fixture.make();
        ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
    }
    // Fills a fresh menu on each call, so the result shows the filter and counts of this moment.
    QStringList menuNow()
    {
        QMenu menu;
        SidebarFilterMenu::fill(menu, model->sidebar(), model->tagManager());
        return described(menu);
    }

    // Declared before the model, and therefore destroyed after it: members go in reverse order,
    // and the model was made by this fixture.
    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model;
};

} // namespace

TEST_F(SidebarFilterMenuTest, AnEmptyJournalOffersTheKindsTheTagManagerAndNoFilterToClear)
{
    open({});
    // The two kinds stay in the menu at zero, while the sections for origins and moods are left
    // out when they would be empty. The tag section remains because it holds the button for the
    // tag manager.
    EXPECT_EQ(menuNow(), (QStringList{"# Kind", "[ ] Voice · 0", "[ ] Typed · 0", "# Tags", "Manage Tags…",
                                      "---", "Clear filter (off)"}));
}

TEST_F(SidebarFilterMenuTest, ChoosingAnItemFiltersChoosingItAgainClearsAndAnotherReplacesIt)
{
    // Both entries carry "work", while "home", the web origin and the mood belong to one entry
    // each. This gives #work 2 and #home 1, with the more used tag listed first.
    open({{hour,
           QStringLiteral("Coffee"),
           EntrySource::voice,
           60,
           PipelineStage::done,
           QStringLiteral("happy"),
           {QStringLiteral("work")},
           QStringLiteral("web")},
          {2 * hour,
           QStringLiteral("List"),
           EntrySource::text,
           0,
           PipelineStage::done,
           std::nullopt,
           {QStringLiteral("work"), QStringLiteral("home")}}});
    EXPECT_EQ(menuNow(),
              (QStringList{"# Kind", "[ ] Voice · 1", "[ ] Typed · 1", "# Made", "[ ] from web · 1", "# Tags",
                           "[ ] #work · 2", "[ ] #home · 1", "Manage Tags…", "# Moods", "[ ] Happy · 1",
                           "---", "Clear filter (off)"}));

    QMenu menu;
    SidebarFilterMenu::fill(menu, model->sidebar(), model->tagManager());
    item(menu, QStringLiteral("#work · 2"))->trigger();
    EXPECT_EQ(model->activeFilter(), EntryFilter::tag(QStringLiteral("work")));
    // The request is a running number, at 1 after this first choice.
    EXPECT_EQ(model->sidebarRevealRequest(), 1) << "choosing reveals the sidebar";

    // Refilled after each choice, so that the check marks belong to the filter now set.
    // QMenu::clear() deletes the actions the menu owns, which is why items are looked up again and
    // no pointer is kept.
    menu.clear();
    SidebarFilterMenu::fill(menu, model->sidebar(), model->tagManager());
    EXPECT_EQ(described(menu).filter(QStringLiteral("[x]")), QStringList{"[x] #work · 2"});
    EXPECT_TRUE(item(menu, QStringLiteral("Clear filter"))->isEnabled());
    // Chosen while #work is still the filter: the mood takes its place, as the model holds one
    // filter at a time and does not combine them.
    item(menu, QStringLiteral("Happy · 1"))->trigger();
    EXPECT_EQ(model->activeFilter(), EntryFilter::mood(QStringLiteral("happy")));

    menu.clear();
    SidebarFilterMenu::fill(menu, model->sidebar(), model->tagManager());
    item(menu, QStringLiteral("Happy · 1"))->trigger();
    EXPECT_EQ(model->activeFilter(), std::nullopt) << "the checked item clears";

    menu.clear();
    SidebarFilterMenu::fill(menu, model->sidebar(), model->tagManager());
    item(menu, QStringLiteral("Manage Tags…"))->trigger();
    EXPECT_TRUE(model->tagManager().isPresented());
}

TEST_F(SidebarFilterMenuTest, TheChipNamesTheFilterEvenWhenTheMenuDoesNotListItAndCountsItsEntries)
{
    open({{hour,
           QStringLiteral("Coffee"),
           EntrySource::voice,
           60,
           PipelineStage::done,
           std::nullopt,
           {QStringLiteral("rare")}}});
    // Built before any filter is set, so the changes below have to reach a bar that already
    // exists.
    FilterChipBar bar(model->sidebar(), model->tagManager());
    bar.resize(280, 30);
    // A child of a hidden widget is never visible. Without showing the bar, the two checks that
    // follow would pass whatever the state of the chip and the count.
    bar.show();
    EXPECT_FALSE(bar.chip()->isVisible());
    EXPECT_FALSE(bar.count()->isVisible());

    // No entry has this tag, so the menu has no item for it. The chip takes its text from the
    // filter itself and still names it.
    model->filterByTag(QStringLiteral("elsewhere"));
    EXPECT_TRUE(bar.chip()->isVisible());
    EXPECT_EQ(bar.chip()->shown().text, QStringLiteral("#elsewhere"));
    EXPECT_EQ(bar.chip()->toolTip(), QStringLiteral("Show all entries"));
    EXPECT_EQ(bar.chip()->accessibleName(), QStringLiteral("Remove filter"));
    EXPECT_TRUE(menuNow().filter(QStringLiteral("[x]")).isEmpty()) << "no listed tag is checked";
    // The chip is right at once, but the count may come later, so the events are processed until
    // it reads zero.
    ASSERT_TRUE(processEventsUntil([&] { return bar.count()->text() == QStringLiteral("0 entries"); }));

    model->filterBySource(EntrySource::text);
    EXPECT_EQ(bar.chip()->shown(), (FilterChip::Content{FilterChip::Lead::symbol, QStringLiteral("pencil"),
                                                        QStringLiteral("Typed")}));
    model->filterByOrigin(EntryOrigin::synced);
    EXPECT_EQ(bar.chip()->shown(), (FilterChip::Content{FilterChip::Lead::symbol, QStringLiteral("icloud"),
                                                        QStringLiteral("synced")}));
    // "Senang" is a known mood in another language: it resolves to the key "happy", which picks
    // the dot, and to the English title "Happy".
    model->filterByMood(QStringLiteral("Senang"));
    EXPECT_EQ(bar.chip()->shown(), (FilterChip::Content{FilterChip::Lead::moodDot, QStringLiteral("happy"),
                                                        QStringLiteral("Happy")}));

    // Clicking the chip clears the filter, and the chip fades away.
    bar.chip()->click();
    EXPECT_EQ(model->activeFilter(), std::nullopt);
    // The filter is gone as soon as the click returns, whereas the chip stays visible until its
    // fade ends.
    ASSERT_TRUE(processEventsUntil([&] { return !bar.chip()->isVisible(); }));

    // Zero takes the plural; the singular is for exactly one.
    EXPECT_EQ(FilterChipBar::countText(0), QStringLiteral("0 entries"));
    EXPECT_EQ(FilterChipBar::countText(1), QStringLiteral("1 entry"));
    EXPECT_EQ(FilterChipBar::countText(2), QStringLiteral("2 entries"));
}

} // namespace jg
