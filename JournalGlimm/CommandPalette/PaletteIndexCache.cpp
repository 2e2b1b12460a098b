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

// The positions of the live entries in PaletteOrder's index order, each
// instant read once rather than at every comparison.
QList<qsizetype> liveInIndexOrder(const QList<Entry>& entries)
{
    QList<std::pair<qint64, qsizetype>> keyed;
    keyed.reserve(entries.size());
    for (qsizetype position = 0; position < entries.size(); ++position) {
        if (!entries[position].deleted) {
            keyed.append({entries[position].createdAt.toMSecsSinceEpoch(), position});
        }
    }
    const auto comesFirst = [&entries](const auto& a, const auto& b) {
        if (a.first != b.first) {
            return a.first > b.first;
        }
        return PaletteOrder::comesFirstInIndex(entries[a.second], entries[b.second]);
    };
    // The model lists its entries newest first: already in order, they are
    // only checked.
    if (!std::is_sorted(keyed.begin(), keyed.end(), comesFirst)) {
        std::stable_sort(keyed.begin(), keyed.end(), comesFirst);
    }
    QList<qsizetype> ordered;
    ordered.reserve(keyed.size());
    for (const auto& [instant, position] : keyed) {
        ordered.append(position);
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

bool PaletteIndexCache::isUnchanged(const Entry& kept, const Entry& entry)
{
    return kept.revision == entry.revision && kept.deleted == entry.deleted &&
           kept.pipeline.stage == entry.pipeline.stage && kept.source == entry.source &&
           kept.createdAt == entry.createdAt && sameText(kept.id, entry.id) &&
           sameText(kept.title, entry.title) && kept.transcript.raw == entry.transcript.raw &&
           kept.transcript.tidy == entry.transcript.tidy && kept.summary == entry.summary &&
           sameText(kept.mood, entry.mood) &&
           (kept.tags.constData() == entry.tags.constData() || kept.tags == entry.tags);
}

CommandPaletteIndex PaletteIndexCache::indexFor(const QList<Entry>& entries, const CalendarContext& calendar,
                                                const QString& localeId)
{
    const std::lock_guard guard(m_mutex);
    if (calendar != m_calendar || localeId != m_localeId) {
        // Titles and days were made in the old calendar and locale.
        m_entries.clear();
        m_documentAt.clear();
        m_dayStartAt.clear();
        m_positionOfID.reset();
        m_index.reset();
        m_calendar = calendar;
        m_localeId = localeId;
    }
    // The very list the index was made from: nothing to look at.
    if (m_index && entries.constData() == m_entries.constData() && entries.size() == m_entries.size()) {
        m_lastMadeCount = 0;
        return *m_index;
    }
    // Each entry's kept position when its document can be taken over; each
    // kept entry serves one entry at most, so a repeated id is made anew.
    QList<qsizetype> kept(entries.size(), -1);
    QList<bool> taken(m_entries.size(), false);
    qsizetype keptLive = 0;
    bool allLiveKept = true;
    // With nothing kept (the first opening) every entry is made anew.
    for (qsizetype position = 0; position < entries.size() && m_index; ++position) {
        if (entries[position].deleted) {
            continue;
        }
        const qsizetype old = keptPosition(entries, position);
        if (old >= 0 && !taken[old] && m_documentAt[old] >= 0 &&
            isUnchanged(m_entries[old], entries[position])) {
            taken[old] = true;
            kept[position] = old;
            ++keptLive;
        } else {
            allLiveKept = false;
        }
    }
    if (m_index && allLiveKept && keptLive == m_index->documents.size()) {
        // The same live entries, unchanged: the index stands as it is, now
        // over the list given.
        QList<qsizetype> documentAt(entries.size(), -1);
        QList<QDateTime> dayStartAt(entries.size());
        for (qsizetype position = 0; position < entries.size(); ++position) {
            if (kept[position] >= 0) {
                documentAt[position] = m_documentAt[kept[position]];
                dayStartAt[position] = m_dayStartAt[kept[position]];
            }
        }
        m_entries = entries;
        m_documentAt = std::move(documentAt);
        m_dayStartAt = std::move(dayStartAt);
        m_positionOfID.reset();
        m_lastMadeCount = 0;
        return *m_index;
    }
    m_index = rebuild(entries, kept, calendar, localeId);
    return *m_index;
}

qsizetype PaletteIndexCache::lastMadeCount()
{
    const std::lock_guard guard(m_mutex);
    return m_lastMadeCount;
}

qsizetype PaletteIndexCache::keptPosition(const QList<Entry>& entries, qsizetype position)
{
    const QString& id = entries[position].id;
    if (position < m_entries.size() && sameText(m_entries[position].id, id)) {
        return position;
    }
    if (!m_positionOfID) {
        m_positionOfID.emplace();
        m_positionOfID->reserve(m_entries.size());
        for (qsizetype old = 0; old < m_entries.size(); ++old) {
            m_positionOfID->insert(m_entries[old].id, old);
        }
    }
    return m_positionOfID->value(id, -1);
}

CommandPaletteIndex PaletteIndexCache::rebuild(const QList<Entry>& entries, const QList<qsizetype>& kept,
                                               const CalendarContext& calendar, const QString& localeId)
{
    const QList<qsizetype> live = liveInIndexOrder(entries);
    QList<qsizetype> changed;
    for (const qsizetype position : live) {
        if (kept[position] < 0) {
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
            // Entries come newest first, so most fall in the day before them:
            // an instant between that day's start and the next day's is in
            // it, without asking the time zone for its date.
            QDateTime dayStart;
            std::optional<std::pair<qint64, qint64>> daySpan;
            for (qsizetype i = from; i < to; ++i) {
                const Entry& entry = entries[changed[i]];
                const qint64 instant = entry.createdAt.toMSecsSinceEpoch();
                if (!entry.createdAt.isValid() || !daySpan || instant < daySpan->first ||
                    instant >= daySpan->second) {
                    const QDate date = calendar.date(entry.createdAt);
                    dayStart = calendar.startOfDay(date);
                    const QDateTime nextDayStart = calendar.startOfDay(date.addDays(1));
                    daySpan.reset();
                    if (dayStart.isValid() && nextDayStart.isValid()) {
                        daySpan.emplace(dayStart.toMSecsSinceEpoch(), nextDayStart.toMSecsSinceEpoch());
                    }
                }
                part.append(Made{CommandPaletteIndex::documentOf(entry, calendar, localeId), dayStart});
            }
            return part;
        });

    QList<CommandPaletteIndex::Document> documents;
    documents.reserve(live.size());
    QList<const Entry*> ordered;
    ordered.reserve(live.size());
    QList<QDateTime> dayStarts;
    dayStarts.reserve(live.size());
    QList<qsizetype> documentAt(entries.size(), -1);
    QList<QDateTime> dayStartAt(entries.size());
    qsizetype next = 0;
    for (const qsizetype position : live) {
        if (const qsizetype old = kept[position]; old >= 0) {
            documents.append(m_index->documents[m_documentAt[old]]);
            dayStarts.append(m_dayStartAt[old]);
        } else {
            documents.append(std::move(made[next].document));
            dayStarts.append(std::move(made[next].dayStart));
            ++next;
        }
        ordered.append(&entries[position]);
        documentAt[position] = documents.size() - 1;
        dayStartAt[position] = dayStarts.last();
    }
    // The list given is kept as it is: the next opening compares with its
    // own texts without reading them.
    m_entries = entries;
    m_documentAt = std::move(documentAt);
    m_dayStartAt = std::move(dayStartAt);
    m_positionOfID.reset();
    m_lastMadeCount = changed.size();
    return CommandPaletteIndex(std::move(documents), ordered, dayStarts, calendar);
}

} // namespace jg
