#pragma once

#include <optional>
#include <QString>

namespace jg {

// One version of the library's sync state file, as wanted for one target:
// the origin information re-reads the file only when this changes. Made from
// the file's attributes alone, never its content, so checking costs one stat.
//
// The engine replaces the file by renaming a new one over it on every save,
// so every save gives a new inode: a rewrite of the same size within the
// clock's resolution is still told apart.
struct SyncStateFileKey {
    QString path;
    // Modification time in nanoseconds since the epoch; none when the
    // file's attributes cannot be read (missing, unreadable folder).
    std::optional<qint64> modifiedAt;
    std::optional<qint64> size;
    std::optional<quint64> inode;
    // The target the origin information is wanted for; none with sync off.
    std::optional<QString> targetID;

    // Reads the attributes of `path`, following a link; a failure leaves
    // them absent and is not reported.
    SyncStateFileKey(const QString& path, const std::optional<QString>& targetID);

    bool operator==(const SyncStateFileKey&) const = default;
};

} // namespace jg
