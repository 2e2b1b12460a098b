#pragma once

#include <QString>

namespace jg {

// Puts a verified update package in the place of the running AppImage.
namespace AppImageInstaller {

// Copies `package` into a new file beside `appImage`, makes it executable,
// writes it to disk and renames it over `appImage` in one step, so the file
// at that path is always either the old program or the whole new one.
// Throws UpdateError; on failure the old AppImage stays and the copy is gone.
void install(const QString& package, const QString& appImage);

} // namespace AppImageInstaller

} // namespace jg
