/*
 * Checks that a day gets the same dominant mood from the day map and from the mood series, however
 * its moods are spelled. Each row of a table lists moods and the expected result; one entry is
 * made per mood, all on one UTC day, and both results are compared with that same value.
 */
#include "JournalGlimm/Insights/AppInsights.h"

#include "support/EnglishInterface.h"
#include "support/EntryStoreFixtures.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

class AppInsightsTest : public test::EnglishInterfaceTest {};

Entry entry(const QString& id, const QDateTime& createdAt, const std::optional<QString>& mood)
{
    Entry made = EntryStoreFixtures::sampleEntry(id, createdAt);
    made.mood = mood;
    return made;
}

} // namespace

TEST_F(AppInsightsTest, MoodsCountAsOneWhateverTheirLanguageCaseOrBlanks)
{
    const QDateTime morning(QDate(2024, 5, 4), QTime(8, 0), QTimeZone::utc());
    const struct {
        const char* name;
        QList<std::optional<QString>> moods;
        std::optional<QString> dominant;
    } cases[] = {
        // Two spellings of happy outnumber the later sad.
        {"English, Indonesian and capitals",
         {QStringLiteral(" Happy\n"), QStringLiteral("senang"), QStringLiteral("sad")},
         QStringLiteral("happy")},
        {"blank moods are no mood", {QStringLiteral("  "), QStringLiteral("\n"), std::nullopt}, std::nullopt},
        {"a word outside the vocabulary keeps its lower-case form",
         {QStringLiteral(" Rainy "), QStringLiteral("rainy"), QStringLiteral("calm")},
         QStringLiteral("rainy")},
    };
    for (const auto& testCase : cases) {
        QList<Entry> entries;
        for (qsizetype i = 0; i < testCase.moods.size(); ++i) {
            // The index is both the last digit of the id's time and the seconds past 08:00, so ids
            // stay distinct and a later mood in the list belongs to a newer entry.
            entries.append(entry(QStringLiteral("2024-05-04_08000%1_abcde").arg(i), morning.addSecs(i),
                                 testCase.moods[i]));
        }
        const auto days = AppInsights::dayMap(entries, CalendarContext{});
        ASSERT_EQ(days.size(), 1) << testCase.name;
        EXPECT_EQ(days.begin()->dominantMood, testCase.dominant) << testCase.name;

        // A series of two days ending at this moment, so the entries' day is its last item.
        const QList<Insights::DayMood> series =
            AppInsights::moodSeries(entries, 2, morning, CalendarContext{});
        ASSERT_EQ(series.size(), 2) << testCase.name;
        EXPECT_EQ(series.last().mood, testCase.dominant) << testCase.name;
    }
}

} // namespace jg
