#pragma once

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Sync/EntryOrigin.h"

#include <QString>

namespace jg {

// The symbols that stand for an entry's kind and origin wherever the sidebar
// shows them: on rows, in the filter menu and on the filter chip.
namespace SidebarSymbols {

// "mic.fill" for voice, "pencil" for typed.
QString source(EntrySource source);
// "globe", "paperplane", "terminal", "sparkles", "square.and.arrow.down",
// "laptopcomputer", "icloud", in the order of the origins.
QString origin(EntryOrigin origin);

} // namespace SidebarSymbols

} // namespace jg
