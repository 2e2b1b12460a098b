#pragma once

#include <optional>
#include <QString>

namespace jg {

// How far a sync run is, as its progress callback hears it between entries.
struct SyncProgress {
    // Entries visited so far, whether their work succeeded, failed or was
    // refused.
    qsizetype completed = 0;
    // Entries the run will visit.
    qsizetype total = 0;
    // The entry just finished; absent in the first call.
    std::optional<QString> entryID;

    bool operator==(const SyncProgress&) const = default;
};

} // namespace jg
