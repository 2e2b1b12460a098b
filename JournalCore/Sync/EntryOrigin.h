#pragma once

namespace jg {

// Where an entry that this computer did not write came from.
enum class EntryOrigin { web, telegram, cli, agent, otherApp, otherMac, synced };

} // namespace jg
