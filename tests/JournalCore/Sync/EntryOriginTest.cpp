/*
 * Checks how origins of entries are read from text, in two separate vocabularies: raw values,
 * which convert both ways, and client names, which resolve together with a flag. The client "mcp"
 * resolves to agent, while "agent" itself is a raw value and no client.
 */
#include "JournalCore/Sync/EntryOrigin.h"

#include <gtest/gtest.h>

namespace jg {
namespace {

TEST(EntryOriginTest, RawValuesAreTheCaseNamesExactly)
{
    for (const EntryOrigin origin : EntryOrigins::allCases) {
        EXPECT_EQ(EntryOrigins::fromRawValue(EntryOrigins::rawValue(origin)), origin);
    }
    EXPECT_EQ(EntryOrigins::rawValue(EntryOrigin::otherMac), QStringLiteral("otherMac"));
    // Near misses: matching allows no other case, no spaces and no client name such as "mcp".
    for (const char* unknown : {"", "Web", "othermac", " web", "mcp"}) {
        EXPECT_EQ(EntryOrigins::fromRawValue(QString::fromLatin1(unknown)), std::nullopt) << unknown;
    }
}

TEST(EntryOriginTest, ResolvesTheClientAndWhetherTheEntryCameFromTheTarget)
{
    using Origin = std::optional<EntryOrigin>;
    // The flag decides for "mac", which gives otherMac with it and nothing without it, and for an
    // empty or absent client, which gives synced or nothing. An unknown name such as "Web" gives
    // nothing either way, so it is not mistaken for an absent one.
    const struct {
        std::optional<QString> client;
        bool remoteFirst;
        Origin origin;
    } cases[] = {
        {QStringLiteral("web"), false, EntryOrigin::web},
        {QStringLiteral("web"), true, EntryOrigin::web},
        {QStringLiteral("telegram"), true, EntryOrigin::telegram},
        {QStringLiteral("cli"), false, EntryOrigin::cli},
        {QStringLiteral("mcp"), false, EntryOrigin::agent},
        {QStringLiteral("api"), true, EntryOrigin::otherApp},
        {QStringLiteral("mac"), true, EntryOrigin::otherMac},
        {QStringLiteral("mac"), false, std::nullopt},
        {QStringLiteral("Mac"), true, std::nullopt}, // case matters
        {QStringLiteral("Web"), false, std::nullopt},
        {QStringLiteral("Web"), true, std::nullopt},
        {QStringLiteral("agent"), true, std::nullopt}, // a raw value is not a client
        {QStringLiteral(""), true, EntryOrigin::synced},
        {std::nullopt, true, EntryOrigin::synced},
        {QStringLiteral(""), false, std::nullopt},
        {std::nullopt, false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EntryOrigins::resolve(c.client, c.remoteFirst), c.origin)
            << c.client.value_or(QStringLiteral("<none>")).toStdString() << " " << c.remoteFirst;
    }
}

} // namespace
} // namespace jg
