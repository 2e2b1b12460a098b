/*
 * Checks that the word counters for UTF-16 and UTF-8 agree with each other and with one rule: a
 * word is a run of code points without Unicode white space. A table fixes the counts of chosen
 * texts, a sweep over the basic plane takes ICU as its reference, and a last test covers four-byte
 * UTF-8 sequences.
 */
#include "JournalCore/Support/WordCount.h"

#include <gtest/gtest.h>
#include <QString>
#include <unicode/uchar.h>

namespace jg {
namespace {

TEST(WordCountTest, CountsRunsOfCodePointsThatAreNotWhiteSpace)
{
    const struct {
        const char16_t* text;
        qsizetype words;
    } cases[] = {
        {u"", 0},
        {u" \t\n ", 0},
        {u"one", 1},
        {u"  two  words  ", 2},
        {u" a\nb ", 2},
        {u"well-being \u2014 ok", 3}, // a hyphenated pair is one word, a lone dash another
        {u"line\nbreak\ttab", 3},
        {u"no\u00A0break\u2003em\u3000ideographic\u2028separator", 5},
        {u"zero\u200Bwidth", 1}, // a zero-width space is not white space
        {u"\U0001F44D\U0001F3FD 42 !", 3},
        {u"\U0001F600\U0001F600", 1}, // emoji beside emoji stay one run
        {u"2025", 1},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(WordCount::count(text), c.words) << text.toStdString();
        EXPECT_EQ(WordCount::countUtf8(text.toUtf8()), c.words) << text.toStdString();
    }
}

TEST(WordCountTest, EveryCodePointOfTheBasicPlaneSeparatesWordsExactlyWhenItIsWhiteSpace)
{
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        // A surrogate alone is not a character and has no valid UTF-8 form.
        if (QChar::isSurrogate(c)) {
            continue;
        }
        const QString text = QStringLiteral("a") + QChar(char16_t(c)) + QStringLiteral("b");
        const qsizetype words = u_isUWhiteSpace(UChar32(c)) ? 2 : 1;
        // ASSERT stops at the first wrong code point instead of reporting thousands.
        ASSERT_EQ(WordCount::count(text), words) << "U+" << std::hex << unsigned(c);
        ASSERT_EQ(WordCount::countUtf8(text.toUtf8()), words) << "U+" << std::hex << unsigned(c);
    }
}

TEST(WordCountTest, CodePointsBeyondTheBasicPlaneAreWordCharactersInUtf8Too)
{
    // Four-byte sequences, alone and between separators.
    for (const char* text :
         {"\xF0\x9F\x98\x80", "a \xF0\x9F\x98\x80\xF0\x9F\x98\x80 b", "\xF0\x90\x8D\x88\u3000x"}) {
        // The UTF-16 counter serves as the reference here; the three texts hold 1, 3 and 2 words.
        EXPECT_EQ(WordCount::countUtf8(text), WordCount::count(QString::fromUtf8(text))) << text;
    }
}

} // namespace
} // namespace jg
