#pragma once

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Sync/EntryOrigin.h"

#include <QList>
#include <QSet>
#include <QString>

namespace jg {

// The choices of the sidebar's filter menu with how many entries each would
// show, counted afresh from the entries each time the menu opens.
struct SidebarFilterOptions {
    struct Source {
        EntrySource source = EntrySource::voice;
        qint64 count = 0;
        bool operator==(const Source&) const = default;
    };
    struct Origin {
        EntryOrigin origin = EntryOrigin::synced;
        qint64 count = 0;
        bool operator==(const Origin&) const = default;
    };
    struct Tag {
        QString name;
        qint64 count = 0;
        bool operator==(const Tag&) const = default;
    };
    struct Mood {
        QString key;
        qint64 count = 0;
        bool operator==(const Mood&) const = default;
    };

    // Tags and moods beyond this many are left out of the menu.
    static constexpr qsizetype listed = 8;

    // Always voice then typed, zero counts included.
    QList<Source> sources;
    // Only the origins some entry has, in the order of the origins.
    QList<Origin> origins;
    // The most used first, equal counts by code point of the name; at most
    // `listed` of each.
    QList<Tag> tags;
    QList<Mood> moods;

    bool operator==(const SidebarFilterOptions&) const = default;

    // Deleted entries count nowhere. An entry counts once per tag however
    // often it lists it; canonically equivalent spellings of a tag are one
    // tag, named in their composed form. A mood counts under its filter key
    // (MoodText::filterKey); a blank mood does not count.
    static SidebarFilterOptions make(const QList<Entry>& entries, const QSet<QString>& remoteFirst);
};

} // namespace jg
