#pragma once

#include <QStringList>

namespace jg {

// What one sync run did. The four counters are raised only by the per-entry
// work after its transfer succeeded; errors and pending only by the run.
struct SyncReport {
    // Live local versions written to the target (conflicts kept locally too).
    qsizetype uploaded = 0;
    // Live remote versions taken into the library (conflicts kept remotely too).
    qsizetype downloaded = 0;
    // Entries changed on both sides since the last agreement, and tombstone
    // conflicts; each also counts as an upload, a download or a deletion.
    qsizetype conflicts = 0;
    // Tombstones transferred, and deletions settled.
    qsizetype deleted = 0;
    // One line per failed entry ("<id>: <text>") and per failed save of the
    // state file ("sync-state: <text>"), in the order they happened.
    QStringList errors;
    // Entries whose writes to the target were refused and left for later.
    qsizetype pending = 0;

    bool operator==(const SyncReport&) const = default;
};

} // namespace jg
