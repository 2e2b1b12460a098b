#pragma once

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Sync/EntryOrigin.h"

#include <optional>
#include <QSet>
#include <QString>
#include <variant>

namespace jg {

// The one filter the sidebar applies on top of the search text: entries
// with a tag, with a mood key, begun by voice or typing, or from an origin.
// Equal when the case and its payload are equal ("work" as a tag and as a
// mood are two filters).
struct EntryFilter {
    struct Tag {
        QString tag;
        bool operator==(const Tag&) const = default;
    };
    struct Mood {
        QString mood;
        bool operator==(const Mood&) const = default;
    };
    struct Source {
        EntrySource source = EntrySource::voice;
        bool operator==(const Source&) const = default;
    };
    struct Origin {
        EntryOrigin origin = EntryOrigin::synced;
        bool operator==(const Origin&) const = default;
    };

    std::variant<Tag, Mood, Source, Origin> value;

    static EntryFilter tag(const QString& tag) { return {Tag{tag}}; }
    static EntryFilter mood(const QString& mood) { return {Mood{mood}}; }
    static EntryFilter source(EntrySource source) { return {Source{source}}; }
    static EntryFilter origin(EntryOrigin origin) { return {Origin{origin}}; }

    bool isOrigin() const { return std::holds_alternative<Origin>(value); }

    // Whether the filter keeps `entry`, whose mood filter key
    // (MoodText::filterKey) is `moodKey`; `remoteFirst` holds the ids of the
    // entries that first arrived from the sync target. An entry this
    // computer wrote has no origin, so an origin filter never keeps it. A
    // tag filter keeps an entry listing the tag in any canonically equivalent
    // spelling (composed or decomposed accents).
    bool keeps(const Entry& entry, const std::optional<QString>& moodKey,
               const QSet<QString>& remoteFirst) const;

    bool operator==(const EntryFilter&) const = default;
};

} // namespace jg
