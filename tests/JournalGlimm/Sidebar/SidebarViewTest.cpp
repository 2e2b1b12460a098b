// The sidebar over a small library and the real model, offscreen.
#include "JournalGlimm/Sidebar/SidebarView.h"

#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/DayClock.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Sidebar/EntryRowDelegate.h"
#include "JournalGlimm/Sidebar/FilterChipBar.h"
#include "JournalGlimm/Sidebar/MonthFooter.h"
#include "JournalGlimm/Sidebar/SidebarEmptyState.h"
#include "JournalGlimm/Sidebar/SidebarLabel.h"
#include "JournalGlimm/Sidebar/SidebarList.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StreakLabel.h"
#include "support/EnglishInterface.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"
#include "support/PixelProbes.h"
#include "support/SidebarJournal.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QLineEdit>
#include <QTest>
#include <QTimeZone>

namespace jg {

namespace {

using test::processEventsUntil;
using namespace test::SidebarJournal;

// Noon on Saturday 1 March 2025: today opens March, yesterday was February.
const QDateTime viewNow(QDate(2025, 3, 1), QTime(12, 0), QTimeZone::utc());

// The 15th at noon UTC falls in the same month in every time zone, so converting to the machine's
// zone cannot slip into a neighbour. The month's start in that zone is the date its line carries
// in the list and the key of its open or closed choice in monthExpanded().
QDateTime monthOf(int month)
{
    return SidebarMonth::monthStart(QDateTime(QDate(2025, month, 15), QTime(12, 0), QTimeZone::utc()),
                                    QTimeZone::systemTimeZone());
}

// Two voice entries today (100 s and 80 s), a typed one yesterday, a voice
// one in January.
const QList<Spec> fourEntries{
    {1 * hour, QStringLiteral("Morning pages"), EntrySource::voice, 100},
    {2 * hour, QStringLiteral("Breakfast thoughts"), EntrySource::voice, 80},
    {day, QStringLiteral("Shopping list"), EntrySource::text, 0},
    {40 * day, QStringLiteral("Winter walk"), EntrySource::voice, 120},
};

// Each test drives the real model and view together: open() writes a library, loads it and shows
// the sidebar, click() and the model's setters change something, and shape() reads the list back
// as text. List changes may arrive through the event loop, so tests wait with shapeBecomes() where
// a new shape is expected and with settle() where none is.
class SidebarViewTest : public test::EnglishInterfaceTest {
protected:
    // A model on a library of these entries, loaded, and the sidebar shown.
    void open(const QList<Spec>& specs, const QStringList& arguments = {})
    {
        // The clock is set and the entries are written before the model exists, so its load
        // already finds both.
        fixture.clock->setWallClock(viewNow);
        write(fixture.library, entries(specs, viewNow));
        model = fixture.make(arguments);
        ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
        show();
    }
    void show()
    {
        view = std::make_unique<SidebarView>(model->sidebarInputs(), QStringList());
        // Clicks and pixel probes need rows inside the viewport, so the size is fixed rather than
        // left to the platform.
        view->resize(300, 680);
        view->show();
        settle();
    }
    // Lets queued refreshes and the list's layout run.
    void settle()
    {
        // A valid rectangle for the last row means the rows above it are laid out too. An empty
        // list has no such row and counts as settled at once.
        ASSERT_TRUE(processEventsUntil([this] {
            SidebarList& list = *view->list();
            const int rows = list.items().rowCount();
            return rows == 0 || list.visualRect(list.items().index(rows - 1)).isValid();
        }));
        QCoreApplication::processEvents();
    }

