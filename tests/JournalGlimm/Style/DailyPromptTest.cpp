/*
 * Checks which prompt a date gets and that each prompt has an Indonesian text. The index depends
 * on the day of the year in a given time zone, so most cases need only plain calls. The interface
 * language is set at launch, so the Indonesian case starts a child process that reports its
 * prompts back to the parent for comparison.
 */
#include "JournalGlimm/Style/DailyPrompt.h"

#include "support/ChildTestRun.h"
#include "support/EnglishInterface.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

QDateTime noon(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0), QTimeZone::utc());
}

// This must match the suite and test name of the child below, or the parent would start nothing.
const QString childTest = QStringLiteral("DailyPromptIndonesianChild.ReportsThePrompts");

class DailyPromptTest : public test::EnglishInterfaceTest {};

} // namespace

// Runs only as the child of the Indonesian case below.
TEST(DailyPromptIndonesianChild, ReportsThePrompts)
{
    if (test::childMode().isEmpty()) {
        GTEST_SKIP() << "runs only as the child process of the Indonesian case";
    }
    ASSERT_TRUE(L10n::setLaunchLanguage(AppLanguage::id));
    test::report("first", DailyPrompt::prompt(noon(2024, 1, 1), QTimeZone::utc()));
    test::report("fourteenth", DailyPrompt::prompt(noon(2024, 1, 14), QTimeZone::utc()));
}

TEST_F(DailyPromptTest, TheDayOfTheYearPicksThePromptAndTheCycleRestartsEachYear)
{
    // The index is the day of the year less one, modulo 14: day 365 gives 364 = 26 × 14, so 0, and
    // day 366 gives 1. On 1 January it starts from 0 again, wherever the cycle stood.
    const struct {
        const char* name;
        QDateTime date;
        int index;
    } cases[] = {
        {"day 1", noon(2024, 1, 1), 0},
        {"day 14", noon(2024, 1, 14), 13},
        {"day 15", noon(2024, 1, 15), 0},
        {"day 365 of 2023", noon(2023, 12, 31), 0},
        {"day 1 of 2024, after it", noon(2024, 1, 1), 0},
        {"day 366 of 2024", noon(2024, 12, 31), 1},
        {"an invalid date counts as day 1", QDateTime(), 0},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(DailyPrompt::index(testCase.date, QTimeZone::utc()), testCase.index) << testCase.name;
    }
    EXPECT_EQ(DailyPrompt::prompt(noon(2024, 1, 1), QTimeZone::utc()), "What made you smile today?");
    EXPECT_EQ(DailyPrompt::prompt(noon(2024, 1, 14), QTimeZone::utc()),
              "What do you want to remember about today?");
    // The day is the one on the user's calendar: 31 December 20:00 UTC is
    // already 1 January in Jakarta.
    const QDateTime newYearsEveEvening(QDate(2024, 12, 31), QTime(20, 0), QTimeZone::utc());
    // In UTC the same instant is still day 366, which would give 1.
    EXPECT_EQ(DailyPrompt::index(newYearsEveEvening, QTimeZone("Asia/Jakarta")), 0);
}

TEST_F(DailyPromptTest, EveryPromptHasAnIndonesianTextThatAnIndonesianInterfaceShows)
{
    const QHash<QString, QString> english = L10n::table(QStringLiteral("en"));
    const QHash<QString, QString> indonesian = L10n::table(QStringLiteral("id"));
    for (const char* prompt : DailyPrompt::prompts) {
        const QString key = QString::fromUtf8(prompt);
        // The English prompt doubles as its own key in the tables. An Indonesian text equal to the
        // key would be an untranslated copy.
        EXPECT_EQ(english.value(key), key);
        EXPECT_TRUE(indonesian.contains(key)) << prompt;
        EXPECT_NE(indonesian.value(key), key) << prompt;
    }

    const test::ChildRun run = test::runChildTest(childTest, QStringLiteral("indonesian"));
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(run.reported.value("first"), "Apa yang membuat Anda tersenyum hari ini?");
    EXPECT_EQ(run.reported.value("fourteenth"), indonesian.value(DailyPrompt::prompts[13]));
}

} // namespace jg
