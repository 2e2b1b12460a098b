/*
 * Checks the figures that `Insights` derives from a list of entries: day records, dominant moods,
 * mood series, streaks, entries of the same date in earlier years, top tags and month grids. Entry
 * times are given in UTC, while the day an entry belongs to depends on the `CalendarContext`
 * passed in. A day is identified by its first instant in that zone, so records, series and grid
 * cells can be matched by comparing date-times. Many cases therefore lie close to midnight or on a
 * day when the clocks change.
 */
#include "JournalCore/Insights/Insights.h"

#include "support/EntryStoreFixtures.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace jg {

namespace {

const CalendarContext jakarta{QTimeZone("Asia/Jakarta")}; // UTC+7, no daylight saving
const CalendarContext berlin{QTimeZone("Europe/Berlin")};
const CalendarContext utcCalendar;

// The texts used here end in Z, so the results do not depend on the time zone of the machine
// running the tests.
QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

// By default an entry is a voice entry of 60 seconds without a mood, so a test names only what
// matters to it. The id is independent of the time, and some tests use plain letters to show that
// order comes from `createdAt`.
Entry entry(const char* id, const char* createdAt, std::optional<QString> mood = std::nullopt,
            EntrySource source = EntrySource::voice, double duration = 60)
{
    Entry made = EntryStoreFixtures::sampleEntry(QString::fromLatin1(id), utc(createdAt));
    made.mood = std::move(mood);
    made.source = source;
    made.duration = duration;
    return made;
}

// The rule that turns a mood into a key is handed to the functions as an argument. These tests
// pass the default one.
const Insights::MoodKey plainKey = Insights::defaultMoodKey;

// Builds the expected identity of a day: its first instant in the zone, expressed in UTC. For 4
// May 2024 in Jakarta that is 17:00 UTC on 3 May.
QDateTime dayIn(const CalendarContext& calendar, int year, int month, int day)
{
    return QDate(year, month, day).startOfDay(calendar.timeZone).toUTC();
}

} // namespace

TEST(InsightsTest, DayMapGroupsLiveEntriesByTheirDayInTheGivenZone)
{
    // 20:00 UTC is 03:00 on the 5th in Jakarta, so if deleted entries counted, this one would
    // raise that day's count to 3 and its duration to 120.
    Entry deleted = entry("2024-05-04_200000_gone1", "2024-05-04T20:00:00Z", QStringLiteral("sad"));
    deleted.deleted = true;
    const QList<Entry> entries{
        // 23:30 in Jakarta on the 4th, though the 4th at 16:30 in UTC.
        entry("2024-05-04_163000_late1", "2024-05-04T16:30:00Z", QStringLiteral("calm")),
        // 00:30 in Jakarta on the 5th, though still the 4th in UTC.
        entry("2024-05-04_173000_early", "2024-05-04T17:30:00Z", QStringLiteral("happy")),
        entry("2024-05-05_020000_typed", "2024-05-05T02:00:00Z", QStringLiteral(" Happy "),
              EntrySource::text),
        deleted,
    };
    const QHash<QDateTime, Insights::DayAggregate> days = Insights::dayMap(entries, jakarta, plainKey);

    ASSERT_EQ(days.size(), 2);
    const QDateTime fourth = dayIn(jakarta, 2024, 5, 4);
    const QDateTime fifth = dayIn(jakarta, 2024, 5, 5);
    EXPECT_EQ(days.value(fourth),
              (Insights::DayAggregate{
                  fourth, 1, 60, QStringLiteral("calm"), {QStringLiteral("2024-05-04_163000_late1")}}));
    // `days` is const, so this lookup cannot insert a record. It returns a value, which the
    // reference keeps alive until the end of the test.
    const Insights::DayAggregate& second = days[fifth];
    EXPECT_EQ(second.day, fifth);
    EXPECT_EQ(second.count, 2) << "the deleted entry of that evening does not count";
    EXPECT_EQ(second.duration, 60) << "typed entries add no time";
    EXPECT_EQ(second.dominantMood, QStringLiteral("happy"));
    EXPECT_EQ(second.entryIDs, (QStringList{"2024-05-04_173000_early", "2024-05-05_020000_typed"}));
    EXPECT_EQ(second.firstEntryID(), "2024-05-04_173000_early");
}

