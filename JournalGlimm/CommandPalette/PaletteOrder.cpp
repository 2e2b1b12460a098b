#include "JournalGlimm/CommandPalette/PaletteOrder.h"

#include "JournalCore/Support/TextOrder.h"

#include <algorithm>
#include <vector>

namespace jg::PaletteOrder {

namespace {

QList<Entry> liveEntries(const QList<Entry>& entries)
{
    QList<Entry> live;
    live.reserve(entries.size());
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(live),
                 [](const Entry& entry) { return !entry.deleted; });
    return live;
}

} // namespace

QList<Entry> indexOrder(const QList<Entry>& entries)
{
    QList<Entry> sorted = liveEntries(entries);
    std::stable_sort(sorted.begin(), sorted.end(), comesFirstInIndex);
    return sorted;
}

bool comesFirstInIndex(const Entry& a, const Entry& b)
{
    if (a.createdAt != b.createdAt) {
        return a.createdAt > b.createdAt;
    }
    return TextOrder::comesFirst(b.id, a.id);
}

QList<Entry> newestFive(const QList<Entry>& entries)
{
    // Runs on the window's thread at every opening: one pass keeping the
    // five, rather than a copy and a sort of the journal. An entry goes after
    // every kept one at least as new, as a stable sort would place it.
    constexpr qsizetype shown = 5;
    std::vector<const Entry*> newest;
    newest.reserve(shown + 1);
    for (const Entry& entry : entries) {
        if (entry.deleted ||
            (qsizetype(newest.size()) == shown && !(entry.createdAt > newest.back()->createdAt))) {
            continue;
        }
        const auto at = std::find_if(newest.begin(), newest.end(), [&entry](const Entry* kept) {
            return entry.createdAt > kept->createdAt;
        });
        newest.insert(at, &entry);
        if (qsizetype(newest.size()) > shown) {
            newest.pop_back();
        }
    }
    QList<Entry> five;
    five.reserve(qsizetype(newest.size()));
    for (const Entry* entry : newest) {
        five.append(*entry);
    }
    return five;
}

QStringList tagOrder(const QHash<QString, int>& tagCounts)
{
    QStringList tags = tagCounts.keys();
    std::stable_sort(tags.begin(), tags.end(), [&tagCounts](const QString& a, const QString& b) {
        const int countA = tagCounts.value(a);
        const int countB = tagCounts.value(b);
        if (countA != countB) {
            return countA > countB;
        }
        return TextOrder::comesFirst(a, b);
    });
    return tags;
}

QList<RankedAction> rankedActions(const QList<CommandPalette::ActionSpec>& specs, const QString& folded,
                                  const QStringList& tokens)
{
    QList<RankedAction> ranked;
    for (const CommandPalette::ActionSpec& spec : specs) {
        if (const auto rank = spec.rank(folded, tokens)) {
            ranked.append({spec, *rank});
        }
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const RankedAction& a, const RankedAction& b) { return a.rank < b.rank; });
    return ranked;
}

QList<CommandPaletteGroup> groupOrder(QList<ScoredGroup> groups)
{
    std::stable_sort(groups.begin(), groups.end(),
                     [](const ScoredGroup& a, const ScoredGroup& b) { return a.score < b.score; });
    QList<CommandPaletteGroup> ordered;
    ordered.reserve(groups.size());
    for (ScoredGroup& scored : groups) {
        ordered.append(std::move(scored.group));
    }
    return ordered;
}

} // namespace jg::PaletteOrder
