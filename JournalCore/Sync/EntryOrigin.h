#pragma once

#include <optional>
#include <QString>

namespace jg {

// Where an entry that this computer did not write came from. Stored and
// passed on as its raw text, which is the case name.
enum class EntryOrigin { web, telegram, cli, agent, otherApp, otherMac, synced };

namespace EntryOrigins {
QString rawValue(EntryOrigin origin);
// Exactly one of the seven raw values; nothing for any other text.
std::optional<EntryOrigin> fromRawValue(const QString& raw);
inline constexpr EntryOrigin allCases[] = {EntryOrigin::web,   EntryOrigin::telegram, EntryOrigin::cli,
                                           EntryOrigin::agent, EntryOrigin::otherApp, EntryOrigin::otherMac,
                                           EntryOrigin::synced};

// The origin shown for an entry written by `client` (compared exactly) that is
// or is not remote-first: first seen on the sync target rather than written
// here. Nothing for an entry this computer wrote or an unknown client.
std::optional<EntryOrigin> resolve(const std::optional<QString>& client, bool remoteFirst);
} // namespace EntryOrigins

} // namespace jg