TEST(InsightsTest, ADaysDurationIgnoresDamagedValuesAndItsEntriesRunInTimeThenIdOrder)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Only 30.5 and 12 are usable, which gives 42.5. One NaN or infinity in the sum would spoil
    // the whole day, and the negative length would shorten it. The entries with such values still
    // count and keep their place in the day.
    const QList<Entry> entries{
        entry("2024-05-04_090000_zzzzz", "2024-05-04T09:00:00Z", {}, EntrySource::voice, 30.5),
        entry("2024-05-04_090000_aaaaa", "2024-05-04T09:00:00Z", {}, EntrySource::voice, nan),
        entry("2024-05-04_080000_bbbbb", "2024-05-04T08:00:00Z", {}, EntrySource::voice, -5),
        entry("2024-05-04_100000_ccccc", "2024-05-04T10:00:00Z", {}, EntrySource::voice, infinity),
        entry("2024-05-04_110000_ddddd", "2024-05-04T11:00:00Z", {}, EntrySource::voice, 12),
        entry("2024-05-04_120000_typed", "2024-05-04T12:00:00Z", {}, EntrySource::text, 60),
    };
    const Insights::DayAggregate day =
        Insights::dayMap(entries, utcCalendar, plainKey).value(utc("2024-05-04T00:00:00Z"));
    EXPECT_EQ(day.count, 6);
    EXPECT_EQ(day.duration, 42.5) << "a typed entry's recorded length adds nothing";
    EXPECT_EQ(day.dominantMood, std::nullopt);
    // The two entries at 09:00 are ordered by id, so `aaaaa` comes before `zzzzz` although the
    // list has them the other way round.
    EXPECT_EQ(day.entryIDs,
              (QStringList{"2024-05-04_080000_bbbbb", "2024-05-04_090000_aaaaa", "2024-05-04_090000_zzzzz",
                           "2024-05-04_100000_ccccc", "2024-05-04_110000_ddddd", "2024-05-04_120000_typed"}));
}

TEST(InsightsTest, TheDominantMoodIsTheMostUsedThenTheLastUsedThenTheFirstInTextOrder)
{
    // The rules apply in turn. In the second case calm and sad are used twice each; sad was last
    // used at 11:00 and calm at 10:00, so sad wins even though a calm entry heads the list. Text
    // order decides only when the last uses fall on the same instant, as with tired and angry at
    // 08:00.
    const struct {
        const char* name;
        QList<Entry> entries;
        // This is the key and not the spelling of an entry: `Sad` is expected as `sad`, and the
        // two ways of writing the accented word give the composed form.
        std::optional<QString> expected;
    } cases[] = {
        {"most used wins over last used",
         {entry("a", "2024-05-04T08:00:00Z", QStringLiteral("sad")),
          entry("b", "2024-05-04T09:00:00Z", QStringLiteral("Sad")),
          entry("c", "2024-05-04T10:00:00Z", QStringLiteral("calm"))},
         QStringLiteral("sad")},
        {"a tie goes to the key used last, whatever the list order",
         {entry("c", "2024-05-04T10:00:00Z", QStringLiteral("calm")),
          entry("a", "2024-05-04T08:00:00Z", QStringLiteral("sad")),
          entry("b", "2024-05-04T09:00:00Z", QStringLiteral("calm")),
          entry("d", "2024-05-04T11:00:00Z", QStringLiteral("sad"))},
         QStringLiteral("sad")},
        {"a tie at the same instant goes to the first in text order",
         {entry("a", "2024-05-04T08:00:00Z", QStringLiteral("tired")),
          entry("b", "2024-05-04T08:00:00Z", QStringLiteral("angry"))},
         QStringLiteral("angry")},
        {"canonically equal spellings are one key",
         {entry("a", "2024-05-04T08:00:00Z", QStringLiteral("cafe\u0301")),
          entry("b", "2024-05-04T09:00:00Z", QStringLiteral("caf\u00E9")),
          entry("c", "2024-05-04T10:00:00Z", QStringLiteral("calm"))},
         QStringLiteral("caf\u00E9")},
        {"blank moods have no key", {entry("a", "2024-05-04T08:00:00Z", QStringLiteral("  "))}, std::nullopt},
        {"spaces and capitals make no second key",
         {entry("a", "2024-05-04T08:00:00Z", QStringLiteral(" Happy ")),
          entry("b", "2024-05-04T09:00:00Z", QStringLiteral("happy")),
          entry("c", "2024-05-04T10:00:00Z", QStringLiteral("calm"))},
         QStringLiteral("happy")},
        {"two each, last used at the same instant: text order",
         {entry("d", "2024-05-04T11:00:00Z", QStringLiteral("tired")),
          entry("a", "2024-05-04T08:00:00Z", QStringLiteral("calm")),
          entry("b", "2024-05-04T09:00:00Z", QStringLiteral("tired")),
          entry("c", "2024-05-04T11:00:00Z", QStringLiteral("calm"))},
         QStringLiteral("calm")},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(Insights::dominantMood(testCase.entries, plainKey), testCase.expected) << testCase.name;
    }
}

