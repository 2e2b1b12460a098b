#include "JournalCore/Sync/EntryOrigin.h"

#include "JournalCore/Support/RawValues.h"

namespace jg {

namespace {
constexpr RawValueRow<EntryOrigin> originRows[] = {
    {EntryOrigin::web, "web"},       {EntryOrigin::telegram, "telegram"}, {EntryOrigin::cli, "cli"},
    {EntryOrigin::agent, "agent"},   {EntryOrigin::otherApp, "otherApp"}, {EntryOrigin::otherMac, "otherMac"},
    {EntryOrigin::synced, "synced"},
};

// The clients that name their origin whether or not the entry came through
// the sync target.
struct ClientOrigin {
    EntryOrigin value;
    const char* raw;
};
constexpr ClientOrigin clientRows[] = {
    {EntryOrigin::web, "web"},   {EntryOrigin::telegram, "telegram"}, {EntryOrigin::cli, "cli"},
    {EntryOrigin::agent, "mcp"}, {EntryOrigin::otherApp, "api"},
};
} // namespace

QString EntryOrigins::rawValue(EntryOrigin origin)
{
    return rawValueIn(originRows, origin);
}

std::optional<EntryOrigin> EntryOrigins::fromRawValue(const QString& raw)
{
    return fromRawValueIn(originRows, raw);
}

std::optional<EntryOrigin> EntryOrigins::resolve(const std::optional<QString>& client, bool remoteFirst)
{
    if (!client || client->isEmpty()) {
        return remoteFirst ? std::optional(EntryOrigin::synced) : std::nullopt;
    }
    if (auto named = fromRawValueIn(clientRows, *client)) {
        return named;
    }
    // "mac" is the client this application stamps on its own entries.
    if (*client == QLatin1String("mac") && remoteFirst) {
        return EntryOrigin::otherMac;
    }
    return std::nullopt;
}

} // namespace jg
