#pragma once

#include <optional>
#include <QString>
#include <QStringList>

namespace jg {

// Shows files and folders in the desktop's file manager.
namespace FileManager {

inline constexpr const char* service = "org.freedesktop.FileManager1";
inline constexpr const char* path = "/org/freedesktop/FileManager1";

// Asks the file manager (org.freedesktop.FileManager1.ShowItems on the
// session bus) to open the folders holding `paths` with them selected.
// Returns at once; when there is no such service or it refuses, the first
// item is opened instead: a folder itself, a file's folder otherwise, or
// `fallbackFolder` when one is given.
void showItems(const QStringList& paths, const std::optional<QString>& fallbackFolder = std::nullopt);

} // namespace FileManager

} // namespace jg