TEST(InsightsTest, TheDefaultMoodKeyTrimsUnicodeSpaceAndLowerCasesWithoutALocale)
{
    // A mood made only of space characters has no key, just like an entry without a mood. The
    // trimming must cover the no-break space and the em space, not only ASCII blanks, while a
    // space between words stays.
    const struct {
        std::optional<QString> mood;
        std::optional<QString> key;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral(" \n\u00A0\u2003"), std::nullopt},
        {QStringLiteral("\u2003 Happy\n"), QStringLiteral("happy")},
        {QStringLiteral("\u00C9T\u00C9 CALM"), QStringLiteral("\u00E9t\u00E9 calm")},
        // The default mapping, not the Turkish one: a dotted capital I keeps its dot.
        {QStringLiteral("\u0130"), QStringLiteral("i\u0307")},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(Insights::defaultMoodKey(testCase.mood), testCase.key)
            << testCase.mood.value_or("(none)").toStdString();
    }
}

TEST(InsightsTest, AMoodSeriesHasOneDayPerCalendarDayEndingToday)
{
    const QList<Entry> entries{
        entry("2024-05-02_090000_aaaaa", "2024-05-02T09:00:00Z", QStringLiteral("calm")),
        entry("2024-05-04_090000_bbbbb", "2024-05-04T09:00:00Z", QStringLiteral("sad")),
        entry("2024-05-04_100000_ccccc", "2024-05-04T10:00:00Z"),
        entry("2024-04-30_090000_ddddd", "2024-04-30T09:00:00Z",
              QStringLiteral("angry")), // before the series
    };
    // Three days ending on 4 May begin on 2 May, so the entry of 30 April falls outside.
    const QDateTime today = utc("2024-05-04T21:00:00Z");
    const QList<Insights::DayMood> series = Insights::moodSeries(entries, 3, today, utcCalendar, plainKey);
    // The day without entries still has its place, with a count of 0. On 4 May the count is 2
    // although only one of the two entries has a mood.
    EXPECT_EQ(series, (QList<Insights::DayMood>{
                          {utc("2024-05-02T00:00:00Z"), QStringLiteral("calm"), 1},
                          {utc("2024-05-03T00:00:00Z"), std::nullopt, 0},
                          {utc("2024-05-04T00:00:00Z"), QStringLiteral("sad"), 2},
                      }));
    for (const qint64 days : {0, -1}) {
        EXPECT_TRUE(Insights::moodSeries(entries, days, today, utcCalendar, plainKey).isEmpty()) << days;
    }
    // Here the range is given by two instants instead of a number of days. The last day, 1 May,
    // lies before the first, 4 May, so there is nothing to list.
    EXPECT_TRUE(
        Insights::moodSeries(entries, today, utc("2024-05-01T12:00:00Z"), utcCalendar, plainKey).isEmpty())
        << "a series that would end before it begins";
}

