/*
 * Checks a strict order of texts: comesFirst is asked both ways for each pair, so false from both
 * means that the two spellings count as one text.
 */
#include "JournalCore/Support/TextOrder.h"

#include <gtest/gtest.h>

namespace jg {

TEST(TextOrderTest, EquivalentSpellingsAreOneTextAndOrderFollowsScalarValues)
{
    // W is 0x57 and w is 0x77, so the capital comes first.
    const struct {
        const char* name;
        QString a;
        QString b;
        bool aFirst;
        bool bFirst;
    } cases[] = {
        {"composed and decomposed é", QStringLiteral("caf\u00E9"), QStringLiteral("cafe\u0301"), false,
         false},
        {"ASCII by bytes", QStringLiteral("Work"), QStringLiteral("work"), true, false},
        // UTF-16 code units would put the emoji (a surrogate pair, D83D…) first.
        {"private use before an emoji", QStringLiteral("\uE000"), QStringLiteral("\U0001F600"), true, false},
        {"a prefix first", QStringLiteral("work"), QStringLiteral("workout"), true, false},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(TextOrder::comesFirst(testCase.a, testCase.b), testCase.aFirst) << testCase.name;
        EXPECT_EQ(TextOrder::comesFirst(testCase.b, testCase.a), testCase.bFirst) << testCase.name;
    }
    // Composition joins the e and its accent, so five units become four.
    EXPECT_EQ(TextOrder::composed(QStringLiteral("cafe\u0301")), QStringLiteral("caf\u00E9"));
}

} // namespace jg
