#include "JournalGlimm/CommandPalette/PaletteIndexCache.h"

#include "JournalGlimm/CommandPalette/PaletteOrder.h"

#include <algorithm>

namespace jg {

namespace {

// Folding is spread over the cores only in runs this long, so a handful of
// changed entries is folded on the calling thread.
constexpr qsizetype documentsPerChunk = 512;

// Equal texts; texts an entry shares with the kept copy compare without
// being read.
bool sameText(const QString& a, const QString& b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

bool sameText(const std::optional<QString>& a, const std::optional<QString>& b)
{
    return a.has_value() == b.has_value() && (!a || sameText(*a, *b));
}

// The entries in PaletteOrder's index order, each instant read once rather
// than at every comparison.
QList<const Entry*> inIndexOrder(const QList<const Entry*>& entries)
{
    QList<std::pair<qint64, const Entry*>> keyed;
    keyed.reserve(entries.size());
    for (const Entry* entry : entries) {
        keyed.append({entry->createdAt.toMSecsSinceEpoch(), entry});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) {
            return a.first > b.first;
        }
        return PaletteOrder::comesFirstInIndex(*a.second, *b.second);
    });
    QList<const Entry*> ordered;
    ordered.reserve(keyed.size());
    for (const auto& [instant, entry] : keyed) {
        ordered.append(entry);
    }
    return ordered;
}

} // namespace

PaletteIndexCache::PaletteIndexCache(int activeCores) : m_chunks(activeCores) {}

PaletteIndexCache& PaletteIndexCache::shared()
{
    // Never destroyed: an update still running on a worker when the process
    // exits must not meet a cache that is gone.
    static PaletteIndexCache* const cache = new PaletteIndexCache;
    return *cache;
}

PaletteIndexCache::Source PaletteIndexCache::Source::of(const Entry& entry)
{
    return Source{
        entry.revision,       entry.createdAt, entry.title, entry.pipeline.stage, entry.transcript.tidy,
        entry.transcript.raw, entry.summary,   entry.tags,  entry.mood,           entry.source};
}

bool PaletteIndexCache::Source::describes(const Entry& entry) const
{
    return revision == entry.revision && stage == entry.pipeline.stage && source == entry.source &&
           createdAt == entry.createdAt && sameText(title, entry.title) &&
           sameText(raw, entry.transcript.raw) && sameText(tidy, entry.transcript.tidy) &&
           sameText(summary, entry.summary) && sameText(mood, entry.mood) &&
           (tags.constData() == entry.tags.constData() || tags == entry.tags);
}

CommandPaletteIndex PaletteIndexCache::indexFor(const QList<Entry>& entries, const CalendarContext& calendar,
                                                const QString& localeId)
{
    const std::lock_guard guard(m_mutex);
    if (calendar != m_calendar || localeId != m_localeId) {
        // Titles and days were made in the old calendar and locale.
        m_kept.clear();
        m_index.reset();
        m_calendar = calendar;
        m_localeId = localeId;
    }
    QList<const Entry*> live;
    live.reserve(entries.size());
    for (const Entry& entry : entries) {
        if (!entry.deleted) {
            live.append(&entry);
        }
    }
    // An index made from a list with a repeated id has more documents than
    // kept entries, and is never taken as it is.
    if (m_index && m_index->documents.size() == live.size() && keepsExactly(live)) {
        m_lastMadeCount = 0;
        return *m_index;
    }
    m_index = rebuild(std::move(live), calendar, localeId);
    return *m_index;
}

qsizetype PaletteIndexCache::lastMadeCount()
{
    const std::lock_guard guard(m_mutex);
    return m_lastMadeCount;
}

bool PaletteIndexCache::keepsExactly(const QList<const Entry*>& live)
{
    if (live.size() != m_kept.size()) {
        return false;
    }
    ++m_pass;
    for (const Entry* entry : live) {
        const auto kept = m_kept.find(entry->id);
        if (kept == m_kept.end() || kept->seenInPass == m_pass || !kept->source.describes(*entry)) {
            return false;
        }
        kept->seenInPass = m_pass;
    }
    return true;
}

CommandPaletteIndex PaletteIndexCache::rebuild(QList<const Entry*> live, const CalendarContext& calendar,
                                               const QString& localeId)
{
    live = inIndexOrder(live);
    // The kept entry of each position, null when it is new or changed; a
    // repeated id is made anew.
    ++m_pass;
    QList<Kept*> reused(live.size(), nullptr);
    QList<qsizetype> changed;
    for (qsizetype position = 0; position < live.size(); ++position) {
        const auto kept = m_kept.find(live[position]->id);
        if (kept != m_kept.end() && kept->seenInPass != m_pass && kept->source.describes(*live[position])) {
            kept->seenInPass = m_pass;
            reused[position] = &*kept;
        } else {
            changed.append(position);
        }
    }
    struct Made {
        CommandPaletteIndex::Document document;
        QDateTime dayStart;
    };
    QList<Made> made =
        m_chunks.map<Made>(changed.size(), documentsPerChunk, [&](qsizetype from, qsizetype to) {
            QList<Made> part;
            part.reserve(to - from);
            // Entries come newest first, so most share the day before them,
            // whose start is then not looked up again.
            QDate day;
            QDateTime dayStart;
            for (qsizetype i = from; i < to; ++i) {
                const Entry& entry = *live[changed[i]];
                const QDate date = calendar.date(entry.createdAt);
                if (date != day || i == from) {
                    day = date;
                    dayStart = calendar.startOfDay(date);
                }
                part.append(Made{CommandPaletteIndex::documentOf(entry, calendar, localeId), dayStart});
            }
            return part;
        });

    QList<CommandPaletteIndex::Document> documents;
    documents.reserve(live.size());
    QList<QDateTime> dayStarts;
    dayStarts.reserve(live.size());
    qsizetype next = 0;
    for (qsizetype position = 0; position < live.size(); ++position) {
        if (Kept* old = reused[position]) {
            documents.append(m_index->documents[old->position]);
            dayStarts.append(old->dayStart);
            old->position = position;
            continue;
        }
        documents.append(std::move(made[next].document));
        dayStarts.append(std::move(made[next].dayStart));
        ++next;
    }
    // Inserting may move the kept entries, so only once `reused` is done with.
    m_kept.reserve(m_kept.size() + changed.size());
    for (const qsizetype position : changed) {
        const Entry& entry = *live[position];
        // The entry's own copies of the texts are kept, so that the next
        // opening compares them without reading them.
        m_kept.insert(entry.id, Kept{Source::of(entry), dayStarts[position], position, m_pass});
    }
    m_kept.removeIf([this](const auto& kept) { return kept.value().seenInPass != m_pass; });
    m_lastMadeCount = changed.size();
    return CommandPaletteIndex(std::move(documents), live, dayStarts, calendar);
}

} // namespace jg
