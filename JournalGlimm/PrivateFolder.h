#pragma once

#include <QString>

namespace jg {

// Folders that hold only this user's data (logs, preferences).
namespace PrivateFolder {

// Creates the folder and any missing parents with mode 0700; existing
// parents are left as they are. Returns whether the folder exists afterwards
// as a folder. With `tighten` an existing folder is set to 0700 as well.
bool create(const QString& folder, bool tighten = false);

} // namespace PrivateFolder

} // namespace jg
