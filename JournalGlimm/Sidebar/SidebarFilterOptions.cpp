/*
 * Turns the listed entries into the filter menu's choices in a single pass. Sources and origins
 * are tallied in plain counters, tags and moods in hashes by name or key; top() then orders each
 * hash and cuts it to the listed length. The result is a plain value that holds no link to the
 * entries.
 */
#include "JournalGlimm/Sidebar/SidebarFilterOptions.h"

#include "JournalCore/Support/TextOrder.h"
#include "JournalGlimm/L10n/MoodText.h"

#include <algorithm>
#include <QHash>
#include <utility>

namespace jg {

namespace {

using Counts = QHash<QString, qint64>;

// The most used keys first; equal counts in code point order, which is not
// UTF-16 order for text beyond the basic plane.
QList<std::pair<QString, qint64>> top(const Counts& counts)
{
    QList<std::pair<QString, qint64>> pairs;
    pairs.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        pairs.append({it.key(), it.value()});
    }
    // A hash yields its keys in no dependable order, so ties must be settled here too, or equal
    // counts could swap places between openings.
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) {
            return a.second > b.second;
        }
        return TextOrder::comesFirst(a.first, b.first);
    });
    // Cut after sorting, so what drops out is the least used.
    if (pairs.size() > SidebarFilterOptions::listed) {
        pairs.resize(SidebarFilterOptions::listed);
    }
    return pairs;
}

} // namespace

SidebarFilterOptions SidebarFilterOptions::make(const QList<Entry>& entries, const QSet<QString>& remoteFirst)
{
    qint64 voice = 0;
    qint64 typed = 0;
    // Indexed by the enum's value, which requires the origins to be numbered from 0 without gaps.
    qint64 origins[std::size(EntryOrigins::allCases)] = {};
    Counts tags;
    Counts moods;
    for (const Entry& entry : entries) {
        if (entry.deleted) {
            continue;
        }
        // Whatever is not text counts as voice, so the two add up to the entries not deleted.
        ++(entry.source == EntrySource::text ? typed : voice);
        if (const std::optional<EntryOrigin> origin =
                EntryOrigins::resolve(entry.client, remoteFirst.contains(entry.id))) {
            ++origins[static_cast<std::size_t>(*origin)];
        }
        // Made anew for each entry: one tagged "work", "work" and "" adds 1 to "work" and nothing
        // else.
        QSet<QString> distinct;
        for (const QString& tag : entry.tags) {
            if (!tag.isEmpty()) {
                distinct.insert(TextOrder::composed(tag));
            }
        }
        for (const QString& tag : std::as_const(distinct)) {
            ++tags[tag];
        }
        if (const std::optional<QString> key = MoodText::filterKey(entry.mood)) {
            ++moods[*key];
        }
    }

    SidebarFilterOptions options;
    options.sources = {{EntrySource::voice, voice}, {EntrySource::text, typed}};
    for (const EntryOrigin origin : EntryOrigins::allCases) {
        if (const qint64 count = origins[static_cast<std::size_t>(origin)]; count > 0) {
            options.origins.append({origin, count});
        }
    }
    for (const auto& [name, count] : top(tags)) {
        options.tags.append({name, count});
    }
    for (const auto& [key, count] : top(moods)) {
        options.moods.append({key, count});
    }
    return options;
}

} // namespace jg
