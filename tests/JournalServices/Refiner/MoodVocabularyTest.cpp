/*
 * Pins down how a free mood word is reduced to one of eight fixed keys, or to nothing when no stem
 * matches. A parameterised suite feeds each case to normalize(), while two plain tests fix the key
 * list and check that a key maps to itself. Many results depend on the order in which stem groups
 * are tried.
 */
#include "JournalServices/Refiner/MoodVocabulary.h"

#include <gtest/gtest.h>

using namespace jg;

namespace {

struct MoodCase {
    std::optional<QString> input;
    std::optional<QString> expected;
};

// GoogleTest finds this by argument-dependent lookup; the quotes make blank inputs such as three
// spaces visible in a failure.
void PrintTo(const MoodCase& value, std::ostream* out)
{
    *out << (value.input ? '"' + value.input->toStdString() + '"' : std::string("nothing"));
}

TEST(MoodVocabularyTest, ListsTheEightKeysInDisplayOrder)
{
    EXPECT_EQ(MoodVocabulary::keys(),
              (QStringList{"calm", "happy", "grateful", "sad", "anxious", "tired", "angry", "neutral"}));
}

TEST(MoodVocabularyTest, EveryKeyMapsToItself)
{
    for (const QString& key : MoodVocabulary::keys()) {
        EXPECT_EQ(MoodVocabulary::normalize(key), key);
    }
}

class MoodNormalizeTest : public ::testing::TestWithParam<MoodCase> {};

TEST_P(MoodNormalizeTest, MapsAFreeMoodWordToAKey)
{
    EXPECT_EQ(MoodVocabulary::normalize(GetParam().input), GetParam().expected);
}

// Order traced: "unhappy" contains "happy", so the sad stems must be tried before the happy ones.
// "capek tapi senang" holds a tired and a happy stem, and tired comes first.
INSTANTIATE_TEST_SUITE_P(
    Words, MoodNormalizeTest,
    ::testing::Values(
        // Case and surrounding blanks never matter; nothing in, nothing out.
        MoodCase{"Calm", "calm"}, MoodCase{" \n calm\t\n", "calm"}, MoodCase{"CALM", "calm"},
        MoodCase{std::nullopt, std::nullopt}, MoodCase{"", std::nullopt}, MoodCase{"   ", std::nullopt},
        // Stems that contain another group's stem are tested first.
        MoodCase{"unhappy", "sad"}, MoodCase{"tidak senang", "sad"}, MoodCase{"sadness", "sad"},
        MoodCase{"Sedih", "sad"},
        // Plain substrings: no negation, and the earlier group wins whatever the word order.
        MoodCase{"not happy", "happy"}, MoodCase{"happy but tired", "tired"},
        MoodCase{"capek tapi senang", "tired"}, MoodCase{"discontent", "calm"},
        // English and Indonesian synonyms and stems.
        MoodCase{"Stressed", "anxious"}, MoodCase{"frustrated", "angry"}, MoodCase{"irritated", "angry"},
        MoodCase{"deg-degan", "anxious"}, MoodCase{"degdegan", "anxious"}, MoodCase{"thankful", "grateful"},
        MoodCase{"terima kasih", "grateful"}, MoodCase{"bahagia banget", "happy"},
        MoodCase{"relieved", "calm"}, MoodCase{"okay", "neutral"}, MoodCase{"fine", "neutral"},
        MoodCase{"biasa aja", "neutral"},
        // No stem: nothing.
        MoodCase{"ok", std::nullopt}, MoodCase{"meh", std::nullopt}, MoodCase{"ecstatic", std::nullopt}));

} // namespace