    SidebarList& list() { return *view->list(); }
    // The lines of the list: "M+" an open month, "M-" a closed one, "D2" a day
    // of two entries, "E" an entry.
    QStringList shape()
    {
        QStringList lines;
        // The text comes from the list's items, not from what is painted. Lines below a month
        // exist only while it is open, so "M-" is followed directly by the next month or the end.
        for (const SidebarListItem& item : list().items().items()) {
            switch (item.kind) {
            case SidebarListItem::Kind::month:
                lines.append(item.expanded ? QStringLiteral("M+") : QStringLiteral("M-"));
                break;
            case SidebarListItem::Kind::day:
                lines.append(QStringLiteral("D%1").arg(item.count));
                break;
            case SidebarListItem::Kind::entry:
                lines.append(QStringLiteral("E"));
                break;
            }
        }
        return lines;
    }
    // Polls until the whole shape matches. It returns at once if the shape already does, so it
    // cannot show that something stayed unchanged; those tests call settle() first.
    bool shapeBecomes(const QString& expected)
    {
        return processEventsUntil([&] { return shape().join(u' ') == expected; });
    }
    // Rows shift as months open and close, so the row is looked up by date just before each use. A
    // month that is not listed gives -1.
    int rowOfMonth(const QDateTime& month)
    {
        const QList<SidebarListItem>& items = list().items().items();
        for (int row = 0; row < items.size(); ++row) {
            if (items.at(row).kind == SidebarListItem::Kind::month && items.at(row).date == month) {
                return row;
            }
        }
        return -1;
    }
    // Clicks the middle of the row through the viewport, which is the widget that receives a
    // list's mouse events. The row must exist and be laid out.
    void click(int row)
    {
        QTest::mouseClick(list().viewport(), Qt::LeftButton, {},
                          list().visualRect(list().items().index(row)).center());
    }
    // Ids are looked up by title, which works because the titles in a test's library differ. An
    // unknown title gives an empty id.
    QString idOf(const QString& title)
    {
        for (const Entry& entry : model->entries()) {
            if (entry.title == title) {
                return entry.id;
            }
        }
        return {};
    }

