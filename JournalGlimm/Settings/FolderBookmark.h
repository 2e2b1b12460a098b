#pragma once

#include <optional>
#include <QByteArray>
#include <QString>

namespace jg {

// Remembers a folder the user picked (the library, the folder sync target,
// a custom Voice Memos folder) across launches. A bookmark is opaque bytes
// holding the folder's absolute path and its file identity (device and
// inode); callers store them whole, beside the path they keep for display.
// A bookmark is stale when the folder at that path is no longer the same
// file: resolving then gives the path with fresh bytes for the caller to
// store in place of the old ones. No access grant is needed on this system,
// so starting and stopping access are no-ops kept for callers' symmetry.
namespace FolderBookmark {

struct Resolution {
    QString path;
    // Fresh bytes when the stored ones were stale; absent otherwise.
    std::optional<QByteArray> refreshed;

    bool operator==(const Resolution&) const = default;
};

// Bytes for the folder at `path`; absent when nothing is there to remember.
std::optional<QByteArray> make(const QString& path);

// Absent when the bytes are not a bookmark or no folder is at its path any
// more (callers fall back to their stored path). A bookmark without a file
// identity (a plain one) resolves by its path and is refreshed with one.
// Never throws.
std::optional<Resolution> resolve(const QByteArray& data);

// Always true; nothing to grant here.
bool startAccessing(const QString& path);
void stopAccessing(const QString& path);

} // namespace FolderBookmark

} // namespace jg
