/*
 * Checks the idle panel of the home view against a real model: how many of today's entries it
 * lists, the count of those left out, the line for an entry from an earlier year, and the link
 * that opens the composer. The fixture sets the clock, writes entries dated back from that moment
 * and makes the model, and only then can a panel be built from it. Clicks are judged by their
 * effect, on the model's selected entry or on a counter of composer openings. The names of listed
 * entries are checked on plain entry values, with no model.
 */
#include "JournalGlimm/Home/IdlePanel.h"

#include "JournalCore/Entries/Formatting.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalGlimm/Home/HomeText.h"
#include "JournalGlimm/Home/HomeView.h"
#include "JournalGlimm/Home/OnThisDayLine.h"
#include "JournalGlimm/Home/TodayLink.h"
#include "JournalGlimm/Home/WriteInsteadLink.h"
#include "JournalGlimm/L10n/TimeText.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Sidebar/EntryStatus.h"
#include "support/EnglishInterface.h"
#include "support/HomeTestBed.h"
#include "support/SidebarJournal.h"

#include <gtest/gtest.h>
#include <QLayout>

namespace jg {

namespace {

using test::SidebarJournal::day;
using test::SidebarJournal::minute;
using test::SidebarJournal::Spec;

// Noon of a day in the system's zone: the entries of a test fall on that day
// wherever the test runs.
QDateTime localNoon(int year, int month, int dayOfMonth)
{
    return QDateTime(QDate(year, month, dayOfMonth), QTime(12, 0), QTimeZone::systemTimeZone()).toUTC();
}

class IdlePanelTest : public test::EnglishInterfaceTest {
protected:
    // A model over these entries, made at `now`.
    AppModel& modelAt(const QDateTime& now, const QList<Spec>& specs)
    {
        // The clock and the entries must be in place before makeModel(): the tests then find the
        // entries in the model without a reload. Entries written later need the store and the
        // model reloaded by hand.
        m_bed.fixture.clock->setWallClock(now);
        test::SidebarJournal::write(m_bed.fixture.library, test::SidebarJournal::entries(specs, now));
        return m_bed.makeModel();
    }

    // The model's home context, with each opening of the composer counted.
    HomeContext counted(AppModel& model)
    {
        HomeContext home = model.homeContext();
        // The replacement only counts and opens nothing. It holds `this`, so a panel given this
        // context must not outlive the fixture.
        home.actions.openComposer = [this] {
            ++m_composerOpened;
        };
        return home;
    }

    // modelAt() must have run first, since the model is dereferenced here. A second call replaces
    // the panel, and references from the first call then dangle.
    IdlePanel& panel(bool hasReflectionCard = false)
    {
        AppModel& model = *m_bed.model;
        const QList<Entry> today =
            HomeView::todayEntries(model.entries(), model.clock().now(), QTimeZone::systemTimeZone());
        m_panel =
            std::make_unique<IdlePanel>(counted(model), IdlePanel::Inputs{today, false, hasReflectionCard});
        return *m_panel;
    }

    static QList<Spec> fiveToday()
    {
        QList<Spec> specs;
        for (int index = 0; index < 5; ++index) {
            // Counts back 10 to 50 minutes from now, so at noon the entries run from 11:50 to
            // 11:10, all on the same day and newest first.
            specs.append(
                {.secondsBefore = (index + 1) * 10 * minute, .title = QStringLiteral("Today %1").arg(index)});
        }
        return specs;
    }