    // Members are destroyed in reverse order: the view first, then the model it reads from, then
    // the fixture with the clock and library. Keep this order when adding members.
    test::ModelFixture fixture;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<SidebarView> view;
};

} // namespace

TEST_F(SidebarViewTest, OnlyThisMonthOpensAndAMonthClosedWhileFilteredClosesOnceTheFilterClears)
{
    // Without any stored choice only the month of viewNow is open. March holds two entries under
    // one day; February and January show just their own lines.
    open(fourEntries);
    EXPECT_EQ(shape().join(u' '), QStringLiteral("M+ D2 E E M- M-"));

    // The typed entry was February's only one, so that month disappears altogether, and January
    // opens to show its match.
    model->filterBySource(EntrySource::voice);
    ASSERT_TRUE(shapeBecomes(QStringLiteral("M+ D2 E E M+ D1 E"))) << shape().join(u' ').toStdString();

    // While filtered every month shows open: the click only stores the choice.
    click(rowOfMonth(monthOf(1)));
    // The fallback of true makes this fail if no choice was stored at all; only a stored false
    // passes.
    EXPECT_EQ(model->monthExpanded().value(monthOf(1), true), false);
    settle();
    EXPECT_EQ(shape().join(u' '), QStringLiteral("M+ D2 E E M+ D1 E"));

    // Clearing the filter brings the stored choices back into force, so January is closed again
    // and February returns.
    model->setActiveFilter(std::nullopt);
    ASSERT_TRUE(shapeBecomes(QStringLiteral("M+ D2 E E M- M-"))) << shape().join(u' ').toStdString();

    // Clicked open, February shows its day of one entry, which has no count.
    click(rowOfMonth(monthOf(2)));
    ASSERT_TRUE(shapeBecomes(QStringLiteral("M+ D2 E E M+ D1 E M-"))) << shape().join(u' ').toStdString();
    const QRectF line(0, 0, 280, 30);
    // With February open the rows are M+ D2 E E M+ D1 E M-, so item 1 is today's line with two
    // entries and item 5 is February's single day.
    EXPECT_EQ(EntryRowDelegate::dayLayout(list().items().item(1), line).count, QStringLiteral("2"));
    EXPECT_EQ(EntryRowDelegate::dayLayout(list().items().item(5), line).count, std::nullopt);
    // Clicking this month shut keeps it shut until clicked again.
    click(0);
    // Closing March removes its three lines and leaves February, opened by its own click, as it
    // was.
    ASSERT_TRUE(shapeBecomes(QStringLiteral("M- M+ D1 E M-")));
    // The spoken month still counts its two entries although none of them is listed now.
    EXPECT_EQ(list().model()->data(list().items().index(0), Qt::AccessibleTextRole).toString(),
              QStringLiteral("March 2025, 2"));
}

TEST_F(SidebarViewTest, TheLastMidnightOfAMonthOpensTheNewMonthWithoutAnyEntryChanging)
{
    // Ten past midnight on 1 March in the machine's zone, where the list
    // counts its months; the clock starts forty minutes earlier.
    const QDateTime firstOfMarch = QDateTime(QDate(2025, 3, 1), QTime(0, 10)).toUTC();
    fixture.clock->setWallClock(firstOfMarch.addSecs(-40 * 60));
    // Ages count back from 00:10, so the first entry already belongs to March while the clock says
    // February. That gives March a line, closed, before the month turns.
    write(fixture.library, entries({{0, QStringLiteral("Just after midnight"), EntrySource::text, 0},
                                    {19 * day, QStringLiteral("February walk"), EntrySource::voice, 60}},
                                   firstOfMarch));
    model = fixture.make();
    ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
    // The day clock has to be running before the time moves on, as it is what tells the sidebar
    // that a new day began.
    model->dayClock().start();
    show();
    ASSERT_TRUE(shapeBecomes(QStringLiteral("M- M+ D1 E"))) << shape().join(u' ').toStdString();

    // 23:30 plus thirty minutes is exactly midnight. Neither month was clicked, so the open one
    // moves from February to March.
    fixture.clock->advance(30 * 60);
    EXPECT_TRUE(shapeBecomes(QStringLiteral("M+ D1 E M-"))) << shape().join(u' ').toStdString();
}

TEST_F(SidebarViewTest, ScreenReadersMeetMonthsAsHeadingsThatOpenAndCloseAndEntriesAsItemsThatSelect)
{
    open(fourEntries);
    ASSERT_EQ(shape().join(u' '), QStringLiteral("M+ D2 E E M- M-"));
    QAccessibleInterface* listElement = QAccessible::queryAccessibleInterface(&list());
    ASSERT_NE(listElement, nullptr);
    EXPECT_EQ(listElement->role(), QAccessible::List);
    // One child for each line of the shape, months and days included, so child numbers equal list
    // rows.
    ASSERT_EQ(listElement->childCount(), 6);

    const QString press = QAccessibleActionInterface::pressAction();
    // One line of each sort: an open month, a day, an entry and a closed month. Only months can
    // expand, and a day heading offers no action.
    const struct {
        int row;
        QAccessible::Role role;
        QString name;
        QString value;
        bool expandable;
        bool expanded;
        QStringList actions;
    } lines[] = {
        {0, QAccessible::Heading, "March 2025, 2", "Expanded", true, true, {press}},
        {1, QAccessible::Heading, "Today, 2", "", false, false, {}},
        {2, QAccessible::ListItem, "Morning pages", "", false, false, {press}},
        {4, QAccessible::Heading, "February 2025, 1", "Collapsed", true, false, {press}},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line.row);
        QAccessibleInterface* element = listElement->child(line.row);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->parent(), listElement);
        EXPECT_EQ(listElement->indexOfChild(element), line.row);
        EXPECT_EQ(element->role(), line.role);
        // Only the start is compared, because a name may go on after the part given here, as an
        // entry's may after its title.
        EXPECT_TRUE(element->text(QAccessible::Name).startsWith(line.name))
            << element->text(QAccessible::Name).toStdString();
        EXPECT_EQ(element->text(QAccessible::Value), line.value);
        const QAccessible::State state = element->state();
        EXPECT_EQ(bool(state.expandable), line.expandable);
        EXPECT_EQ(bool(state.expanded), line.expanded);
        // A line that cannot expand must report neither expanded nor collapsed, hence both
        // conditions.
        EXPECT_EQ(bool(state.collapsed), line.expandable && !line.expanded);
        ASSERT_NE(element->actionInterface(), nullptr);
        EXPECT_EQ(element->actionInterface()->actionNames(), line.actions);
    }

    // Pressing February opens it, as a click would.
    QAccessibleInterface* february = listElement->child(4);
    february->actionInterface()->doAction(press);
    // No events have run since the press, so this reads the model's stored choice rather than a
    // rebuilt list.
    EXPECT_TRUE(february->state().expanded) << "the state follows the model at once";
    EXPECT_EQ(february->text(QAccessible::Value), "Expanded");
    ASSERT_TRUE(shapeBecomes(QStringLiteral("M+ D2 E E M+ D1 E M-"))) << shape().join(u' ').toStdString();

    // Closing March moves February up; its element follows the line.
    listElement->child(0)->actionInterface()->doAction(press);
    ASSERT_TRUE(shapeBecomes(QStringLiteral("M- M+ D1 E M-"))) << shape().join(u' ').toStdString();
    EXPECT_TRUE(listElement->child(0)->state().collapsed);
    EXPECT_EQ(listElement->indexOfChild(february), 1);
    EXPECT_EQ(listElement->child(1), february);

    // Pressing an entry selects it.
    QAccessibleInterface* shopping = listElement->child(3);
    EXPECT_FALSE(shopping->state().selected);
    shopping->actionInterface()->doAction(press);
    EXPECT_EQ(model->selectedID(), idOf(QStringLiteral("Shopping list")));
    // The model's choice changes at once, while the list's own selection may follow through the
    // event loop.
    ASSERT_TRUE(processEventsUntil([&] { return bool(shopping->state().selected); }));
}

