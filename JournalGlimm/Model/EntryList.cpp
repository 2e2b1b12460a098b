#include "JournalGlimm/Model/EntryList.h"

#include "JournalGlimm/Model/ObservedProperty.h"

#include <algorithm>
#include <utility>

namespace jg {

std::optional<qsizetype> EntryList::position(const QString& id) const
{
    const auto found = m_index.constFind(id);
    if (found == m_index.cend() || *found < 0 || *found >= m_entries.size() ||
        m_entries.at(*found).id != id) {
        return std::nullopt;
    }
    return *found;
}

std::optional<Entry> EntryList::entry(const QString& id) const
{
    if (const std::optional<qsizetype> at = position(id)) {
        return m_entries.at(*at);
    }
    return std::nullopt;
}

QStringList EntryList::allTags() const
{
    QHash<QString, qint64> uses;
    for (const Entry& entry : m_entries) {
        for (const QString& tag : entry.tags) {
            ++uses[tag];
        }
    }
    QStringList tags = uses.keys();
    std::sort(tags.begin(), tags.end(), [&uses](const QString& a, const QString& b) {
        const qint64 usesOfA = uses.value(a);
        const qint64 usesOfB = uses.value(b);
        return usesOfA != usesOfB ? usesOfA > usesOfB : a < b;
    });
    return tags;
}

void EntryList::setSelectedID(const std::optional<QString>& id)
{
    ObservedProperty::assign(*this, m_selectedID, id, &EntryList::selectedIDChanged);
}

void EntryList::publish(const QList<Entry>& list, const Index& index)
{
    // Comparing ten thousand entries again to learn that they differ would
    // be wasted: this always tells.
    m_entries = list;
    m_index = index;
    ++m_generation;
    emit entriesChanged();
}

void EntryList::publishLoaded(const QList<Entry>& list, const Index& index)
{
    const bool differs = list != m_entries;
    m_entries = list;
    m_index = index;
    ++m_generation;
    if (differs) {
        emit entriesChanged();
    }
}

void EntryList::adoptEqual(const QList<Entry>& list)
{
    m_entries = list;
    ++m_generation;
}

void EntryList::replaceAt(qsizetype position, const Entry& entry)
{
    // A change in place: it tells without comparing the whole list.
    m_entries[position] = entry;
    ++m_generation;
    emit entriesChanged();
}

bool EntryList::remove(const QString& id)
{
    if (!m_index.contains(id)) {
        return false;
    }
    const bool removed = m_entries.removeIf([&id](const Entry& kept) { return kept.id == id; }) > 0;
    m_index = positions(m_entries);
    ++m_generation;
    if (removed) {
        emit entriesChanged();
    }
    return true;
}

QList<Entry> EntryList::takeAll()
{
    QList<Entry> taken = std::exchange(m_entries, {});
    m_index.clear();
    ++m_generation;
    if (!taken.isEmpty()) {
        emit entriesChanged();
    }
    return taken;
}

void EntryList::setLoaded(bool loaded)
{
    ObservedProperty::assign(*this, m_isLoaded, loaded, &EntryList::isLoadedChanged);
}

EntryList::Index EntryList::positions(const QList<Entry>& entries)
{
    Index positions;
    positions.reserve(entries.size());
    for (qsizetype position = 0; position < entries.size(); ++position) {
        positions.insert(entries.at(position).id, position);
    }
    return positions;
}

} // namespace jg
