/*
 * Checks that upper-casing works on whole strings under the locale's rules rather than character
 * by character: German ß grows to two letters, and the same "istanbul" gives different capitals in
 * English and Turkish.
 */
#include "JournalCore/Entries/ICUText.h"

#include <gtest/gtest.h>

namespace jg {

TEST(ICUTextTest, UpperCasingFollowsTheLocalesRules)
{
    const struct {
        const char* locale;
        const char* text;
        const char* upper;
    } cases[] = {
        {"en_US", "istanbul", "ISTANBUL"},
        {"tr_TR", "istanbul", "\u0130STANBUL"}, // a dotted capital I
        {"id_ID", "minggu, 5 mei", "MINGGU, 5 MEI"},
        {"de_DE", "stra\u00DFe", "STRASSE"},
        {"el_GR", "\u03AC\u03C1\u03C4\u03BF\u03C2",
         "\u0391\u03A1\u03A4\u039F\u03A3"}, // Greek drops the accent
    };
    for (const auto& testCase : cases) {
        // Texts are decoded as UTF-8 because the escapes lie outside Latin-1's ASCII part.
        EXPECT_EQ(ICUText::upperCased(QString::fromUtf8(testCase.text), QString::fromLatin1(testCase.locale)),
                  QString::fromUtf8(testCase.upper))
            << testCase.locale;
    }
}

} // namespace jg
