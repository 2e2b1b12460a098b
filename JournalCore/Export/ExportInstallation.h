#pragma once

#include "JournalCore/Files/FileSystemCalls.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringList>

namespace jg {

// Puts a finished export, built in a hidden staging folder inside the export
// folder, in place of the previous one: every rename stays within one file
// system, and the previous export's items are set aside inside the staging
// folder rather than deleted until the new ones are all in place.
namespace ExportInstallation {

// Staging folders are the export folder plus this prefix and a UUID.
inline constexpr QLatin1StringView stagingPrefix{".journal-glimm-export-"};

// Whether `name` has exactly the form of a staging folder's name: the prefix
// and a UUID in its 36-character upper-case text. A person's own folder whose
// name merely starts with the prefix is not one.
bool isStagingName(const QString& name);
// Inside a staging folder: what the swap set aside from the export folder.
inline constexpr QLatin1StringView previousFolderName{".previous"};
// The visible folder a staging folder becomes when a failed swap could not
// put every earlier item back, followed by " <yyyy-MM-dd HHmmss>".
inline constexpr QLatin1StringView notRestoredPrefix{"Journal Glimm Export \u2013 not restored"};

// Whether an export may own the name at the top of its folder: "README.md",
// "audio", "attachments", a year ("2025") or a month file ("2025-03.md").
// Exact and case-sensitive; the manifest's own name is not owned.
bool isOwnedName(const QString& name);

// Moves `items` (names directly inside `staging`, the manifest last) into
// `destination`. What the destination holds under those names, and the owned
// names the previous manifest lists, are first set aside into the staging
// folder's ".previous"; everything else in the destination stays. Refuses,
// before anything moves, an owned-looking name in the destination that the new
// export makes but no earlier manifest lists (the user's own "2019" or
// "README.md"). When a move fails, the items moved in go back into the staging
// folder and the set-aside ones back into place, and the move's error is
// thrown; if any of them cannot go back, the staging folder is renamed to a
// visible "Journal Glimm Export – not restored …" in the destination so that
// nothing is deleted, and the error names that folder. Throws
// JournalError::storage.
void install(const QString& staging, const QString& destination, const QStringList& items,
             const FileSystemCalls& calls = FileSystemCalls::posix());

// Finishes what a killed export left in `destination`: a staging folder that
// still holds its manifest was cut off during the swap, so the items it had
// moved in go back into it and the earlier items it had set aside return
// where the destination lacks them. Then every staging folder is removed,
// except one whose set-aside items could not all be put back. Only names
// isStagingName accepts are touched. The caller keeps any export of the
// folder away meanwhile (ExportFolderLock).
void recoverInterrupted(const QString& destination, const FileSystemCalls& calls = FileSystemCalls::posix());

} // namespace ExportInstallation

} // namespace jg
