/*
 * Holds SidebarEntryTimes to the results of a plain calculation that remembers nothing. A single
 * object answers a long run of dates, so a day or minute kept from an earlier date would show as a
 * difference when it no longer applies. One test walks through offset changes in small steps, the
 * other jumps between distant and invalid dates.
 */
#include "JournalGlimm/Sidebar/SidebarEntryTimes.h"

#include "JournalGlimm/L10n/TimeText.h"
#include "JournalGlimm/Sidebar/SidebarSections.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <ostream>

namespace jg {

// Lets GoogleTest print both values when a comparison fails. It stands in jg itself, not in the
// unnamed namespace, because argument-dependent lookup searches the namespace of the type.
void PrintTo(const SidebarEntryTimes::Times& times, std::ostream* stream)
{
    *stream << times.day.toString(Qt::ISODateWithMs).toStdString() << ", "
            << times.month.toString(Qt::ISODateWithMs).toStdString() << ", \"" << times.clock.toStdString()
            << '"';
}

namespace {

// What each entry's times were before they were worked out once per day and
// minute: the zone's conversions and the formatter, asked every time.
SidebarEntryTimes::Times timesInFull(const QDateTime& date, const QTimeZone& zone)
{
    return {SidebarMonth::dayStart(date, zone), SidebarMonth::monthStart(date, zone),
            TimeText::timeFormatter().format(date, zone)};
}

// An id that the system's zone data does not know gives an invalid zone, which is why the test
// below asserts isValid() before it uses one.
QTimeZone zoneNamed(const char* id)
{
    return QTimeZone(QByteArray(id));
}

TEST(SidebarEntryTimesTest, TimesEqualTheZonesConversionsAcrossMidnightsAndOffsetChanges)
{
    // Three days around each change, walked in order as a listing does, in
    // steps that land on every kind of minute and second.
    const struct {
        const char* what;
        QTimeZone zone;
        // A UTC instant at or near the change. For Berlin in March, 01:00 UTC is 02:00 local time,
        // the moment the clocks jump to 03:00.
        QDateTime around;
    } cases[] = {
        {"UTC, month end", QTimeZone::utc(), QDateTime(QDate(2025, 2, 28), QTime(12, 0), QTimeZone::utc())},
        {"fixed offset -03:30", QTimeZone(-(3 * 3600 + 30 * 60)),
         QDateTime(QDate(2025, 3, 1), QTime(0, 0), QTimeZone::utc())},
        {"Berlin, clocks forward at 02:00", zoneNamed("Europe/Berlin"),
         QDateTime(QDate(2025, 3, 30), QTime(1, 0), QTimeZone::utc())},
        {"Berlin, clocks back at 03:00, month end", zoneNamed("Europe/Berlin"),
         QDateTime(QDate(2025, 10, 26), QTime(1, 0), QTimeZone::utc())},
        {"Berlin, a change after the zone file's last listed one", zoneNamed("Europe/Berlin"),
         QDateTime(QDate(2100, 3, 28), QTime(1, 0), QTimeZone::utc())},
        {"Sao Paulo, no midnight", zoneNamed("America/Sao_Paulo"),
         QDateTime(QDate(2018, 11, 4), QTime(3, 0), QTimeZone::utc())},
        {"Sao Paulo, midnight back to 23:00 the day before", zoneNamed("America/Sao_Paulo"),
         QDateTime(QDate(2019, 2, 17), QTime(2, 0), QTimeZone::utc())},
        {"Beirut, midnight back to 23:00", zoneNamed("Asia/Beirut"),
         QDateTime(QDate(2022, 10, 29), QTime(21, 0), QTimeZone::utc())},
        {"Havana, no midnight", zoneNamed("America/Havana"),
         QDateTime(QDate(2025, 3, 9), QTime(5, 0), QTimeZone::utc())},
        {"Apia, a day left out", zoneNamed("Pacific/Apia"),
         QDateTime(QDate(2011, 12, 30), QTime(10, 0), QTimeZone::utc())},
        {"Lord Howe, half an hour back", zoneNamed("Australia/Lord_Howe"),
         QDateTime(QDate(2025, 4, 5), QTime(15, 0), QTimeZone::utc())},
        {"Kathmandu, +05:45, year end", zoneNamed("Asia/Kathmandu"),
         QDateTime(QDate(2024, 12, 31), QTime(18, 0), QTimeZone::utc())},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.zone.isValid()) << c.what;
        // One object serves the whole walk, so results kept from one date meet the next one.
        const SidebarEntryTimes times(c.zone);
        // 787 seconds per step gives 330 dates over the 72 hours. As 787 and 60 share no factor,
        // the seconds shift from step to step instead of repeating early.
        const qint64 step = (13 * 60 + 7) * 1000;
        for (qint64 offset = -36 * 3600 * 1000; offset <= 36 * 3600 * 1000; offset += step) {
            const QDateTime date = c.around.addMSecs(offset);
            ASSERT_EQ(times.of(date), timesInFull(date, c.zone))
                << c.what << " at " << date.toString(Qt::ISODateWithMs).toStdString();
        }
    }
}

TEST(SidebarEntryTimesTest, DatesOutOfOrderFarOrInvalidGetTheSameTimesAsInFull)
{
    const QTimeZone zone = zoneNamed("America/Sao_Paulo");
    const SidebarEntryTimes times(zone);
    // Noon in Sao Paulo, three hours behind UTC.
    const QDateTime noon(QDate(2025, 6, 15), QTime(15, 0), QTimeZone::utc());
    // The order is the point: a minute later on the same day, a jump back of 400 days, and noon
    // again after it. The years at the far ends follow, then an invalid date with a valid one
    // after it, which must not inherit anything from it. Qt has no year 0, so the last day of year
    // -1 comes right before the first of year 1.
    const QList<QDateTime> dates{
        noon,
        noon.addSecs(60),
        noon.addDays(-400),
        noon,
        QDateTime(QDate(1600, 3, 1), QTime(2, 59, 59, 999), QTimeZone::utc()),
        QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc()),
        QDateTime(QDate(-1, 12, 31), QTime(23, 59), QTimeZone::utc()),
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), QTimeZone::utc()),
        QDateTime(QDate(12000, 1, 1), QTime(0, 0), QTimeZone::utc()),
        QDateTime(),
        noon.addSecs(-60),
    };
    for (const QDateTime& date : dates) {
        EXPECT_EQ(times.of(date), timesInFull(date, zone)) << date.toString(Qt::ISODateWithMs).toStdString();
    }
    // A default-constructed zone is invalid; the result must still equal the plain calculation's.
    const SidebarEntryTimes withoutZone{QTimeZone()};
    EXPECT_EQ(withoutZone.of(noon), timesInFull(noon, QTimeZone()));
}

} // namespace
} // namespace jg
