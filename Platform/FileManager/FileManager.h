#pragma once

#include <functional>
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
// When no program opens that folder either, the handler set here is told
// which folder it was (the application says so in its window).
void showItems(const QStringList& paths, const std::optional<QString>& fallbackFolder = std::nullopt);

using UnansweredHandler = std::function<void(const QString& folder)>;
// Replaces the handler told of a folder nothing opened; none by default.
void setUnansweredHandler(UnansweredHandler handler);

// Opens a folder in the desktop's program for folders; false when none
// opened it. QDesktopServices by default; tests give a stand-in (none
// restores the default).
using FolderOpener = std::function<bool(const QString& folder)>;
void setFolderOpenerForTesting(FolderOpener opener);

} // namespace FileManager

} // namespace jg
