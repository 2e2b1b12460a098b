#pragma once

#include <functional>
#include <optional>
#include <QLatin1String>
#include <QString>
#include <stop_token>

namespace jg {

// Zip archives handed in for import: recognising them, and unpacking them in
// process into a private work folder. Archives are outside input: nothing in
// one may write outside the folder it is unpacked into, or fill the disk.
namespace ImportArchive {

// Work folders are "JournalGlimmImport-<UUID>" inside the private scratch
// folder (LockedScratchFolder); ScratchSweep removes those a killed process
// left.
inline constexpr QLatin1String workFolderPrefix{"JournalGlimmImport-"};

// What one unpacking may write. The defaults hold for the application; tests
// lower them.
struct Limits {
    // Bytes written in all, counted as they are written (headers may lie).
    qint64 maxBytes = 16LL * 1024 * 1024 * 1024;
    // Space left free on the scratch file system: the bytes written never
    // exceed its free space less this.
    qint64 freeSpaceReserve = 1024LL * 1024 * 1024;
    // Members of the archive, of every kind.
    qint64 maxMembers = 200'000;
    // Folder levels of one member's name.
    int maxDepth = 64;
    // What the readers take in, from an archive or a folder: every entry they
    // hold and every page they parse costs memory well beyond its bytes, so
    // an export above these is refused before it is read further.
    // Entries of all the export's JSON files, or its pages.
    qint64 maxEntries = 200'000;
    // Bytes of all the pages of an Apple Journal export.
    qint64 maxTotalPageBytes = 1024LL * 1024 * 1024;
    // Paragraphs, attachments, and open elements of one page, each counted
    // on its own.
    qint64 maxPageParts = 100'000;
    // The free bytes of the file system holding a folder; nothing when it
    // cannot be told (then only maxBytes applies). Empty: statvfs.
    std::function<std::optional<qint64>(const QString& folder)> freeSpace;
};

// Whether the file is a zip archive: by its extension "zip" in any case,
// without opening it; otherwise by its first four bytes being a local file
// header ("PK\3\4"). A file that cannot be read is not one. Never throws.
bool isZip(const QString& path);

// Unpacks `archive` into `folder` (created user-only when missing): only
// regular files (0600) and folders (0700) are written; links, devices and
// FIFOs are skipped and logged; a member whose name climbs out, is absolute,
// or leads through a link is refused. Names are read as UTF-8, else as CP437.
// The stop token is checked between members and every megabyte. On failure or
// stop the folder is removed and ImportError::unzipFailed (with a reason of
// our own) or JournalError::cancelled is thrown; when the zip module cannot
// be loaded (ArchiveModule), the loader's JournalError::storage.
void unzip(const QString& archive, const QString& folder, std::stop_token stop = {},
           const Limits& limits = {});

} // namespace ImportArchive

} // namespace jg