TEST(InsightsTest, SeriesDaysAcrossADaylightSavingChangeFindTheirDayRecords)
{
    // Berlin's clocks went forward on 31 March 2024: a day of 23 hours.
    const QList<Entry> entries{
        entry("2024-03-30_120000_aaaaa", "2024-03-30T12:00:00Z", QStringLiteral("calm")),
        entry("2024-03-31_120000_bbbbb", "2024-03-31T12:00:00Z", QStringLiteral("happy")),
        entry("2024-04-01_120000_ccccc", "2024-04-01T12:00:00Z", QStringLiteral("sad")),
    };
    const QList<Insights::DayMood> series =
        Insights::moodSeries(entries, 3, utc("2024-04-01T20:00:00Z"), berlin, plainKey);
    ASSERT_EQ(series.size(), 3);
    EXPECT_EQ(series[0].day, dayIn(berlin, 2024, 3, 30));
    EXPECT_EQ(series[1].day, dayIn(berlin, 2024, 3, 31));
    EXPECT_EQ(series[2].day, dayIn(berlin, 2024, 4, 1));
    // In UTC these days begin at 23:00 on 30 March and at 22:00 on 31 March.
    EXPECT_EQ(series[1].day.secsTo(series[2].day), 23 * 3600) << "the day of the change is 23 hours long";
    // A series that stepped by 24 hours would reach 01:00 on 1 April instead of midnight. It would
    // then miss that day's record and show a count of 0.
    for (const Insights::DayMood& day : series) {
        EXPECT_EQ(day.count, 1) << day.day.toString(Qt::ISODate).toStdString();
    }
    EXPECT_EQ(series[1].mood, QStringLiteral("happy"));
}

TEST(InsightsTest, TheCurrentStreakRunsBackFromTodayOrYesterdayAndTheBestIsTheLongestRun)
{
    // Noon in Jakarta on Friday 14 March 2025; each entry is written at 10:00
    // there on the day `daysAgo` before it (negative: after it).
    const QDateTime today = utc("2025-03-14T05:00:00Z");
    // Builds one entry for each number in the two lists. A number may be repeated to put two
    // entries on one day, and those of the second list are marked deleted.
    const auto days = [](const QList<int>& daysAgo, const QList<int>& deletedDaysAgo = {}) {
        QList<Entry> entries;
        int serial = 0;
        for (const int ago : daysAgo + deletedDaysAgo) {
            Entry made = entry("", "2025-03-14T03:00:00Z");
            // Each entry gets its own serial id, so two entries on the same day remain two
            // different entries.
            made.id = QStringLiteral("e%1").arg(++serial);
            made.createdAt = made.createdAt.addDays(-ago);
            // A day named in both lists stays live, because the first list takes precedence.
            made.deleted = deletedDaysAgo.contains(ago) && !daysAgo.contains(ago);
            entries.append(made);
        }
        return entries;
    };
    // The expected pair is the current run, then the best one. With entries 2, 5, 6, 7 and 8 days
    // ago, neither today nor yesterday has one, so the current run is 0, while days 5 to 8 make a
    // best run of 4. With today and the three days after it, the current run is 1 and the best is
    // 4.
    const struct {
        const char* name;
        QList<Entry> entries;
        Insights::Streak expected;
    } cases[] = {
        {"no entries", {}, {0, 0}},
        {"today and the two days before", days({0, 1, 2}), {3, 3}},
        {"a last entry two days ago keeps the best run", days({2, 5, 6, 7, 8}), {0, 4}},
        {"today and yesterday, two entries today", days({0, 0, 1}), {2, 2}},
        {"today has none yet: the run ending yesterday holds", days({1, 2}), {2, 2}},
        {"a gap before today", days({0, 2, 3, 4}), {1, 3}},
        {"neither today nor yesterday", days({2, 3}), {0, 2}},
        {"deleted entries count nowhere", days({0}, {1, 2}), {1, 1}},
        {"days after today count only in the best run", days({-1, -2, -3, 0}), {1, 4}},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(Insights::streak(testCase.entries, today, jakarta), testCase.expected) << testCase.name;
    }
}

