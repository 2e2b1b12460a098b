/*
 * Checks the two readings of a mood, the key it is filtered by and the name it is shown under,
 * where words for one mood such as senang and HAPPY must meet in one canonical entry.
 */
#include "JournalGlimm/L10n/MoodText.h"

#include "JournalGlimm/L10n/L10n.h"
#include "support/EnglishInterface.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

class MoodTextTest : public test::EnglishInterfaceTest {};

} // namespace

TEST_F(MoodTextTest, TheFilterKeyIsTheCanonicalMoodOrTheTrimmedWordInLowerCase)
{
    // Text of blanks alone and no mood at all both give no key, never an empty one.
    const struct {
        std::optional<QString> mood;
        std::optional<QString> expected;
    } cases[] = {
        {"senang", "happy"},         {"Bahagia sekali", "happy"},  {"HAPPY", "happy"},
        {" grateful\n", "grateful"}, {"  Rainy  ", "rainy"},       {"Rainy Day", "rainy day"},
        {"   ", std::nullopt},       {std::nullopt, std::nullopt},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(MoodText::filterKey(testCase.mood), testCase.expected)
            << testCase.mood.value_or("(none)").toStdString();
    }
}

TEST_F(MoodTextTest, ACanonicalMoodShowsTheTablesNameAndAnyOtherIsTitleCased)
{
    // Unlike the filter key, the shown name keeps its outer blanks, as foggy shows, and later
    // capitals are lowered, so rainy DAY becomes Rainy Day.
    const struct {
        const char* mood;
        const char* expected;
    } cases[] = {
        {"happy", "Happy"},         {"SENANG", "Happy"},
        {"cemas", "Anxious"},       {"neutral", "Neutral"},
        {"rainy day", "Rainy Day"}, {"rainy DAY", "Rainy Day"},
        {"  foggy  ", "  Foggy  "}, {"", ""},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(MoodText::display(testCase.mood), testCase.expected) << testCase.mood;
    }
}

} // namespace jg
