/*
 * Runs a table of inputs through AIMode::decide and compares both the mode and its label, then
 * checks that two none modes with different blocks are unequal.
 */
#include "JournalServices/Http/AIMode.h"

#include <gtest/gtest.h>
#include <optional>

using namespace jg;

TEST(AIModeTest, DecideRoutesByChoiceKeysAndAccount)
{
    struct Case {
        bool useOwnKeys;
        bool hasOwnKeys;
        // No value is a third state beside true and false. Own keys still win without it, and
        // signed_out follows when neither route is left.
        std::optional<bool> managedActive;
        AIMode expected;
        QString label;
    };
    const Case cases[] = {
        {true, true, true, AIMode::ownKeys(), QStringLiteral("own-keys")},
        {true, true, std::nullopt, AIMode::ownKeys(), QStringLiteral("own-keys")},
        {true, false, true, AIMode::managed(), QStringLiteral("managed")},
        {false, true, true, AIMode::managed(), QStringLiteral("managed")},
        {false, true, false, AIMode::none(PlanBlock::signedOut), QStringLiteral("none(signed_out)")},
        {false, false, std::nullopt, AIMode::none(PlanBlock::signedOut), QStringLiteral("none(signed_out)")},
        {true, false, std::nullopt, AIMode::none(PlanBlock::signedOut), QStringLiteral("none(signed_out)")},
    };
    for (const Case& c : cases) {
        const AIMode mode = AIMode::decide(c.useOwnKeys, c.hasOwnKeys, c.managedActive);
        EXPECT_EQ(mode, c.expected) << c.label.toStdString();
        EXPECT_EQ(mode.label(), c.label);
    }
    // The rows above only yield signed_out, so a none mode with another block is built directly.
    EXPECT_EQ(AIMode::none(PlanBlock::sessionExpired).label(), QStringLiteral("none(session_expired)"));
    EXPECT_NE(AIMode::none(PlanBlock::sessionExpired), AIMode::none(PlanBlock::signedOut));
}
