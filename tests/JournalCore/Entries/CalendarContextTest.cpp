#include "JournalCore/Entries/CalendarContext.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

const QTimeZone berlin("Europe/Berlin");

QDateTime at(const QTimeZone& zone, QDate date, QTime time = QTime(0, 0))
{
    return QDateTime(date, time, zone).toUTC();
}

} // namespace

TEST(CalendarContextTest, WeekdaysCountFromSundayAndWeeksBeginOnTheFirstWeekday)
{
    const CalendarContext sundayFirst{berlin, Qt::Sunday};
    // Sunday 1 March 2026 to Saturday 7 March.
    for (int number = 1; number <= 7; ++number) {
        EXPECT_EQ(sundayFirst.weekday(at(berlin, QDate(2026, 3, number), QTime(23, 30))), number);
    }
    EXPECT_EQ(sundayFirst.weekday(QDateTime()), std::nullopt);

    const QDateTime wednesday = at(berlin, {2026, 3, 4}, {15, 0});
    const struct {
        Qt::DayOfWeek first;
        int firstWeekday;
        int daysIntoWeek;
        QDate weekStart;
    } cases[] = {
        {Qt::Sunday, 1, 3, {2026, 3, 1}},
        {Qt::Monday, 2, 2, {2026, 3, 2}},
        {Qt::Wednesday, 4, 0, {2026, 3, 4}},
        {Qt::Saturday, 7, 4, {2026, 2, 28}},
    };
    for (const auto& testCase : cases) {
        const CalendarContext calendar{berlin, testCase.first};
        EXPECT_EQ(calendar.firstWeekday(), testCase.firstWeekday) << testCase.first;
        EXPECT_EQ(calendar.daysIntoWeek(wednesday), testCase.daysIntoWeek) << testCase.first;
        EXPECT_EQ(calendar.startOfWeek(wednesday), at(berlin, testCase.weekStart)) << testCase.first;
    }
}

TEST(CalendarContextTest, DaysAndMonthsFollowTheZoneAcrossDaylightSavingAndSkippedMidnights)
{
    const CalendarContext calendar{berlin};
    // Spring forward on 29 March 2026: that month is an hour short.
    const QDateTime inMarch = at(berlin, {2026, 3, 29}, {12, 0});
    EXPECT_EQ(calendar.monthInterval(inMarch),
              (DateInterval{at(berlin, {2026, 3, 1}), at(berlin, {2026, 4, 1})}));
    EXPECT_EQ(calendar.daysInMonth(inMarch), 31);
    EXPECT_EQ(calendar.firstOfMonth(2026, 3), at(berlin, {2026, 3, 1}));
    EXPECT_EQ(calendar.addingDays(at(berlin, {2026, 3, 28}, {9, 0}), 1), at(berlin, {2026, 3, 29}, {9, 0}))
        << "a day later is the same clock time, though only 23 hours passed";

    const struct {
        const char* name;
        QDateTime from;
        qint64 days;
        QDateTime to;
    } additions[] = {
        {"into the next month", at(berlin, {2026, 1, 31}), 1, at(berlin, {2026, 2, 1})},
        {"into the next year", at(berlin, {2026, 12, 31}), 1, at(berlin, {2027, 1, 1})},
        {"back over a leap day", at(berlin, {2028, 3, 1}), -1, at(berlin, {2028, 2, 29})},
    };
    for (const auto& row : additions) {
        EXPECT_EQ(calendar.addingDays(row.from, row.days), row.to) << row.name;
        EXPECT_EQ(calendar.wholeDaysBetween(row.from, row.to), row.days) << row.name;
    }
    EXPECT_EQ(calendar.wholeDaysBetween(at(berlin, {2026, 3, 1}), at(berlin, {2026, 3, 31})), 30);
    EXPECT_EQ(calendar.wholeDaysBetween(at(berlin, {2026, 3, 1}, {12, 0}), at(berlin, {2026, 3, 3}, {11, 0})),
              1)
        << "the second day is not whole until noon";
    EXPECT_EQ(calendar.wholeDaysBetween(at(berlin, {2026, 3, 3}, {11, 0}), at(berlin, {2026, 3, 1}, {12, 0})),
              -1);

    // 23:30 UTC on 28 March is already the 29th in Berlin.
    EXPECT_TRUE(calendar.isSameDay(QDateTime(QDate(2026, 3, 28), QTime(23, 30), QTimeZone::utc()),
                                   at(berlin, {2026, 3, 29}, {20, 0})));
    EXPECT_FALSE(calendar.isSameDay(QDateTime(), QDateTime()));

    // São Paulo skipped from 00:00 to 01:00 on 4 November 2018.
    const CalendarContext saoPaulo{QTimeZone("America/Sao_Paulo")};
    const QDateTime firstInstant = QDateTime(QDate(2018, 11, 4), QTime(3, 0), QTimeZone::utc());
    EXPECT_EQ(saoPaulo.startOfDay(QDateTime(QDate(2018, 11, 4), QTime(20, 0), QTimeZone::utc())),
              firstInstant);
    // A day forward from the 3rd or back from the 5th asks for a midnight the
    // 4th does not have: both land on the 4th's first instant.
    EXPECT_EQ(saoPaulo.addingDays(saoPaulo.startOfDay(QDate(2018, 11, 3)), 1), firstInstant);
    EXPECT_EQ(saoPaulo.addingDays(saoPaulo.startOfDay(QDate(2018, 11, 5)), -1), firstInstant);

    // Many instants at once give the dates that one at a time give: every
    // 37 minutes over both changes of 2026 in Berlin, São Paulo's skipped
    // midnight of 2018 and New York's, with a missing instant among them;
    // and in zones of one offset, which list no transitions.
    for (const CalendarContext& zone :
         {calendar, saoPaulo, CalendarContext{QTimeZone("America/New_York")}, CalendarContext{},
          CalendarContext{QTimeZone::utc()}, CalendarContext{QTimeZone(7 * 3600)},
          CalendarContext{QTimeZone(-(9 * 3600 + 30 * 60))}}) {
        QList<QDateTime> instants{QDateTime()};
        for (const QDate start :
             {QDate(2018, 11, 2), QDate(2026, 3, 27), QDate(2026, 10, 23), QDate(2026, 10, 30)}) {
            for (int step = 0; step < 4 * 24 * 60 / 37; ++step) {
                instants.append(QDateTime(start, QTime(0, 0), QTimeZone::utc()).addSecs(step * 37 * 60));
            }
        }
        QList<QDate> oneByOne;
        for (const QDateTime& instant : instants) {
            oneByOne.append(zone.date(instant));
        }
        EXPECT_EQ(zone.dates(instants), oneByOne) << zone.timeZone.id().toStdString();
    }

    EXPECT_FALSE(calendar.startOfDay(QDateTime()).isValid());
    EXPECT_EQ(calendar.monthInterval(QDateTime()), std::nullopt);
    EXPECT_EQ(calendar.wholeDaysBetween(QDateTime(), inMarch), std::nullopt);
}

} // namespace jg
