#pragma once

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Sync/EntryOrigin.h"

#include <optional>
#include <QString>

namespace jg {

// The line under an entry's title on its page. Kept apart from the header
// view so that the model's self-checks can read the very same line.
namespace EntryMetaLine {

// "9:05 AM · Written · 12 words", "9:05 AM · 4:07 · from web".
QString text(const Entry& entry, qsizetype wordCount, const std::optional<EntryOrigin>& origin);

} // namespace EntryMetaLine

} // namespace jg
