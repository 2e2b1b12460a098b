#pragma once

#include <QtGlobal>

namespace jg {

// How much was journalled over a stretch of time.
struct EntryStats {
    // Entries created in it.
    qint64 count = 0;
    // Of those, the ones that began as a recording.
    qint64 voiceCount = 0;
    // Their recording lengths in seconds; a negative or non-finite length
    // adds nothing.
    double duration = 0;

    bool operator==(const EntryStats&) const = default;
};

} // namespace jg
