#pragma once

#include "JournalCore/Sync/EntryOrigin.h"

#include <QString>

namespace jg {

// How the interface names where an entry came from ("from web", "synced"):
// the sidebar's rows, filter menu and chip, and the entry page's header.
namespace EntryOriginLabel {

// The origin's text in the interface language.
QString label(EntryOrigin origin);

} // namespace EntryOriginLabel

} // namespace jg