TEST_F(SidebarViewTest, SelectingAnEntryOpensItsMonthOnlyWhenTheUserHadClosedIt)
{
    open(fourEntries);
    // This click stores false for March. Such a stored choice is what separates March from January
    // below.
    click(0);
    ASSERT_TRUE(shapeBecomes(QStringLiteral("M- M- M-")));

    model->setSelectedID(idOf(QStringLiteral("Morning pages")));
    // The missing-key fallback is false here, so true proves that selecting the entry replaced the
    // stored choice.
    EXPECT_EQ(model->monthExpanded().value(monthOf(3)), true);
    ASSERT_TRUE(shapeBecomes(QStringLiteral("M+ D2 E E M- M-")));

    // January was never clicked: choosing its entry leaves it closed.
    model->setSelectedID(idOf(QStringLiteral("Winter walk")));
    // Nothing is expected to change, so the queued work has to run first; otherwise the checks
    // would pass before the list had a chance to react.
    settle();
    EXPECT_FALSE(model->monthExpanded().contains(monthOf(1)));
    EXPECT_EQ(shape().join(u' '), QStringLiteral("M+ D2 E E M- M-"));
    EXPECT_TRUE(list().selectionModel()->selectedIndexes().isEmpty())
        << "an entry not listed shows no selection";
    EXPECT_EQ(model->selectedID(), idOf(QStringLiteral("Winter walk")))
        << "the list never clears the model's choice";
}

