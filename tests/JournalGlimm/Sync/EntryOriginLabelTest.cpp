// The texts that name where an entry came from, as the English interface
// shows them.
#include "JournalGlimm/Sync/EntryOriginLabel.h"

#include "support/EnglishInterface.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

class EntryOriginLabelTest : public test::EnglishInterfaceTest {};

} // namespace

TEST_F(EntryOriginLabelTest, EveryOriginHasItsOwnText)
{
    const struct {
        EntryOrigin origin;
        const char* text;
    } cases[] = {
        {EntryOrigin::web, "from web"},
        {EntryOrigin::telegram, "from Telegram"},
        {EntryOrigin::cli, "from the command line"},
        {EntryOrigin::agent, "from an agent"},
        {EntryOrigin::otherApp, "from another app"},
        {EntryOrigin::otherMac, "from another computer"},
        {EntryOrigin::synced, "synced"},
    };
    ASSERT_EQ(std::size(cases), std::size(EntryOrigins::allCases));
    for (const auto& row : cases) {
        EXPECT_EQ(EntryOriginLabel::label(row.origin), QString::fromUtf8(row.text));
    }
}

} // namespace jg
