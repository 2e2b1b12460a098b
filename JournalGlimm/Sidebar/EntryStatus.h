#pragma once

#include "JournalCore/Entries/Entry.h"

#include <optional>
#include <QString>

namespace jg {

// The one short word that tells where an entry stands in the pipeline, shown
// on its sidebar row and in its status chip.
namespace EntryStatus {

// "Waiting" while the entry is held for the user's account, nothing once it
// is done, otherwise its stage ("Failed", "Tidying…", "Transcribing…"); in
// the interface language. A typed entry reads "Tidying…" from its first stage.
std::optional<QString> statusText(const Entry& entry);
// Being processed: recorded, transcribing or refining, and not held for the account.
bool isBusy(const Entry& entry);
// The title an entry is listed under (Home's today list, the calendar's
// days): "New entry" while it is being made and has no title yet, else its
// trimmed title, else its fallback title in the interface language; a long
// one capped as a list shows it (EntryID::cappedTitle).
QString listedTitle(const Entry& entry);

} // namespace EntryStatus

} // namespace jg
