// The one rule that says which account notice applies: the home page's card
// and the card of an entry held for the account both read it.
#include "JournalGlimm/Account/AccountNotice.h"

#include <gtest/gtest.h>

namespace jg {

TEST(AccountNoticeTest, OwnKeysAskForTheFirstMissingKeyAndTheAccountAsksToSignIn)
{
    using Kind = AccountNotice::Kind;
    const struct {
        const char* name;
        AccountNotice::Inputs inputs;
        std::optional<Kind> expected;
    } cases[] = {
        {"own keys, both present", {true, true, true, false}, std::nullopt},
        {"own keys, neither, signed out", {true, false, false, false}, Kind::elevenLabsKey},
        {"own keys, neither, signed in", {true, false, false, true}, Kind::elevenLabsKey},
        {"own keys, no speech key", {true, false, true, false}, Kind::elevenLabsKey},
        {"own keys, no text key", {true, true, false, true}, Kind::deepSeekKey},
        {"the account, signed out", {false, false, false, false}, Kind::signIn},
        {"the account, signed out with both keys", {false, true, true, false}, Kind::signIn},
        {"the account, signed in", {false, false, false, true}, std::nullopt},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(AccountNotice::applying(testCase.inputs), testCase.expected) << testCase.name;
    }
}

} // namespace jg