TEST(InsightsTest, AStreakCountsCalendarDaysAcrossADaylightSavingChange)
{
    // 31 March 2024 had 23 hours in Berlin; late on 1 April the run is three days.
    const QList<Entry> entries{
        entry("2024-03-30_230000_aaaaa", "2024-03-30T22:30:00Z"), // 23:30 on the 30th
        entry("2024-03-31_000000_bbbbb", "2024-03-30T23:30:00Z"), // 00:30 on the 31st
        entry("2024-04-01_120000_ccccc", "2024-04-01T12:00:00Z"),
    };
    // 21:00 UTC is 23:00 in Berlin, still 1 April. Between the starts of 30 March and 1 April lie
    // only 47 hours, so a distance found by dividing by whole 24-hour days would come out as one
    // day instead of two.
    EXPECT_EQ(Insights::streak(entries, utc("2024-04-01T21:00:00Z"), berlin), (Insights::Streak{3, 3}));
}

TEST(InsightsTest, OnThisDayListsEarlierYearsNewestYearFirstAndEachYearInDayOrder)
{
    // 09:00 on 14 March in Jakarta, so it would stand between 2024 and 2022 in the result if
    // deleted entries were listed.
    Entry deleted = entry("2023-03-14_090000_ddddd", "2023-03-14T02:00:00Z");
    deleted.deleted = true;
    // The list is deliberately out of order. The two entries at 13:00 UTC have `late2` first, and
    // the result must turn them round by id. The one of 2025 is at 06:00 on 14 March in Jakarta,
    // so it matches the date and is left out only because of its year.
    const QList<Entry> entries{
        entry("2022-03-14_200000_late2", "2022-03-14T13:00:00Z"),
        entry("2022-03-14_070000_early", "2022-03-14T00:00:00Z"),
        entry("2022-03-14_200000_late1", "2022-03-14T13:00:00Z"), // same time: by id
        entry("2024-03-14_080000_newer", "2024-03-14T01:00:00Z"),
        entry("2025-03-14_060000_today", "2025-03-13T23:00:00Z"), // this year: never
        entry("2024-03-15_010000_jkrta", "2024-03-14T18:00:00Z"), // the 15th in Jakarta
        entry("2024-03-13_230000_close", "2024-03-13T16:30:00Z"), // the 13th in Jakarta
        deleted,
    };
    QStringList ids;
    for (const Entry& found : Insights::onThisDay(entries, utc("2025-03-14T05:00:00Z"), jakarta)) {
        ids.append(found.id);
    }
    EXPECT_EQ(ids, (QStringList{"2024-03-14_080000_newer", "2022-03-14_070000_early",
                                "2022-03-14_200000_late1", "2022-03-14_200000_late2"}));
    // Without a valid today there is no date to look back from, so the result is empty.
    EXPECT_TRUE(Insights::onThisDay(entries, QDateTime(), jakarta).isEmpty());
}

TEST(InsightsTest, OnThisDayBringsLeapDaysRoundOnThe28thOfFebruaryOfOtherYears)
{
    const QList<Entry> entries{
        entry("2020-02-29_100000_leapd", "2020-02-29T03:00:00Z"),
        entry("2021-02-28_100000_twent", "2021-02-28T03:00:00Z"),
        entry("2024-02-29_100000_leap2", "2024-02-29T03:00:00Z"),
        entry("2025-02-28_100000_recnt", "2025-02-28T03:00:00Z"),
    };
    // In a year without a 29 February, the 28th brings back both the 28th and the 29th of earlier
    // years: 28 February 2023 lists 2021 and 2020. Entries of later years are left out, so 2024
    // and 2025 first appear in the case for 2027. In the leap year 2028 the two dates are separate
    // again.
    const struct {
        const char* today;
        QStringList ids;
    } cases[] = {
        {"2023-02-28T05:00:00Z", {"2021-02-28_100000_twent", "2020-02-29_100000_leapd"}},
        // A leap year has its own 29th: the 28th lists only the 28th.
        {"2024-02-28T05:00:00Z", {"2021-02-28_100000_twent"}},
        {"2024-02-29T05:00:00Z", {"2020-02-29_100000_leapd"}},
        {"2027-02-28T05:00:00Z",
         {"2025-02-28_100000_recnt", "2024-02-29_100000_leap2", "2021-02-28_100000_twent",
          "2020-02-29_100000_leapd"}},
        {"2028-02-28T05:00:00Z", {"2025-02-28_100000_recnt", "2021-02-28_100000_twent"}},
        {"2028-02-29T05:00:00Z", {"2024-02-29_100000_leap2", "2020-02-29_100000_leapd"}},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(EntryStoreFixtures::idsOf(Insights::onThisDay(entries, utc(testCase.today), jakarta)),
                  testCase.ids)
            << testCase.today;
    }
}

