// The calendar page over the real model, a small library and a fake clock:
// the day cells (badge, titles, opening, today, the neighbouring months),
// the totals line, the weekday row, month moves and requests, the new day
// after midnight, and the page in the main window scrolling to the trends
// card.
#include "JournalGlimm/Insights/CalendarView.h"

#include "JournalCore/Entries/DatePattern.h"
#include "JournalCore/Entries/Formatting.h"
#include "JournalGlimm/Insights/DayCell.h"
#include "JournalGlimm/Insights/MonthCard.h"
#include "JournalGlimm/Insights/MonthTitle.h"
#include "JournalGlimm/Insights/RoundIconButton.h"
#include "JournalGlimm/Insights/TodayPill.h"
#include "JournalGlimm/Insights/TrendsView.h"
#include "JournalGlimm/Insights/WeekdayRow.h"
#include "JournalGlimm/MainWindow/DetailColumn.h"
#include "JournalGlimm/MainWindow/MainWindow.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/DayClock.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StreakLabel.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "support/ChildTestRun.h"
#include "support/EnglishInterface.h"
#include "support/LogRecorder.h"
#include "support/ModelFixture.h"
#include "support/SidebarJournal.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace jg {

namespace {

using test::processEventsUntil;
using test::SidebarJournal::day;
using test::SidebarJournal::hour;
using Spec = test::SidebarJournal::Spec;

// Friday 14 March 2025, noon.
const QDateTime friday(QDate(2025, 3, 14), QTime(12, 0), QTimeZone::utc());

// Times count back from the moment the specs are turned into entries, which is friday in this
// fixture: 2 * hour means 10:00 on 14 March. The duration is in seconds, and the fixed mood is
// what puts "Mood: Calm" into a day's spoken text.
Spec made(qint64 secondsBefore, const QString& title, double duration = 60)
{
    Spec spec;
    spec.secondsBefore = secondsBefore;
    spec.title = title;
    spec.duration = duration;
    spec.mood = QStringLiteral("calm");
    return spec;
}

// Midnight UTC, the form in which the tests compare a cell's day and the page's month. A month is
// named by its first day, so March 2025 is dayOf(2025, 3, 1).
QDateTime dayOf(int year, int month, int dayNumber)
{
    return QDateTime(QDate(year, month, dayNumber), QTime(0, 0), QTimeZone::utc());
}

// The day and month name in the order of the interface locale ("10 March",
// "March 10").
QString spokenDate(const QDateTime& day)
{
    return DatePattern::bestFor(QStringLiteral("MMMMd"), L10n::localeId()).format(day, QTimeZone::utc());
}

// Sends the enter event straight to the widget, so the hover state does not depend on where the
// real pointer is. The widget sees the event before this returns, and tests can check the result
// on the next line.
void hover(QWidget* widget)
{
    const QPointF inside(widget->width() / 2.0, widget->height() / 2.0);
    QEnterEvent enter(inside, inside, widget->mapToGlobal(inside));
    QCoreApplication::sendEvent(widget, &enter);
}

// Holds one model and one page, or one main window, on a fresh library. Most tests call load(),
// which writes the entries, loads the model and makes the page. Tests that change the entries
// first, pass launch arguments or set something on the model before the page exists call
// loadModel() and then makeView() or build a MainWindow themselves.
class CalendarViewTest : public test::EnglishInterfaceTest {
protected:
    void SetUp() override
    {
        look.setReduceMotionOverride(true);
        StyleEnvironment::setSystemLook(&look);
    }
    void TearDown() override
    {
        // The widgets go while the look is still installed. The shared pointer is cleared after
        // them, because look is a member and dies with this fixture.
        window.reset();
        view.reset();
        StyleEnvironment::setSystemLook(nullptr);
    }