TEST_F(SidebarViewTest, ClicksAndArrowKeysSelectEntriesThroughTheModelAndOnlyTheSelectedRowIsMarked)
{
    open(fourEntries);
    // Newest comes first: row 2 is the entry from an hour ago and row 3 the one from two hours
    // ago.
    click(2);
    EXPECT_EQ(model->selectedID(), idOf(QStringLiteral("Morning pages")));

    QTest::keyClick(&list(), Qt::Key_Down);
    EXPECT_EQ(model->selectedID(), idOf(QStringLiteral("Breakfast thoughts")));
    // Below row 3 lie only the closed months, so the key has no entry to move to.
    QTest::keyClick(&list(), Qt::Key_Down);
    EXPECT_EQ(model->selectedID(), idOf(QStringLiteral("Breakfast thoughts")))
        << "closed months have no rows";
    click(1);
    EXPECT_EQ(model->selectedID(), idOf(QStringLiteral("Breakfast thoughts")))
        << "headers are never selected";
    // The click on the day line did not move the keyboard's place either: Up starts from row 3 and
    // reaches row 2.
    QTest::keyClick(&list(), Qt::Key_Up);
    EXPECT_EQ(model->selectedID(), idOf(QStringLiteral("Morning pages")));

    // The bar in selectionTint runs down the selected card's leading edge,
    // and nowhere else; the rest of that edge is paper.
    QCoreApplication::processEvents();
    const QImage image = list().viewport()->grab().toImage();
    const bool dark = false;
    for (const int row : {2, 3}) {
        const QRectF card = EntryRowDelegate::rowLayout(list().items().item(row),
                                                        list().visualRect(list().items().index(row)), 0)
                                .card;
        // One pixel inside the card's edge lies within the bar, five pixels inside lies beyond it.
        // Row 2 is selected, so it shows the tint at the first point; row 3 shows paper at both.
        const QPoint barMiddle(int(card.left()) + 1, int(card.center().y()));
        const QPoint pastBar(int(card.left()) + 5, int(card.center().y()));
        const QColor expected =
            row == 2 ? Palette::selectionTint().resolve(dark) : Palette::paper().resolve(dark);
        EXPECT_TRUE(test::opaqueNear(image.pixel(barMiddle), expected, 2)) << "row " << row;
        EXPECT_TRUE(test::opaqueNear(image.pixel(pastBar), Palette::paper().resolve(dark), 2))
            << "row " << row;
    }
}

TEST_F(SidebarViewTest, TheFooterCountsThisMonthWithItsTalkTimeAndShowsAStreakFromTwoDays)
{
    open(fourEntries);
    MonthFooter& footer = *view->footer();
    ASSERT_TRUE(footer.isVisibleTo(view.get()));
    // Only today's two entries fall in March, and 100 s plus 80 s makes the 3 minutes. The streak
    // reaches into February: today and yesterday make two days, and the January entry is too far
    // back.
    EXPECT_EQ(footer.statsLabel()->text(), QStringLiteral("This month · 2 entries · 3 min"));
    ASSERT_TRUE(footer.streakLabel()->isVisibleTo(view.get()));
    EXPECT_EQ(footer.streakLabel()->text(), QStringLiteral("2 days"));
    EXPECT_EQ(footer.streakLabel()->toolTip(), QStringLiteral("2-day streak"));
    EXPECT_EQ(footer.streakLabel()->accessibleName(), QStringLiteral("2-day streak"));

    // The two parts are independent: a month without entries has no text, and a streak below two
    // is left out. With neither there is no content at all. In the last case 61 seconds of talk
    // show as 1 min.
    const struct {
        const char* name;
        EntryStats month;
        qint64 streak;
        std::optional<MonthFooter::Content> expected;
    } cases[] = {
        {"no entries, no streak", {0, 0, 0}, 0, std::nullopt},
        {"no entries this month, a streak of one", {0, 0, 0}, 1, std::nullopt},
        {"no entries this month, a streak of two", {0, 0, 0}, 2, MonthFooter::Content{std::nullopt, 2}},
        {"one typed entry: no talk time",
         {1, 0, 0},
         1,
         MonthFooter::Content{QStringLiteral("This month · 1 entry"), {}}},
        {"voice entries",
         {3, 1, 61},
         0,
         MonthFooter::Content{QStringLiteral("This month · 3 entries · 1 min"), {}}},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(MonthFooter::content(testCase.month, testCase.streak), testCase.expected) << testCase.name;
    }
}