TEST(InsightsTest, TopTagsCountEachEntryOnceByExactTextMostUsedFirstThenInTextOrder)
{
    const QDateTime since = utc("2024-05-01T00:00:00Z");
    // Gives an entry its tags and optionally marks it deleted, so each line below shows only what
    // decides whether its tags count.
    const auto tagged = [](const char* id, const char* createdAt, const QStringList& tags,
                           bool deleted = false) {
        Entry made = entry(id, createdAt);
        made.tags = tags;
        made.deleted = deleted;
        return made;
    };
    // `work` is repeated in the first entry but counts once there, and once more in `c`, which
    // makes 2. The accented word is written in two ways in `b` and `c` and counts as one tag with
    // 2. `Work` remains a tag of its own. `zebra` gets only the 1 from `c`, because `e` is too
    // early and `f` is deleted. The empty tag is not counted.
    const QList<Entry> entries{
        tagged("a", "2024-05-01T00:00:00Z", {"work", "work", ""}), // exactly at `since`
        tagged("b", "2024-05-02T00:00:00Z", {"Work", "cafe\u0301"}),
        tagged("c", "2024-05-03T00:00:00Z", {"work", "caf\u00E9", "zebra"}),
        tagged("d", "2024-05-03T00:00:00Z", {"\U0001F600", "\uE000"}),
        tagged("e", "2024-04-30T23:59:59Z", {"zebra", "zebra2"}), // before `since`
        tagged("f", "2024-05-04T00:00:00Z", {"zebra"}, true),
    };
    // Equal counts are ordered by text, so capitals come first: `Work` stands before `zebra`. The
    // limit cuts the sorted list, and a limit of zero or less gives an empty one.
    const struct {
        const char* name;
        qint64 limit;
        QList<Insights::TagCount> expected;
    } cases[] = {
        {"all",
         10,
         {{"caf\u00E9", 2},
          {"work", 2},
          {"Work", 1},
          {"zebra", 1},
          // By scalar value: U+E000 before U+1F600, though UTF-16 puts the emoji first.
          {"\uE000", 1},
          {"\U0001F600", 1}}},
        {"the first three", 3, {{"caf\u00E9", 2}, {"work", 2}, {"Work", 1}}},
        {"a limit of 0", 0, {}},
        {"a negative limit", -1, {}},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(Insights::topTags(entries, since, testCase.limit), testCase.expected) << testCase.name;
    }
}