    // The model on a library holding `entries`, days counted in UTC with
    // weeks from `firstDay`.
    void loadModel(const QList<Entry>& entries, const QStringList& arguments = {},
                   Qt::DayOfWeek firstDay = Qt::Sunday)
    {
        // A page never outlives the model it reads.
        view.reset();
        // The old model goes before the library is rewritten, which lets a test load several times
        // in a loop. The clock is set and the entries are written before the new model is made, so
        // it starts on 14 March and finds them when it loads.
        model.reset();
        fixture.clock->setWallClock(friday);
        test::SidebarJournal::write(fixture.library, entries);
        model = fixture.make(arguments);
        ASSERT_TRUE(test::ModelFixture::waitUntilLoaded(*model));
        // The source outlives this call, so it keeps its own copy of firstDay. Counting in UTC
        // keeps the day of an entry independent of the machine's time zone. In load() the page is
        // made after this, so its first grid already begins on the right weekday.
        model->dayClock().setCalendarSource([firstDay] {
            return CalendarContext{QTimeZone::utc(), firstDay};
        });
    }
    void load(const QList<Spec>& specs, Qt::DayOfWeek firstDay = Qt::Sunday)
    {
        // Kept as a member because idOf() looks up ids in it; a test that skips load() has to fill
        // it itself if it needs idOf().
        journal = test::SidebarJournal::entries(specs, friday);
        loadModel(journal, {}, firstDay);
        makeView();
    }
    void makeView()
    {
        // In place of opening an entry, the callback records its id, so a test can check which
        // entry a click chose and that a click on an empty day chose none.
        view = std::make_unique<CalendarView>(*model, [this](const QString& id) { opened.append(id); });
        view->resize(760, 600);
    }
    void show()
    {
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    MonthCard& card() const { return *view->monthCard(); }
    // Finds a day in the grid now shown, including the days of neighbouring months in its first
    // and last weeks. The match is exact, so dayStart has to be midnight UTC as dayOf() gives it.
    // The result is null when the grid does not reach that day.
    DayCell* cellOn(const QDateTime& dayStart) const
    {
        for (DayCell* cell : card().cells()) {
            if (cell->day() == dayStart) {
                return cell;
            }
        }
        return nullptr;
    }
    // Gives the first entry with this title, so a title looked up here should be used once in the
    // journal. An unknown title gives an empty string.
    QString idOf(const QString& title) const
    {
        for (const Entry& entry : journal) {
            if (entry.title == title) {
                return entry.id;
            }
        }
        return {};
    }

    SystemLook look{{.followsDesktop = false, .setsApplicationPalette = false}};
    test::ModelFixture fixture;
    // Declared before the page and the window, which are built on a reference to it, so that it is
    // also destroyed after them.
    std::unique_ptr<AppModel> model;
    std::unique_ptr<CalendarView> view;
    std::unique_ptr<MainWindow> window;
    QList<Entry> journal;
    QStringList opened;
};

} // namespace

// Four days before Friday noon is Monday noon, so Walk is made at 09:00, Lunch at 10:00 and Dinner
// at 11:00. The specs are given out of that order, which shows that the titles and the entry to
// open follow the time and not the list.
TEST_F(CalendarViewTest, ADayWithThreeEntriesCountsThemListsTheirTitlesInOrderAndOpensTheEarliest)
{
    // Monday 10 March: three entries; Wednesday 12 March: one.
    load({made(4 * day + 3 * hour, QStringLiteral("Walk"), 300),
          made(4 * day + hour, QStringLiteral("Dinner"), 120),
          made(4 * day + 2 * hour, QStringLiteral("Lunch"), 180),
          made(2 * day, QStringLiteral("Alone"), 120)});
    show();

    DayCell* busy = cellOn(dayOf(2025, 3, 10));
    ASSERT_NE(busy, nullptr);
    EXPECT_TRUE(busy->isEnabled());
    EXPECT_TRUE(busy->look(false).badge);
    EXPECT_EQ(busy->aggregate()->count, 3);
    EXPECT_EQ(busy->toolTip(), "Walk\nLunch\nDinner");
    EXPECT_EQ(busy->accessibleName(), busy->accessibilityText());
    EXPECT_EQ(busy->accessibilityText(),
              spokenDate(busy->day()) + ", 3 entries, Mood: Calm, Walk, Lunch, Dinner");
    QTest::mouseClick(busy, Qt::LeftButton, {}, busy->rect().center());
    EXPECT_EQ(opened, QStringList{idOf(QStringLiteral("Walk"))});

    DayCell* single = cellOn(dayOf(2025, 3, 12));
    ASSERT_NE(single, nullptr);
    // A single entry needs no count, so the badge stays away.
    EXPECT_FALSE(single->look(false).badge);
    EXPECT_EQ(single->toolTip(), "Alone");

    // 5 + 3 + 2 + 2 minutes of talk in March.
    EXPECT_EQ(card().statsLabel()->text(), "March \u00B7 4 entries \u00B7 12 min");
    EXPECT_EQ(card().title()->name(), "March");
    EXPECT_EQ(card().title()->year(), "2025");
}

// Three untitled entries of one day differ in their state alone. The one at 11:00 is being
// transcribed, the one at 10:00 is at the same stage but stopped by a signed-out account, and the
// one at 09:00 is done.
TEST_F(CalendarViewTest, AnEntryBeingMadeIsListedAsNewUntilDoneOrWaitingForTheAccount)
{
    Spec transcribing = made(hour, QString());
    transcribing.stage = PipelineStage::transcribing;
    Spec waiting = made(2 * hour, QString());
    waiting.stage = PipelineStage::transcribing;
    Spec done = made(3 * hour, QString());
    journal = test::SidebarJournal::entries({transcribing, waiting, done}, friday);
    for (Entry& entry : journal) {
        // The waiting entry is found by its time, 10:00. The raw value of the block inside the
        // error text is what sets it apart from the entry still in work.
        if (entry.createdAt == friday.addSecs(-2 * hour)) {
            entry.pipeline.lastError = QStringLiteral("Waiting for the account (%1): sign in to go on.")
                                           .arg(PlanBlocks::rawValue(PlanBlock::signedOut));
        }
    }
    loadModel(journal);
    makeView();

    // The fallback title is the same for the whole day here, so one entry's title serves for two.
    // Earliest first, the list is the done entry, the waiting one and then the one in work.
    const QString fallback = EntryID::fallbackTitle(journal.first(), L10n::localeId());
    EXPECT_EQ(cellOn(dayOf(2025, 3, 14))->titles(), (QStringList{fallback, fallback, "New entry"}));
}

TEST_F(CalendarViewTest, TheTotalsLineNamesTheMonthTheCountAndTheTalkTimeWhenThereIsOne)
{
    // Durations are in seconds: 720 reads as 12 min, 30 still reads as 1 min and not as 0, and 0
    // leaves the talk time out together with its separator. A count of one takes the singular, and
    // a count of zero changes the whole sentence.
    const struct {
        MonthCard::Stats stats;
        const char* expected;
    } cases[] = {
        {{3, 720}, "March \u00B7 3 entries \u00B7 12 min"},
        {{1, 0}, "March \u00B7 1 entry"},
        {{2, 0}, "March \u00B7 2 entries"},
        {{1, 30}, "March \u00B7 1 entry \u00B7 1 min"},
        {{0, 0}, "No entries in March"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(MonthCard::statsText(testCase.stats, QStringLiteral("March")), testCase.expected)
            << testCase.stats.count << " " << testCase.stats.duration;
    }
}

TEST_F(CalendarViewTest, AnEmptyMonthHasOnlyDisabledUnfilledDaysAndStillShowsTheBestStreak)
{
    // One day with an entry, long ago in January.
    load({made(50 * day, QStringLiteral("Long ago"))});
    // Fifty days before 14 March is 23 January. The February grid begins on Sunday 26 January, so
    // the entry is not even among its neighbouring days.
    card().step(-1);
    EXPECT_EQ(view->month(), dayOf(2025, 2, 1));
    EXPECT_EQ(card().statsLabel()->text(), "No entries in February");
    for (const DayCell* cell : card().cells()) {
        if (cell->inMonth()) {
            EXPECT_FALSE(cell->isEnabled()) << cell->day().toString(Qt::ISODate).toStdString();
            EXPECT_FALSE(cell->look(false).fill);
        }
    }
    // The streak is taken over the whole library and not over the month shown, so January's single
    // day still counts.
    EXPECT_FALSE(card().streakLabel()->isHidden());
    EXPECT_EQ(card().streakLabel()->text(), "Best streak: 1 day");
}

TEST_F(CalendarViewTest, AMonthStepShowsOnlyTheNewMonthsDaysInTheCellsItKeeps)
{
    // 10 March has an entry; February has none. Stepping back and forth
    // reuses the grid's cells, which must carry nothing of the other month.
    load({made(4 * day, QStringLiteral("March walk"))});
    show();
    card().step(-1);
    EXPECT_EQ(view->month(), dayOf(2025, 2, 1));
    // This grid runs from 26 January to 1 March, so it holds neither the entry's day nor today, 14
    // March. A tooltip, an enabled state or a today mark found here could only be left over from
    // March.
    for (DayCell* cell : card().cells()) {
        SCOPED_TRACE(cell->day().toString(Qt::ISODate).toStdString());
        EXPECT_EQ(cell->isEnabled(), cell->hasEntries());
        EXPECT_EQ(cell->accessibleName(), cell->accessibilityText());
        EXPECT_FALSE(cell->isToday());
        if (!cell->hasEntries()) {
            EXPECT_TRUE(cell->toolTip().isEmpty());
            // A click on an empty day must do nothing; had a cell kept its March entry, the id
            // would land in opened.
            QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
        }
    }
    EXPECT_TRUE(opened.isEmpty());

    // Coming back must also restore what the step to February took away: the tooltip, the click
    // target and the today mark.
    card().step(1);
    DayCell* walk = cellOn(dayOf(2025, 3, 10));
    ASSERT_NE(walk, nullptr);
    EXPECT_TRUE(walk->isEnabled());
    EXPECT_EQ(walk->toolTip(), "March walk");
    QTest::mouseClick(walk, Qt::LeftButton, {}, walk->rect().center());
    EXPECT_EQ(opened, QStringList{idOf(QStringLiteral("March walk"))});
    EXPECT_TRUE(cellOn(dayOf(2025, 3, 14))->isToday());
}

TEST_F(CalendarViewTest, AReusedCellIsNotHoveredUntilThePointerEntersItAgain)
{
    // 10 March and 10 February take the same place in their grids.
    load({made(4 * day, QStringLiteral("March walk")), made(32 * day, QStringLiteral("February walk"))});
    show();
    // Both days are at index 15: March's grid begins on 23 February and February's on 26 January,
    // and in each the first of the month falls on the Saturday at index 6. The pointer therefore
    // stays valid over the step and then stands for the other day.
    DayCell* cell = cellOn(dayOf(2025, 3, 10));
    ASSERT_NE(cell, nullptr);
    const DayCell::Look resting = cell->look(false);
    hover(cell);
    ASSERT_TRUE(cell->isHovering());

    card().step(-1);
    ASSERT_EQ(cell->day(), dayOf(2025, 2, 10));
    // Both days hold an entry, so their resting fill is the same and a difference below could come
    // only from a hover that was kept.
    ASSERT_TRUE(cell->hasEntries());
    // No leave event was sent. Taking on another day is itself what ends the hover.
    EXPECT_FALSE(cell->isHovering());
    EXPECT_EQ(cell->look(false).fill, resting.fill);
    hover(cell);
    EXPECT_TRUE(cell->isHovering());
}

TEST_F(CalendarViewTest, DaysOfTheNeighbouringMonthsAreFaintButOpenTheirEntries)
{
    // Friday 28 February lies in the first row of March (weeks from Sunday).
    load({made(14 * day, QStringLiteral("February"))});
    DayCell* february = cellOn(dayOf(2025, 2, 28));
    ASSERT_NE(february, nullptr);
    EXPECT_FALSE(february->inMonth());
    // The look is faint through its opacity alone; the fill of a day with entries stays, and so
    // does the click.
    const DayCell::Look faint = february->look(false);
    EXPECT_EQ(faint.opacity, DayCell::outsideOpacity);
    EXPECT_TRUE(faint.fill);
    EXPECT_TRUE(february->isEnabled());
    show();
    QTest::mouseClick(february, Qt::LeftButton, {}, february->rect().center());
    EXPECT_EQ(opened, QStringList{idOf(QStringLiteral("February"))});
    hover(february);
    EXPECT_TRUE(february->isHovering());
    EXPECT_EQ(february->look(false).fill, Palette::paperDeep().resolve(false));
    // The grid ends with the week of 31 March.
    EXPECT_EQ(card().cells().constLast()->day(), dayOf(2025, 4, 5));
}

TEST_F(CalendarViewTest, TodayCarriesTheAccentBorderWithOrWithoutEntries)
{
    for (const bool withEntry : {false, true}) {
        SCOPED_TRACE(withEntry ? "with an entry" : "without");
        // Loading again drops the page and the model of the previous round, while the clock stays
        // at Friday noon. The entry of the second round is made at 11:00 the same day.
        load(withEntry ? QList<Spec>{made(hour, QStringLiteral("Now"))} : QList<Spec>{});
        DayCell* today = cellOn(dayOf(2025, 3, 14));
        ASSERT_NE(today, nullptr);
        EXPECT_TRUE(today->isToday());
        const DayCell::Look look = today->look(false);
        ASSERT_TRUE(look.border);
        EXPECT_EQ(look.border->width, DayCell::todayBorder);
        EXPECT_EQ(look.border->color, Palette::accent().resolve(false));
        EXPECT_TRUE(look.boldNumber);
        EXPECT_EQ(look.number, Palette::accentText().resolve(false));
        EXPECT_TRUE(today->accessibilityText().startsWith(spokenDate(today->day()) + ", Today"));
        // Yesterday serves as the contrast: without it, a border drawn on every day would pass
        // too.
        EXPECT_EQ(cellOn(dayOf(2025, 3, 13))->look(false).border, std::nullopt);
    }
}

TEST_F(CalendarViewTest, TheWeekdayRowAndTheGridBeginOnTheCalendarsFirstWeekday)
{
    // 1 March 2025 is a Saturday. Weeks from Sunday reach six days back to 23 February, and weeks
    // from Monday five days back to 24 February.
    const struct {
        Qt::DayOfWeek firstDay;
        const char* firstName;
        QDateTime firstCell;
    } cases[] = {
        {Qt::Sunday, "SUN", dayOf(2025, 2, 23)},
        {Qt::Monday, "MON", dayOf(2025, 2, 24)},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.firstName);
        load({}, testCase.firstDay);
        const QStringList names = card().weekdayRow()->texts();
        ASSERT_EQ(names.size(), 7);
        EXPECT_EQ(names.first(), testCase.firstName);
        EXPECT_EQ(card().cells().first()->day(), testCase.firstCell);
    }
}

// Runs only as the child of the Indonesian case below.
TEST(CalendarIndonesianChild, ReportsTheNames)
{
    // An ordinary run of the suite comes through here as well. Without this skip it would switch
    // the language of the process in which the English tests run.
    if (test::childMode().isEmpty()) {
        GTEST_SKIP() << "runs only as the child process of the Indonesian case";
    }
    ASSERT_TRUE(L10n::setLaunchLanguage(AppLanguage::id));
    // Reported values go back to the parent by name, so these keys must match the ones it looks
    // up.
    test::report("monday", WeekdayRow::symbols({QTimeZone::utc(), Qt::Monday}).join(QLatin1Char(',')));
    test::report("month", MonthCard::monthName(dayOf(2025, 3, 1), {QTimeZone::utc(), Qt::Monday}));
    test::report("empty", MonthCard::statsText({}, QStringLiteral("Maret")));
}

TEST_F(CalendarViewTest, AnIndonesianInterfaceNamesWeekdaysAndMonthsInIndonesian)
{
    // The filter must spell the suite and test name of the child exactly.
    const test::ChildRun run = test::runChildTest(QStringLiteral("CalendarIndonesianChild.ReportsTheNames"),
                                                  QStringLiteral("indonesian"));
    // A skipped or unmatched test also exits with 0, so the exit code alone proves little. The
    // reported names below show that the child did its work.
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(run.reported.value("monday"), "Sen,Sel,Rab,Kam,Jum,Sab,Min");
    EXPECT_EQ(run.reported.value("month"), "Maret");
    EXPECT_EQ(run.reported.value("empty"), "Tidak ada entri di Maret");
}

TEST_F(CalendarViewTest, TodayIsOnlyOfferedAwayFromTheCurrentMonthAndStepsWrapTheYear)
{
    load({});
    show();
    EXPECT_EQ(view->month(), dayOf(2025, 3, 1));
    EXPECT_FALSE(card().todayPill()->isEnabled());
    // The ring marks the disabled pill; once the pill can be clicked, it has none.
    EXPECT_EQ(card().todayPill()->colors(false).ring, Palette::rule().resolve(false));
    QTest::mouseClick(card().previousButton(), Qt::LeftButton, {}, card().previousButton()->rect().center());
    EXPECT_EQ(view->month(), dayOf(2025, 2, 1));
    EXPECT_TRUE(card().todayPill()->isEnabled());
    EXPECT_EQ(card().todayPill()->colors(false).ring, std::nullopt);
    QTest::mouseClick(card().todayPill(), Qt::LeftButton, {}, card().todayPill()->rect().center());
    EXPECT_EQ(view->month(), dayOf(2025, 3, 1));
    EXPECT_FALSE(card().todayPill()->isEnabled());

    // Steps from January back to December and forth again, so the year has to change with the
    // month in both directions.
    view->setMonth(dayOf(2025, 1, 1));
    card().step(-1);
    EXPECT_EQ(view->month(), dayOf(2024, 12, 1));
    EXPECT_EQ(card().title()->year(), "2024");
    card().step(1);
    EXPECT_EQ(view->month(), dayOf(2025, 1, 1));

    hover(card().nextButton());
    EXPECT_EQ(card().nextButton()->fill(false), Palette::paperDeep().resolve(false));
    // The fill is read directly after the event, with no event loop in between, so the button must
    // already be transparent by then.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(card().nextButton(), &leave);
    EXPECT_EQ(card().nextButton()->fill(false).alpha(), 0);
    EXPECT_EQ(card().nextButton()->toolTip(), "Next month");
    EXPECT_EQ(card().nextButton()->accessibleName(), "Next month");
}

TEST_F(CalendarViewTest, AMonthRequestIsAppliedOnceAtFirstShowAndThenWhileShown)
{
    loadModel({});
    // Asked for before the page exists: the middle of a month.
    model->setCalendarMonth(QDateTime(QDate(2024, 7, 19), QTime(15, 0), QTimeZone::utc()));
    makeView();
    // The request is still waiting: making the page starts it on the current month, and only
    // showing it applies the request.
    EXPECT_EQ(view->month(), dayOf(2025, 3, 1));
    show();
    // The request is applied at some point after the show, so the event loop has to run. Any
    // moment of a month will do: 19 July at 15:00 becomes 1 July.
    ASSERT_TRUE(processEventsUntil([&] { return view->month() == dayOf(2024, 7, 1); }));
    EXPECT_EQ(model->calendarMonth(), std::nullopt);

    // With the page shown the request takes effect inside this call, as the checks follow without
    // running the event loop. The last hour of 30 November still belongs to November, because days
    // count in UTC.
    model->setCalendarMonth(QDateTime(QDate(2023, 11, 30), QTime(23, 0), QTimeZone::utc()));
    EXPECT_EQ(view->month(), dayOf(2023, 11, 1));
    EXPECT_EQ(model->calendarMonth(), std::nullopt);
    // Clearing a request is not a request. The page clears it after use, and that must not move
    // the month.
    model->setCalendarMonth(std::nullopt);
    EXPECT_EQ(view->month(), dayOf(2023, 11, 1));
}

// A page left open over midnight used to keep yesterday as today until the
// entries changed.
TEST_F(CalendarViewTest, AfterMidnightThePageShowsTheNewDay)
{
    load({made(hour, QStringLiteral("Late"))});
    show();
    fixture.clock->setWallClock(QDateTime(QDate(2025, 4, 1), QTime(0, 5), QTimeZone::utc()));
    // Asks the day clock to look at the time now, so the test need not wait for a timer of its
    // own.
    model->dayClock().check();
    EXPECT_EQ(view->now(), fixture.clock->now());
    EXPECT_EQ(view->trends()->now(), fixture.clock->now());
    EXPECT_TRUE(card().todayPill()->isEnabled()) << "March is no longer the current month";
    EXPECT_FALSE(cellOn(dayOf(2025, 3, 14))->isToday());
    // March's grid reaches 5 April, so the new today can be seen without leaving the month. The
    // page must not jump to April by itself.
    EXPECT_TRUE(cellOn(dayOf(2025, 4, 1))->isToday());
    EXPECT_EQ(card().streakLabel()->text(), "Best streak: 1 day");
}

TEST_F(CalendarViewTest, ATrendsRequestRaisedAsThePageOpensScrollsNothing)
{
    QList<Spec> specs;
    for (int daysAgo = 0; daysAgo < 10; ++daysAgo) {
        specs.append(made(daysAgo * day + hour, QStringLiteral("Day")));
    }
    load(specs);
    // A low page, so that there is something to scroll; the check of the scroll bar's maximum
    // below confirms it.
    view->resize(760, 300);
    view->show();
    // Raised after show() but before the event loop has run, which is the moment the page is still
    // opening.
    model->raiseCalendarTrendsRequest();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // A scroll for that request would come before this later timer ends.
    bool later = false;
    QTimer::singleShot(CalendarView::requestScrollDelay + 100, [&] { later = true; });
    ASSERT_TRUE(processEventsUntil([&] { return later; }));
    // The maximum checked next keeps this from passing just because the page cannot scroll at all.
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
    ASSERT_GT(view->verticalScrollBar()->maximum(), 0);

    // The same request on a page already open does scroll, so the first one was dropped for its
    // timing.
    model->raiseCalendarTrendsRequest();
    ASSERT_TRUE(processEventsUntil([&] { return view->verticalScrollBar()->value() > 0; }));
}

TEST_F(CalendarViewTest, OpenedAtLaunchWithTrendsTheWindowScrollsToTheTrendsCardAndLeavesOnAClick)
{
    QList<Spec> specs;
    for (int daysAgo = 0; daysAgo < 5; ++daysAgo) {
        specs.append(made(daysAgo * day + hour, QStringLiteral("Day %1").arg(daysAgo)));
    }
    journal = test::SidebarJournal::entries(specs, friday);
    loadModel(journal, {QStringLiteral("--open-calendar"), QStringLiteral("--calendar-trends")});
    look.setReduceMotionOverride(false);
    // The window builds its own calendar page from the launch arguments, so view stays null here
    // and cellOn() and card() cannot be used.
    window = std::make_unique<MainWindow>(*model);
    window->resize(MainWindow::defaultSize.width(), 560);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* page = qobject_cast<CalendarView*>(window->detail()->page());
    ASSERT_NE(page, nullptr);
    // Maps the lower edge of the card from the trends widget to the viewport and asks whether it
    // lies inside. Scrolling moves the mapped point, so this turns true once the whole lower edge
    // has come into view.
    const auto trendsBottomShows = [page] {
        const int bottom =
            page->trends()->mapTo(page->viewport(), page->trends()->cardRect().bottomLeft().toPoint()).y();
        return bottom > 0 && bottom <= page->viewport()->height();
    };
    // Motion is allowed in this test, so the scroll may take time; waiting for the end position
    // covers both a jump and an animation.
    ASSERT_TRUE(processEventsUntil(trendsBottomShows));
    EXPECT_GT(page->verticalScrollBar()->value(), 0) << "the window is too tall for the test";

    // Back to the top, to show that a request on the open page scrolls as the launch argument did.
    page->verticalScrollBar()->setValue(0);
    ASSERT_FALSE(trendsBottomShows());
    model->raiseCalendarTrendsRequest();
    ASSERT_TRUE(processEventsUntil(trendsBottomShows));

    page->verticalScrollBar()->setValue(0);
    DayCell* today = nullptr;
    for (DayCell* cell : page->monthCard()->cells()) {
        if (cell->isToday()) {
            today = cell;
        }
    }
    ASSERT_NE(today, nullptr);
    QTest::mouseClick(today, Qt::LeftButton, {}, today->rect().center());
    // The click goes through the model here and not to the recording callback: the calendar is
    // left and the day's one entry, made at 11:00, is selected.
    EXPECT_FALSE(model->showingCalendar());
    EXPECT_EQ(model->selectedID(), idOf(QStringLiteral("Day 0")));
}

} // namespace jg
