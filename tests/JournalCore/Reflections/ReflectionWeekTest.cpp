/*
 * Checks the arithmetic of ISO weeks, from instants to week ids such as 2026-W53 and from ids back
 * to days, intervals and neighbouring weeks. The calendar passed in decides where a week begins,
 * so the same instant can fall in different weeks in different zones. The helpers turn wall-clock
 * times into UTC instants, and the tests place those right at week edges, year ends and changes of
 * clocks. Ids that name no real week, and instants without a week around them, must give empty
 * results instead of a nearby week.
 */
#include "JournalCore/Reflections/ReflectionWeek.h"

#include "support/EntryStoreFixtures.h"

#include <gtest/gtest.h>
#include <limits>

namespace jg {

namespace {

const CalendarContext utcCalendar;
const CalendarContext berlinCalendar{QTimeZone("Europe/Berlin")};
const CalendarContext newYork{QTimeZone("America/New_York")};
const CalendarContext jakartaCalendar{QTimeZone("Asia/Jakarta")}; // UTC+7

QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

// Reads date and time as wall-clock time in the calendar's zone, then converts to UTC. Expected
// values built this way already include the offset in force on that day, so they follow a change
// of clocks.
QDateTime local(const CalendarContext& calendar, QDate date, QTime time)
{
    return QDateTime(date, time, calendar.timeZone).toUTC();
}

Entry entryAt(const char* id, const QDateTime& createdAt, bool deleted = false)
{
    Entry made = EntryStoreFixtures::sampleEntry(QString::fromLatin1(id), createdAt);
    made.deleted = deleted;
    return made;
}

} // namespace

TEST(ReflectionWeekTest, WeekIdsFollowTheIsoWeekYearAndOnlyWholeWellFormedTextsAreIds)
{
    // An ISO week belongs to the year that holds its Thursday. The week of Friday 2027-01-01 has
    // its Thursday on 2026-12-31 and so is 2026-W53; the week of Monday 2024-12-30 has it on
    // 2025-01-02 and so is 2025-W01.
    const struct {
        const char* instant;
        const char* id;
    } instants[] = {
        {"2026-12-31T12:00:00Z", "2026-W53"}, // Thursday
        {"2027-01-01T12:00:00Z", "2026-W53"}, // Friday
        {"2027-01-04T00:00:00Z", "2027-W01"}, // Monday
        {"2024-12-30T00:00:00Z", "2025-W01"}, // Monday
    };
    for (const auto& row : instants) {
        EXPECT_EQ(ReflectionWeek::id(utc(row.instant), utcCalendar), QString::fromLatin1(row.id))
            << row.instant;
    }
    // An invalid instant still yields a string, but one with week 00, which the parser below
    // refuses, so it can't be taken for a real week.
    EXPECT_EQ(ReflectionWeek::id(QDateTime(), utcCalendar), "0000-W00");

    EXPECT_EQ(ReflectionWeek::days(QStringLiteral("2025-W01"), utcCalendar),
              (ReflectionWeek::Days{"2024-12-30", "2025-01-05"}))
        << "the id's year owns the week; the days carry calendar years";
    EXPECT_EQ(ReflectionWeek::days(QStringLiteral("2026-W53"), utcCalendar),
              (ReflectionWeek::Days{"2026-12-28", "2027-01-03"}));

    using Components = ReflectionWeek::Components;
    // Two levels of checking. Components need only the exact shape and a week from 1 to 53;
    // validity also needs that week to exist in that year. 2021-W53 therefore parses but is not
    // valid, since 2021 has 52 weeks, whereas 2020 and 2026 have 53.
    const struct {
        QString text;
        std::optional<Components> components;
        bool valid;
    } texts[] = {
        {QStringLiteral("2020-W53"), Components{2020, 53}, true},
        {QStringLiteral("2026-W53"), Components{2026, 53}, true},
        {QStringLiteral("2026-W01"), Components{2026, 1}, true},
        {QStringLiteral("2021-W53"), Components{2021, 53}, false},
        {QStringLiteral("2025-W53"), Components{2025, 53}, false},
        {QStringLiteral("0000-W01"), Components{0, 1}, false}, // no year 0 to place it in
        {QStringLiteral("2026-W00"), std::nullopt, false},
        {QStringLiteral("2026-W54"), std::nullopt, false},
        {QStringLiteral("2026-w05"), std::nullopt, false},
        {QStringLiteral("26-W05"), std::nullopt, false},
        {QStringLiteral("2026-W5"), std::nullopt, false},
        {QStringLiteral("2026W05"), std::nullopt, false},
        {QStringLiteral("2026-W05 "), std::nullopt, false},
        {QStringLiteral("2026-W05\n"), std::nullopt, false},
        {QStringLiteral("\u0662\u0660\u0662\u0666-W05"), std::nullopt, false}, // Arabic-Indic digits
        {QString(), std::nullopt, false},
    };
    for (const auto& row : texts) {
        const std::string name = row.text.toStdString();
        EXPECT_EQ(ReflectionWeek::components(row.text), row.components) << name;
        EXPECT_EQ(ReflectionWeek::isValid(row.text), row.valid) << name;
        // Interval and days must accept exactly the ids that isValid accepts, so a caller may rely
        // on either one once an id has passed that check.
        EXPECT_EQ(ReflectionWeek::interval(row.text, utcCalendar).has_value(), row.valid) << name;
        EXPECT_EQ(ReflectionWeek::days(row.text, utcCalendar).has_value(), row.valid) << name;
    }
}

TEST(ReflectionWeekTest, NeighbouringWeeksAreWholeWeeksAwayAcrossDaylightSavingChanges)
{
    EXPECT_EQ(ReflectionWeek::adjacent(QStringLiteral("2026-W53"), 1, utcCalendar), "2027-W01");
    EXPECT_EQ(ReflectionWeek::adjacent(QStringLiteral("2026-W53"), -1, utcCalendar), "2026-W52");
    EXPECT_EQ(ReflectionWeek::adjacent(QStringLiteral("2026-W53"), 0, utcCalendar), "2026-W53");
    // 2025 has only 52 weeks, so there is no starting point to step from; the answer is empty
    // rather than 2026-W01.
    EXPECT_EQ(ReflectionWeek::adjacent(QStringLiteral("2025-W53"), 1, utcCalendar), std::nullopt);

    // Each of these weeks ends on the Sunday of a change of clocks in 2026.
    const struct {
        const char* name;
        CalendarContext calendar;
        int week;
        // A plain week has 7 * 24 = 168 hours. The spring change takes one away (167) and the
        // autumn change adds one (169).
        qint64 hours;
    } changes[] = {
        {"Berlin, spring", berlinCalendar, 13, 167},
        {"Berlin, autumn", berlinCalendar, 43, 169},
        {"New York, spring", newYork, 10, 167},
        {"New York, autumn", newYork, 44, 169},
    };
    for (const auto& change : changes) {
        // Padded to two digits, because an id with a one-digit week is not valid: week 10 stepped
        // by -3 has to read 2026-W07.
        const QString id = QStringLiteral("2026-W%1").arg(change.week, 2, 10, QLatin1Char('0'));
        const std::optional<DateInterval> week = ReflectionWeek::interval(id, change.calendar);
        ASSERT_TRUE(week) << change.name;
        EXPECT_EQ(week->start.secsTo(week->end), change.hours * 3600) << change.name;
        // Steps must count calendar days, not hours. From Monday 00:00 of a 169-hour week, adding
        // 168 hours lands on Sunday 23:00, still inside the same week. Three steps either way also
        // cross weeks of ordinary length.
        for (const int by : {-3, -1, 1, 3}) {
            EXPECT_EQ(ReflectionWeek::adjacent(id, by, change.calendar),
                      QStringLiteral("2026-W%1").arg(change.week + by, 2, 10, QLatin1Char('0')))
                << change.name << " by " << by;
        }
    }
}

TEST(ReflectionWeekTest, AnEntryBelongsToTheWeekThatHoldsItsCreationInTheCallersZone)
{
    // The Mondays right after the spring and the autumn change of 2026.
    const struct {
        CalendarContext calendar;
        QDate mondays[2];
    } zones[] = {
        {berlinCalendar, {{2026, 3, 30}, {2026, 10, 26}}},
        {newYork, {{2026, 3, 9}, {2026, 11, 2}}},
    };
    for (const auto& [calendar, mondays] : zones) {
        const std::string zone = calendar.timeZone.id().toStdString();
        for (const QDate& monday : mondays) {
            const QDateTime midnight = local(calendar, monday, QTime(0, 0));
            // One entry exactly on the boundary, one a millisecond before it, and a deleted one a
            // minute into the new week. Together they show that a week includes its start and
            // excludes its end.
            const QList<Entry> entries{
                entryAt("new", midnight),
                entryAt("old", midnight.addMSecs(-1)),
                entryAt("gone", midnight.addSecs(60), true),
            };
            const QString newWeek = ReflectionWeek::id(midnight, calendar);
            const QString oldWeek = ReflectionWeek::id(midnight.addMSecs(-1), calendar);
            // The two ids come from instants one millisecond apart, yet must be direct neighbours,
            // with no week skipped or repeated at the change of clocks.
            EXPECT_EQ(ReflectionWeek::adjacent(oldWeek, 1, calendar), newWeek) << zone;
            EXPECT_EQ(ReflectionWeek::interval(midnight, calendar)->start, midnight) << zone;
            EXPECT_EQ(EntryStoreFixtures::idsOf(ReflectionWeek::entries(entries, newWeek, calendar)),
                      QStringList{"new"})
                << zone << " the deleted entry belongs to no week";
            EXPECT_EQ(EntryStoreFixtures::idsOf(ReflectionWeek::entries(entries, oldWeek, calendar)),
                      QStringList{"old"})
                << zone;
        }
    }

    // Monday 00:30 in Jakarta is Sunday 17:30 in UTC: a week apart.
    const QDateTime mondayInJakarta = local(jakartaCalendar, QDate(2026, 1, 5), QTime(0, 30));
    EXPECT_EQ(ReflectionWeek::id(mondayInJakarta, jakartaCalendar), "2026-W02");
    EXPECT_EQ(ReflectionWeek::id(mondayInJakarta, utcCalendar), "2026-W01");

    // The later entry stands first, so a result sorted by time would come out as a, b and fail.
    const QList<Entry> inOrder{entryAt("b", utc("2026-01-06T09:00:00Z")),
                               entryAt("a", utc("2026-01-05T09:00:00Z"))};
    EXPECT_EQ(
        EntryStoreFixtures::idsOf(ReflectionWeek::entries(inOrder, QStringLiteral("2026-W02"), utcCalendar)),
        (QStringList{"b", "a"}))
        << "kept in the order given";
    // An id of a week that doesn't exist selects nothing and raises no error.
    EXPECT_TRUE(ReflectionWeek::entries(inOrder, QStringLiteral("2025-W53"), utcCalendar).isEmpty());
}

TEST(ReflectionWeekTest, ThePreviousCompleteWeekIsTheOneBeforeTheWeekHoldingNow)
{
    // The week holding now is never complete, not even in its last minute. Sunday 2026-03-29 23:59
    // lies in W13 and gives W12; one minute later, Monday 00:00 starts W14 and gives W13.
    const struct {
        const char* name;
        QDateTime now;
        std::optional<QString> week;
    } cases[] = {
        {"Monday at midnight: the week that just ended", local(berlinCalendar, {2026, 3, 30}, {0, 0}),
         "2026-W13"},
        {"Sunday 23:59: the week before the current one", local(berlinCalendar, {2026, 3, 29}, {23, 59}),
         "2026-W12"},
        {"the first Monday of 2027", local(berlinCalendar, {2027, 1, 4}, {9, 0}), "2026-W53"},
        {"no instant", QDateTime(), std::nullopt},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(ReflectionWeek::previousCompleteWeek(testCase.now, berlinCalendar), testCase.week)
            << testCase.name;
    }

    // The last day Qt can place has a date but no following Monday: with no
    // week around now, no week can be called complete (the current one least).
    const QDateTime lastPlaceable =
        QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::max() - 1, QTimeZone::utc());
    // These two assertions establish the premise: the instant has a date, but no interval can be
    // built around it. Without both, the empty result below could have another cause.
    ASSERT_TRUE(utcCalendar.date(lastPlaceable).isValid());
    ASSERT_FALSE(ReflectionWeek::interval(lastPlaceable, utcCalendar));
    EXPECT_EQ(ReflectionWeek::previousCompleteWeek(lastPlaceable, utcCalendar), std::nullopt);
}

} // namespace jg