    test::HomeTestBed m_bed;
    // Declared after the bed so that it is destroyed first: the panel's context comes from the
    // bed's model.
    std::unique_ptr<IdlePanel> m_panel;
    int m_composerOpened = 0;
};

} // namespace

TEST_F(IdlePanelTest, TodaysListGivesWayToTheReflectionCardAndTheOnThisDayLine)
{
    // The arguments are the reflection card and the on-this-day line. The card alone costs one of
    // the three rows and the line alone costs none, but together they cost two.
    EXPECT_EQ(IdlePanel::todayRowCount(false, false), 3);
    EXPECT_EQ(IdlePanel::todayRowCount(false, true), 3);
    EXPECT_EQ(IdlePanel::todayRowCount(true, false), 2);
    EXPECT_EQ(IdlePanel::todayRowCount(true, true), 1);

    AppModel& model = modelAt(localNoon(2025, 3, 14), fiveToday());
    const QList<Entry> today =
        HomeView::todayEntries(model.entries(), model.clock().now(), QTimeZone::systemTimeZone());
    ASSERT_EQ(today.size(), 5);
    // The IDs of the first `count` entries in today's order; `count` must not pass the five
    // entries there are.
    const auto idsOf = [&](int count) {
        QStringList ids;
        for (int index = 0; index < count; ++index) {
            ids.append(today[index].id);
        }
        return ids;
    };

    IdlePanel& list = panel();
    EXPECT_EQ(list.todayIDs(), idsOf(3));
    EXPECT_EQ(list.todayLinks().first()->text(), "Today 0");
    EXPECT_EQ(list.moreText(), "+2 more");
    EXPECT_EQ(list.onThisDay(), nullptr);

    // Only the card is new, so two rows stay and 5 - 2 = 3 entries are left to count.
    list.setInputs({today, false, true});
    EXPECT_EQ(list.todayIDs(), idsOf(2));
    EXPECT_EQ(list.moreText(), "+3 more");

    // An entry of this day a year ago takes another row.
    const QList<Entry> lastYear = test::SidebarJournal::entries(
        {{.secondsBefore = 365 * day, .title = QStringLiteral("A year ago")}}, model.clock().now());
    // The new entry reaches the panel in order: the store is reloaded, then the model's entries,
    // and last the panel is refreshed. The 365 days lead to 14 March 2024, as no 29 February lies
    // between.
    test::SidebarJournal::write(m_bed.fixture.library, lastYear);
    model.store()->reload();
    model.reloadEntries();
    list.refresh();
    EXPECT_EQ(list.todayIDs(), idsOf(1));
    EXPECT_EQ(list.moreText(), "+4 more");
    ASSERT_NE(list.onThisDay(), nullptr);
    EXPECT_EQ(list.onThisDay()->entryID(), lastYear.first().id);

    // Exactly as many entries as rows: nothing more to count.
    list.setInputs({today.mid(0, 3), false, false});
    // The line of a year ago is still due, but without the card it takes no row, so all three
    // entries fit.
    EXPECT_EQ(list.todayIDs(), idsOf(3));
    EXPECT_EQ(list.moreText(), QString());
    list.todayLinks()[1]->click();
    EXPECT_EQ(model.selectedID(), today[1].id);
}

TEST_F(IdlePanelTest, ALeapDayComesRoundOnThe28thOfFebruaryWithItsYearAndFullDate)
{
    const QDateTime now = localNoon(2023, 2, 28);
    // 09:00 on 29 February 2020. The entry is dated by its distance from now, hence secsTo()
    // below. 2023 has no 29 February, so the 28th stands in for it.
    const QDateTime leapDay = localNoon(2020, 2, 29).addSecs(-3 * 3600);
    AppModel& model =
        modelAt(now, {{.secondsBefore = leapDay.secsTo(now), .title = QStringLiteral("Leap day")}});
    IdlePanel& list = panel();
    ASSERT_NE(list.onThisDay(), nullptr);
    const OnThisDayLine& line = *list.onThisDay();
    EXPECT_EQ(line.leadInText()->text(), "On this day in 2020");
    EXPECT_EQ(line.link()->text(), "Leap day");
    EXPECT_EQ(line.link()->toolTip(), TimeText::fullDate(model.entries().first().createdAt));
    // No today list above it: the nearer space.
    EXPECT_TRUE(list.todayIDs().isEmpty());
    EXPECT_EQ(line.parentWidget()->layout()->contentsMargins().top(), IdlePanel::onThisDaySpaceAlone);
    line.link()->click();
    EXPECT_EQ(model.selectedID(), model.entries().first().id);
}

TEST_F(IdlePanelTest, AnEntryBeingMadeReadsAsNewUnlessItWaitsForTheAccount)
{
    // listedTitle() needs only the entry, so no model is made and a fixed UTC time will do.
    const QDateTime now(QDate(2025, 3, 14), QTime(9, 0), QTimeZone::utc());
    const QList<Entry> made =
        test::SidebarJournal::entries({{.secondsBefore = 60,
                                        .title = QString(),
                                        .stage = PipelineStage::transcribing,
                                        .text = QStringLiteral("One two three four five six seven")}},
                                      now);
    Entry transcribing = made.first();
    Entry waiting = transcribing;
    // This message is the one difference from `transcribing`, so it alone turns "New entry" into
    // the transcript's opening words.
    waiting.pipeline.lastError = QStringLiteral("Waiting for the account (%1): sign in to go on.")
                                     .arg(PlanBlocks::rawValue(PlanBlock::signedOut));
    Entry blankDone = transcribing;
    blankDone.pipeline.stage = PipelineStage::done;
    // A title of nothing but white space counts as no title, so the transcript has to supply the
    // name.
    blankDone.title = QStringLiteral(" \n\t ");
    Entry titled = blankDone;
    titled.title = QStringLiteral("  Morning pages \n");

    // The text has seven words; the fallback keeps the first six.
    const QString fallback = QStringLiteral("One two three four five six");
    EXPECT_EQ(EntryStatus::listedTitle(transcribing), "New entry");
    EXPECT_EQ(EntryStatus::listedTitle(waiting), fallback);
    EXPECT_EQ(EntryStatus::listedTitle(blankDone), fallback);
    EXPECT_EQ(EntryStatus::listedTitle(titled), "Morning pages");
    // With neither title nor transcript, the name comes from EntryID::fallbackTitle() for the
    // interface's locale.
    Entry silent = blankDone;
    silent.transcript = {};
    EXPECT_EQ(EntryStatus::listedTitle(silent), EntryID::fallbackTitle(silent, L10n::localeId()));
}

TEST_F(IdlePanelTest, WriteInsteadOpensTheComposerAndRestsAtHalfStrengthWithoutALibrary)
{
    AppModel& model =
        modelAt(localNoon(2025, 3, 14), {{.secondsBefore = day, .title = QStringLiteral("Yesterday")}});
    IdlePanel& open = panel();
    EXPECT_TRUE(open.writeInstead()->isEnabled());
    EXPECT_EQ(open.writeInstead()->toolTip(), "Write an entry (Ctrl+Shift+N)");
    open.writeInstead()->click();
    EXPECT_EQ(m_composerOpened, 1);
    // The week's numbers come from the model as they are.
    EXPECT_EQ(open.statsText(), model.homeStatsText().value_or(QString()));

    test::HomeTestBed bed;
    // The path has to be set before makeModel(), which then comes up with no store.
    bed.fixture.settings->setLibraryPath(bed.fixture.folder(QStringLiteral("gone")) +
                                         QStringLiteral("/Journal"));
    AppModel& closed = bed.makeModel();
    ASSERT_EQ(closed.store(), nullptr);
    // This panel shares the counter with the first one, so a count still at 1 below shows that the
    // disabled link let no click through.
    IdlePanel without(counted(closed), {});
    WriteInsteadLink& link = *without.writeInstead();
    EXPECT_FALSE(link.isEnabled());
    EXPECT_DOUBLE_EQ(link.shownOpacity(), 0.5);
    link.click();
    EXPECT_EQ(m_composerOpened, 1);
    EXPECT_EQ(without.statsText(), QString());
}

} // namespace jg
