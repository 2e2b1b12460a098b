#pragma once

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Sync/EntryOrigin.h"

#include <QString>
#include <variant>

namespace jg {

// The one filter the sidebar applies on top of the search text. Two filters
// are equal when they are of the same kind with an equal payload.
struct EntryFilter {
    // Entries carrying this tag, compared exactly.
    struct Tag {
        QString name;
        bool operator==(const Tag&) const = default;
    };
    // Entries whose mood has this mood filter key.
    struct Mood {
        QString key;
        bool operator==(const Mood&) const = default;
    };
    // Entries begun by voice or by typing.
    struct Source {
        EntrySource source = EntrySource::voice;
        bool operator==(const Source&) const = default;
    };
    // Entries that came from this origin.
    struct Origin {
        EntryOrigin origin = EntryOrigin::web;
        bool operator==(const Origin&) const = default;
    };

    std::variant<Tag, Mood, Source, Origin> kind;

    bool operator==(const EntryFilter&) const = default;
};

} // namespace jg
