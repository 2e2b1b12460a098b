/*
 * Pins the word count's label: the singular appears for 1 alone, 0 takes the plural, and a large
 * number such as 12345 is written without a grouping separator.
 */
#include "JournalGlimm/L10n/WordCountText.h"

#include "support/EnglishInterface.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

class WordCountTextTest : public test::EnglishInterfaceTest {};

} // namespace

TEST_F(WordCountTextTest, WordCountsSaySingularOnlyForOne)
{
    EXPECT_EQ(WordCountText::words(0), QStringLiteral("0 words"));
    EXPECT_EQ(WordCountText::words(1), QStringLiteral("1 word"));
    EXPECT_EQ(WordCountText::words(2), QStringLiteral("2 words"));
    EXPECT_EQ(WordCountText::words(12345), QStringLiteral("12345 words"));
}

} // namespace jg