TEST_F(SidebarViewTest, AnEmptyLibraryShowsWhereEntriesWillLiveAndWhereTheRecordingWillAppear)
{
    model = fixture.make();
    show();
    // show() runs the event loop, so the load may already be done by now. The checks for the time
    // before it apply only if it is not.
    if (!model->isLoaded()) {
        EXPECT_EQ(view->shownOverlay(), SidebarView::Overlay::none) << "nothing is said before the load";
        EXPECT_FALSE(view->filterBar()->isVisibleTo(view.get()));
    }
    ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
    EXPECT_EQ(view->shownOverlay(), SidebarView::Overlay::emptyLibrary);
    EXPECT_TRUE(view->emptyState()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->filterBar()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->footer()->isVisibleTo(view.get()));
    EXPECT_EQ(view->emptyState()->shownText(), QStringLiteral("Your pages will live here."));

    VoiceRecorder& recorder = model->recorder();
    recorder.startDemo();
    // No events are run between the recorder's calls and these checks: the text must change along
    // with the recorder's state.
    EXPECT_EQ(view->emptyState()->shownText(), QStringLiteral("Recording… your entry will appear here."));
    recorder.pause();
    ASSERT_EQ(recorder.state(), VoiceRecorder::State::paused);
    EXPECT_EQ(view->emptyState()->shownText(), QStringLiteral("Recording… your entry will appear here."));
    recorder.stopDemo();
    EXPECT_EQ(view->emptyState()->shownText(), QStringLiteral("Your pages will live here."));
    EXPECT_FALSE(SidebarView::showsRecording(VoiceRecorder::State::finishing))
        << "a recording being saved is no longer running";

    // A filter left set keeps its bar, so it can be cleared.
    model->filterByTag(QStringLiteral("work"));
    EXPECT_TRUE(view->filterBar()->isVisibleTo(view.get()));
    // An empty library wins over the filter: the overlay stays the same instead of saying that
    // nothing matches.
    EXPECT_EQ(view->shownOverlay(), SidebarView::Overlay::emptyLibrary);

    // In this 40 by 32 area the stars are centred on (14, 20), (30, 8) and (34, 25). Their sizes
    // are 14, 8 and 5, and the second value falls along with the size.
    const auto stars = SidebarEmptyState::stars(QRectF(0, 0, 40, 32));
    ASSERT_EQ(stars.size(), 3);
    EXPECT_EQ(stars[0], (SidebarEmptyState::Star{QRectF(7, 13, 14, 14), 1}));
    EXPECT_EQ(stars[1], (SidebarEmptyState::Star{QRectF(26, 4, 8, 8), 0.85}));
    EXPECT_EQ(stars[2], (SidebarEmptyState::Star{QRectF(31.5, 22.5, 5, 5), 0.7}));
}

TEST_F(SidebarViewTest, ASearchThatMatchesNothingSaysSoAndKeepsTheFilterBar)
{
    open(fourEntries);
    EXPECT_EQ(view->shownOverlay(), SidebarView::Overlay::none);
    EXPECT_TRUE(view->filterBar()->isVisibleTo(view.get()));

    view->searchField()->setFocus();
    QTest::keyClicks(view->searchField(), QStringLiteral("zebra"));
    EXPECT_EQ(model->searchText(), QStringLiteral("zebra")) << "every edit reaches the model";
    // The search text reaches the model at once, but the sections follow later, so the fixture's
    // clock is moved on before waiting for them.
    fixture.clock->advance(1);
    // Both conditions are needed: empty sections alone would not show that the search was what
    // emptied them.
    ASSERT_TRUE(processEventsUntil(
        [this] { return model->sidebarIsFiltered() && model->sidebarSections().isEmpty(); }));
    EXPECT_EQ(view->shownOverlay(), SidebarView::Overlay::noMatches);
    EXPECT_TRUE(view->filterBar()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->emptyState()->isVisibleTo(view.get()));
    ASSERT_TRUE(shapeBecomes(QString()));

    // Here the change starts in the model, the opposite way from typing, and the field must take
    // it over without events being run.
    model->setSearchText(QString());
    EXPECT_EQ(view->searchField()->text(), QString()) << "the field follows the model";
    ASSERT_TRUE(shapeBecomes(QStringLiteral("M+ D2 E E M- M-")));
    EXPECT_EQ(view->shownOverlay(), SidebarView::Overlay::none);
}

} // namespace jg
