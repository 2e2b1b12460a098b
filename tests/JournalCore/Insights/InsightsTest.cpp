#include "JournalCore/Insights/Insights.h"

#include "support/EntryStoreFixtures.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace jg {

namespace {

const QTimeZone jakarta("Asia/Jakarta"); // UTC+7, no daylight saving
const QTimeZone berlin("Europe/Berlin");

QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

Entry entry(const char* id, const char* createdAt, std::optional<QString> mood = std::nullopt,
            EntrySource source = EntrySource::voice, double duration = 60)
{
    Entry made = EntryStoreFixtures::sampleEntry(QString::fromLatin1(id), utc(createdAt));
    made.mood = std::move(mood);
    made.source = source;
    made.duration = duration;
    return made;
}

// The core's plain key: trimmed and lower-cased, blank as none.
std::optional<QString> plainKey(const std::optional<QString>& mood)
{
    if (!mood || mood->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return mood->trimmed().toLower();
}

QDateTime dayIn(const QTimeZone& zone, int year, int month, int day)
{
    return QDate(year, month, day).startOfDay(zone).toUTC();
}

} // namespace

TEST(InsightsTest, DayMapGroupsLiveEntriesByTheirDayInTheGivenZone)
{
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
    const QList<Entry> entries{
        entry("2024-05-04_090000_zzzzz", "2024-05-04T09:00:00Z", {}, EntrySource::voice, 30.5),
        entry("2024-05-04_090000_aaaaa", "2024-05-04T09:00:00Z", {}, EntrySource::voice, nan),
        entry("2024-05-04_080000_bbbbb", "2024-05-04T08:00:00Z", {}, EntrySource::voice, -5),
        entry("2024-05-04_100000_ccccc", "2024-05-04T10:00:00Z", {}, EntrySource::voice, infinity),
        entry("2024-05-04_110000_ddddd", "2024-05-04T11:00:00Z", {}, EntrySource::voice, 12),
    };
    const Insights::DayAggregate day =
        Insights::dayMap(entries, QTimeZone::utc(), plainKey).value(utc("2024-05-04T00:00:00Z"));
    EXPECT_EQ(day.count, 5);
    EXPECT_EQ(day.duration, 42.5);
    EXPECT_EQ(day.dominantMood, std::nullopt);
    EXPECT_EQ(day.entryIDs,
              (QStringList{"2024-05-04_080000_bbbbb", "2024-05-04_090000_aaaaa", "2024-05-04_090000_zzzzz",
                           "2024-05-04_100000_ccccc", "2024-05-04_110000_ddddd"}));
}

TEST(InsightsTest, TheDominantMoodIsTheMostUsedThenTheLastUsedThenTheFirstInTextOrder)
{
    const struct {
        const char* name;
        QList<Entry> entries;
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
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(Insights::dominantMood(testCase.entries, plainKey), testCase.expected) << testCase.name;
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
    const QDateTime today = utc("2024-05-04T21:00:00Z");
    const QList<Insights::DayMood> series =
        Insights::moodSeries(entries, 3, today, QTimeZone::utc(), plainKey);
    EXPECT_EQ(series, (QList<Insights::DayMood>{
                          {utc("2024-05-02T00:00:00Z"), QStringLiteral("calm"), 1},
                          {utc("2024-05-03T00:00:00Z"), std::nullopt, 0},
                          {utc("2024-05-04T00:00:00Z"), QStringLiteral("sad"), 2},
                      }));
    for (const qint64 days : {0, -1}) {
        EXPECT_TRUE(Insights::moodSeries(entries, days, today, QTimeZone::utc(), plainKey).isEmpty()) << days;
    }
    EXPECT_TRUE(Insights::moodSeries(entries, today, utc("2024-05-01T12:00:00Z"), QTimeZone::utc(), plainKey)
                    .isEmpty())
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
    EXPECT_EQ(series[1].day.secsTo(series[2].day), 23 * 3600) << "the day of the change is 23 hours long";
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
    const auto days = [](const QList<int>& daysAgo, const QList<int>& deletedDaysAgo = {}) {
        QList<Entry> entries;
        int serial = 0;
        for (const int ago : daysAgo + deletedDaysAgo) {
            Entry made = entry("", "2025-03-14T03:00:00Z");
            made.id = QStringLiteral("e%1").arg(++serial);
            made.createdAt = made.createdAt.addDays(-ago);
            made.deleted = deletedDaysAgo.contains(ago) && !daysAgo.contains(ago);
            entries.append(made);
        }
        return entries;
    };
    const struct {
        const char* name;
        QList<Entry> entries;
        Insights::Streak expected;
    } cases[] = {
        {"no entries", {}, {0, 0}},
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
    EXPECT_EQ(Insights::streak(entries, utc("2024-04-01T21:00:00Z"), berlin), (Insights::Streak{3, 3}));
}

} // namespace jg