TEST(InsightsTest, TopTagsSinceAnInstantInAZoneCountEntriesFromThatInstantOnAndNoneWithADamagedDate)
{
    // The bound is the start of a day in Jakarta, the entries' times are UTC.
    const QDateTime since = QDate(2024, 5, 1).startOfDay(jakarta.timeZone);
    // The time is replaced after the entry is made, because `entry` takes its time as text, while
    // these cases need times worked out from the bound and one invalid date.
    const auto tagged = [](const char* id, QDateTime createdAt, const char* tag) {
        Entry made = entry(id, "2024-05-01T00:00:00Z");
        made.createdAt = std::move(createdAt);
        made.tags = {QString::fromUtf8(tag)};
        return made;
    };
    // The start of 1 May in Jakarta is 17:00 UTC on 30 April. The first entry lies exactly on it
    // and the second one millisecond before, which tells an inclusive bound from an exclusive one.
    const QList<Entry> entries{
        tagged("at", since.toUTC(), "at the bound"),
        tagged("before", since.toUTC().addMSecs(-1), "a moment before"),
        tagged("damaged", QDateTime(), "a damaged date"),
    };
    const struct {
        const char* name;
        QDateTime since;
        QStringList counted;
    } cases[] = {
        {"a valid bound", since, {"at the bound"}},
        // As date-times order: nothing comes before an invalid one.
        {"an invalid bound", QDateTime(), {"a damaged date", "a moment before", "at the bound"}},
    };
    // Each tag occurs once, so the tags come out in text order and not in the order of the
    // entries.
    for (const auto& testCase : cases) {
        QStringList counted;
        for (const Insights::TagCount& count : Insights::topTags(entries, testCase.since, 10)) {
            counted.append(count.tag);
        }
        EXPECT_EQ(counted, testCase.counted) << testCase.name;
    }
    // Both ends are included: from 1 May to one day later makes two days. The entry just before
    // the bound belongs to 30 April, and the one with the invalid date must not slip into the
    // first day.
    const QList<Insights::DayMood> series =
        Insights::moodSeries(entries, since, since.addDays(1), jakarta, plainKey);
    ASSERT_EQ(series.size(), 2);
    EXPECT_EQ(series[0].count, 1) << "the entry at the bound, not the one a moment before";
}

TEST(InsightsTest, MonthGridsBeginOnTheFirstWeekdayAndCoverTheWholeMonth)
{
    // Both contexts use the same zone, so they differ only in the weekday on which a row begins.
    const CalendarContext sundayFirst{berlin.timeZone, Qt::Sunday};
    const CalendarContext mondayFirst{berlin.timeZone, Qt::Monday};
    // The number of rows follows from the days before the 1st plus the length of the month. March
    // 2026 begins on a Sunday, so with Monday first there are 6 leading days, and 6 + 31 = 37
    // cells need 6 rows. February 2026 begins on a Sunday and has 28 days, which fills exactly 4
    // rows when Sunday comes first.
    const struct {
        const char* name;
        CalendarContext calendar;
        QDate inMonth;
        qsizetype rows;
        QDate gridStart;
    } cases[] = {
        {"February 2026, Sunday first: exactly four rows", sundayFirst, {2026, 2, 14}, 4, {2026, 2, 1}},
        {"March 2026, Monday first: six leading days", mondayFirst, {2026, 3, 31}, 6, {2026, 2, 23}},
        {"August 2026, Sunday first", sundayFirst, {2026, 8, 1}, 6, {2026, 7, 26}},
        {"October 2026, Monday first, across the autumn change",
         mondayFirst,
         {2026, 10, 25},
         5,
         {2026, 9, 28}},
    };
    for (const auto& testCase : cases) {
        // The instant passed in is an hour after midnight on some day of the month, so the grid
        // has to be worked out from the month it falls in.
        const QList<QList<QDateTime>> grid =
            Insights::weeks(testCase.inMonth.startOfDay(berlin.timeZone).addSecs(3600), testCase.calendar);
        ASSERT_EQ(grid.size(), testCase.rows) << testCase.name;
        // One date runs on through all rows, so a repeated or skipped day shows up at the first
        // wrong cell. Counting in dates keeps the expectation right across the clock change of 25
        // October.
        QDate expected = testCase.gridStart;
        for (const QList<QDateTime>& row : grid) {
            ASSERT_EQ(row.size(), 7) << testCase.name;
            for (const QDateTime& cell : row) {
                EXPECT_EQ(cell, expected.startOfDay(berlin.timeZone).toUTC())
                    << testCase.name << " " << expected.toString(Qt::ISODate).toStdString();
                expected = expected.addDays(1);
            }
        }
        const QDate first(testCase.inMonth.year(), testCase.inMonth.month(), 1);
        EXPECT_LE(testCase.gridStart, first) << testCase.name;
        // After the loop `expected` is one day past the last cell, so the day before it must reach
        // the end of the month.
        EXPECT_GE(expected.addDays(-1), first.addMonths(1).addDays(-1)) << testCase.name;
    }
    EXPECT_TRUE(Insights::weeks(QDateTime(), sundayFirst).isEmpty());
}

