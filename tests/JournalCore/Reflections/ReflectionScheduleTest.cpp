/*
 * Checks the decision whether a reflection should be written automatically, and for which week.
 * One fixed moment in Berlin time and six entries placed around the week's borders feed a table of
 * cases, and each case passes its own mix of entries, existing reflections and switches to
 * ReflectionSchedule::dueWeek. The answer is a week id or nothing, so a failing case prints its
 * name to tell the rows apart.
 */
#include "JournalCore/Reflections/ReflectionSchedule.h"

#include "support/EntryStoreFixtures.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

const CalendarContext berlin{QTimeZone("Europe/Berlin")};

QDateTime inBerlin(QDate date, QTime time)
{
    return QDateTime(date, time, berlin.timeZone).toUTC();
}

Entry entryAt(const QString& id, const QDateTime& createdAt, bool deleted = false)
{
    Entry made = EntryStoreFixtures::sampleEntry(id, createdAt);
    made.deleted = deleted;
    return made;
}

} // namespace

TEST(ReflectionScheduleTest, OnlyThePreviousCompleteWeekWithTwoLiveEntriesAndNoReflectionIsDue)
{
    // Now is Wednesday 14 January 2026; last week, 2026-W02, ran from the 5th to the 11th.
    const QDateTime now = inBerlin({2026, 1, 14}, {12, 0});
    // Midnight in Berlin is 23:00 UTC on Sunday the 4th, so this entry belongs to 2026-W02 just by
    // local time. Borders taken in UTC would leave one entry in the week and break the cases where
    // it is due.
    const Entry lastMonday = entryAt("a", inBerlin({2026, 1, 5}, {0, 0}));
    const Entry lastSunday = entryAt("b", inBerlin({2026, 1, 11}, {23, 59}));
    const Entry lastWeekDeleted = entryAt("c", inBerlin({2026, 1, 8}, {9, 0}), true);
    const Entry thisMonday = entryAt("d", inBerlin({2026, 1, 12}, {0, 0}));
    const Entry thisWednesday = entryAt("e", inBerlin({2026, 1, 14}, {8, 0}));
    const Entry weekBefore = entryAt("f", inBerlin({2026, 1, 4}, {23, 59}));

    // Most refusals differ in one respect from the due case with lastMonday and lastSunday, which
    // shows what caused them. The last row passes one entry twice, so the number two is reached
    // but in the wrong week.
    const struct {
        const char* name;
        QList<Entry> entries;
        QSet<QString> existing;
        bool autoEnabled;
        bool hasAssistant;
        std::optional<QString> due;
    } cases[] = {
        {"one live entry last week", {lastMonday, thisMonday}, {}, true, true, std::nullopt},
        {"two live entries last week", {lastMonday, lastSunday}, {}, true, true, "2026-W02"},
        {"two last week, one of them deleted", {lastMonday, lastWeekDeleted}, {}, true, true, std::nullopt},
        {"the week already has a reflection",
         {lastMonday, lastSunday},
         {"2026-W02"},
         true,
         true,
         std::nullopt},
        {"another week's reflection is no obstacle",
         {lastMonday, lastSunday},
         {"2026-W01"},
         true,
         true,
         "2026-W02"},
        {"automatic writing switched off", {lastMonday, lastSunday}, {}, false, true, std::nullopt},
        {"no assistant", {lastMonday, lastSunday}, {}, true, false, std::nullopt},
        {"entries only in the current week", {thisMonday, thisWednesday}, {}, true, true, std::nullopt},
        {"entries only in the week before last", {weekBefore, weekBefore}, {}, true, true, std::nullopt},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(ReflectionSchedule::dueWeek(now, testCase.entries, testCase.existing, testCase.autoEnabled,
                                              testCase.hasAssistant, berlin),
                  testCase.due)
            << testCase.name;
    }
}

} // namespace jg