TEST(InsightsTest, ThirtyDaysOfMoodsEndTodayAcrossADaylightSavingChange)
{
    // Berlin's clocks went forward on 31 March 2024, inside the thirty days.
    const QList<Entry> entries{
        entry("2024-03-31_120000_aaaaa", "2024-03-31T12:00:00Z", QStringLiteral("calm"))};
    const QDateTime today = utc("2024-04-10T21:30:00Z"); // 23:30 in Berlin
    const QList<Insights::DayMood> series = Insights::moodSeries(entries, 30, today, berlin, plainKey);
    ASSERT_EQ(series.size(), 30);
    // From 12 to 31 March are 20 days, and with 10 in April that makes the thirty.
    QDate expected(2024, 3, 12);
    for (const Insights::DayMood& day : series) {
        EXPECT_EQ(day.day, dayIn(berlin, expected.year(), expected.month(), expected.day()));
        EXPECT_EQ(day.count, expected == QDate(2024, 3, 31) ? 1 : 0)
            << expected.toString(Qt::ISODate).toStdString();
        expected = expected.addDays(1);
    }
    EXPECT_EQ(series.last().day, dayIn(berlin, 2024, 4, 10));
    // The end lies an hour before the beginning, but both fall on 10 April in Berlin. Since the
    // range is one of days and not of instants, that gives one day and not an empty series.
    EXPECT_EQ(Insights::moodSeries(entries, today, today.addSecs(-3600), berlin, plainKey).size(), 1)
        << "since and through on the same day";
}

TEST(InsightsTest, ADayWhoseMidnightIsSkippedIsOneDayKeyedByItsFirstInstant)
{
    // São Paulo's clocks jumped from 00:00 to 01:00 on 4 November 2018.
    const CalendarContext saoPaulo{QTimeZone("America/Sao_Paulo"), Qt::Sunday};
    const QDateTime fourth = utc("2018-11-04T03:00:00Z"); // 01:00, the day's first instant
    // Makes sure that the time zone data in use knows this change, because everything below relies
    // on it. The day's start is found from an instant in the afternoon.
    ASSERT_EQ(saoPaulo.startOfDay(utc("2018-11-04T15:00:00Z")), fourth);
    // The first entry is still on UTC-3, which makes it 23:00 on the 3rd. The others are on UTC-2:
    // 01:15 and 22:00 on the 4th, and 09:00 on the 5th.
    const QList<Entry> entries{
        entry("2018-11-03_230000_aaaaa", "2018-11-04T02:00:00Z"), // 23:00 on the 3rd
        entry("2018-11-04_011500_bbbbb", "2018-11-04T03:15:00Z"),
        entry("2018-11-04_220000_ccccc", "2018-11-05T00:00:00Z"),
        entry("2018-11-05_090000_ddddd", "2018-11-05T11:00:00Z"),
    };

    const QHash<QDateTime, Insights::DayAggregate> days = Insights::dayMap(entries, saoPaulo, plainKey);
    ASSERT_EQ(days.size(), 3);
    EXPECT_EQ(days.value(fourth).entryIDs,
              (QStringList{"2018-11-04_011500_bbbbb", "2018-11-04_220000_ccccc"}));

    EXPECT_EQ(Insights::streak(entries, utc("2018-11-05T20:00:00Z"), saoPaulo), (Insights::Streak{3, 3}));

    // 1 November 2018 was a Thursday, so with Sunday first the grid begins on 28 October. 4
    // leading days and 30 of the month make 34 cells, hence 5 rows.
    const QList<QList<QDateTime>> grid = Insights::weeks(fourth, saoPaulo);
    ASSERT_EQ(grid.size(), 5);
    EXPECT_EQ(grid[1][0], fourth) << "Sunday the 4th begins the second row";
    // A grid cell must be the same instant as the key in the day map, or a calendar view could not
    // find the entries of this day.
    EXPECT_TRUE(days.contains(grid[1][0]));
    // Saturday the 3rd begins at a real midnight, 00:00 on UTC-3. That is exactly 24 hours before
    // the 4th begins; the lost hour belongs to the 4th.
    EXPECT_EQ(grid[0][6], utc("2018-11-03T03:00:00Z"));
}

} // namespace jg
