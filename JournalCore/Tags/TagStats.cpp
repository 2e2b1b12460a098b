/*
 * Turns a list of entries into sorted tag statistics and answers lookups on them. The constructor
 * passes the entries that are not deleted to a Counter, which gives exact names and their normal
 * forms slots in two vectors, each name pointing to its key by index. The names are then sorted
 * through a list of indices, so those links stay valid, and become `tags`; names sharing a key are
 * gathered in the same pass, which gives the variants the order of `tags`. The lookups scan the
 * finished lists and change nothing.
 */
#include "JournalCore/Tags/TagStats.h"

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Search/EntrySearch.h"
#include "JournalCore/Support/TextOrder.h"
#include "JournalCore/Tags/TagOperations.h"

#include <algorithm>
#include <numeric>
#include <QCollator>
#include <QHash>
#include <vector>

namespace jg {

namespace {

// One exact name (by its composed form) while counting.
struct NameCount {
    QString name;
    QString composed;
    qsizetype key = 0;
    qint64 count = 0;
    QDateTime lastUsed;
    // Index of the last entry counted here. It stops a tag repeated within one entry from counting
    // twice, without a set per entry; -1 matches no entry.
    qsizetype lastEntry = -1;
};

// One normal form while counting. It needs its own `lastEntry`, because two names of one entry can
// share a key: an entry tagged "Work" and "work" adds 1 to both names but 1 to the key "work".
struct KeyCount {
    QString key;
    qint64 count = 0;
    qsizetype lastEntry = -1;
};

// Counts names and keys; each spelling is composed and normalised once,
// however many entries carry it.
class Counter {
public:
    void add(const Entry& entry, qsizetype entryIndex)
    {
        for (const QString& spelling : entry.tags) {
            // `slotOf` may grow `m_names`, so the reference is taken after it returns and dropped
            // before the next spelling.
            NameCount& name = m_names[slotOf(spelling)];
            if (name.lastEntry == entryIndex) {
                continue;
            }
            name.lastEntry = entryIndex;
            ++name.count;
            // The first use sets the time without a comparison, as `lastUsed` starts out invalid.
            if (!name.lastUsed.isValid() || entry.createdAt > name.lastUsed) {
                name.lastUsed = entry.createdAt;
            }
            KeyCount& key = m_keys[name.key];
            if (key.lastEntry != entryIndex) {
                key.lastEntry = entryIndex;
                ++key.count;
            }
        }
    }

    const std::vector<NameCount>& names() const { return m_names; }
    const std::vector<KeyCount>& keys() const { return m_keys; }

private:
    // Finds a name's slot by raw spelling first and by composed form second. A new spelling of a
    // known name is added to the first map, so it is composed once, and the slot keeps the
    // spelling that created it.
    qsizetype slotOf(const QString& spelling)
    {
        if (const auto known = m_bySpelling.constFind(spelling); known != m_bySpelling.cend()) {
            return *known;
        }
        const QString composed = TextOrder::composed(spelling);
        qsizetype slot = m_byComposed.value(composed, -1);
        if (slot < 0) {
            slot = qsizetype(m_names.size());
            m_byComposed.insert(composed, slot);
            // `keySlotOf` can grow `m_keys` but not `m_names`, so `slot` is still the position
            // this push fills.
            m_names.push_back({spelling, composed, keySlotOf(TagOperations::normalize(spelling)), 0, {}, -1});
        }
        m_bySpelling.insert(spelling, slot);
        return slot;
    }

    qsizetype keySlotOf(const QString& key)
    {
        qsizetype slot = m_byKey.value(key, -1);
        if (slot < 0) {
            slot = qsizetype(m_keys.size());
            m_byKey.insert(key, slot);
            m_keys.push_back({key, 0, -1});
        }
        return slot;
    }

    std::vector<NameCount> m_names;
    std::vector<KeyCount> m_keys;
    QHash<QString, qsizetype> m_bySpelling;
    QHash<QString, qsizetype> m_byComposed;
    QHash<QString, qsizetype> m_byKey;
};

// The order of the tag list: most used first, then the locale's
// case-insensitive order, then plain text order, so "Work" comes before
// "work" at equal counts.
std::vector<qsizetype> tagOrder(const std::vector<NameCount>& names, const QLocale& locale)
{
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // One sort key per name, at the same index as in `names`, so the sort does not collate the
    // texts again at every comparison.
    std::vector<QCollatorSortKey> sortKeys;
    sortKeys.reserve(names.size());
    for (const NameCount& name : names) {
        sortKeys.push_back(collator.sortKey(name.name));
    }
    std::vector<qsizetype> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        if (names[a].count != names[b].count) {
            return names[a].count > names[b].count;
        }
        if (const int compared = sortKeys[a].compare(sortKeys[b]); compared != 0) {
            return compared < 0;
        }
        // Slots have distinct composed forms, so there is a difference left to order by here.
        return TextOrder::comesFirst(names[a].composed, names[b].composed);
    });
    return order;
}

} // namespace

// The parameter `name` has been moved from by the time the key is made, hence `this->name`. This
// relies on `name` being declared before `key` in Tag, since members are initialised in that
// order.
TagStats::Tag::Tag(QString name, qint64 count, QDateTime lastUsed, std::optional<QString> key)
    : name(std::move(name)), count(count), lastUsed(std::move(lastUsed)),
      key(key ? std::move(*key) : TagOperations::normalize(this->name))
{
}

TagStats::TagStats(const QList<Entry>& entries, const QLocale& locale)
{
    Counter counter;
    for (qsizetype index = 0; index < entries.size(); ++index) {
        const Entry& entry = entries[index];
        if (entry.deleted) {
            continue;
        }
        ++entryCount;
        if (!entry.tags.isEmpty()) {
            ++taggedEntryCount;
        }
        // The index serves as the entry's mark in the counter, so it must differ between entries;
        // gaps left by deleted ones do no harm.
        counter.add(entry, index);
    }

    const std::vector<NameCount>& names = counter.names();
    const std::vector<KeyCount>& keys = counter.keys();
    std::vector<QList<Tag>> variantsOfKey(keys.size());
    tags.reserve(qsizetype(names.size()));
    for (const qsizetype index : tagOrder(names, locale)) {
        const NameCount& name = names[index];
        tags.append(Tag(name.name, name.count, name.lastUsed, keys[name.key].key));
        // A name such as "#" has an empty normal form. It stays in `tags` but joins no group, as
        // names that come to nothing are not variants of one another.
        if (!keys[name.key].key.isEmpty()) {
            variantsOfKey[name.key].append(tags.last());
        }
    }

    for (std::size_t key = 0; key < keys.size(); ++key) {
        if (variantsOfKey[key].size() >= 2) {
            // The count comes from the key, not from the sum of the variants. Entries tagged
            // {Work, work}, {Work} and {work} give both names 2, yet the group 3.
            variantGroups.append({keys[key].key, std::move(variantsOfKey[key]), keys[key].count});
        }
    }
    std::sort(variantGroups.begin(), variantGroups.end(), [](const VariantGroup& a, const VariantGroup& b) {
        if (a.entryCount != b.entryCount) {
            return a.entryCount > b.entryCount;
        }
        return TextOrder::comesFirst(a.key, b.key);
    });
}

// Compares the raw text first, which spares composing the candidate when the spellings are
// identical.
std::optional<TagStats::Tag> TagStats::tag(const QString& name) const
{
    const QString composed = TextOrder::composed(name);
    for (const Tag& candidate : tags) {
        if (candidate.name == name || TextOrder::composed(candidate.name) == composed) {
            return candidate;
        }
    }
    return std::nullopt;
}

// A name that normalises to nothing finds no group, since no group has an empty key.
std::optional<TagStats::VariantGroup> TagStats::variantGroup(const QString& name) const
{
    const QString key = TagOperations::normalize(name);
    for (const VariantGroup& group : variantGroups) {
        if (group.key == key) {
            return group;
        }
    }
    return std::nullopt;
}

QList<TagStats::Tag> TagStats::matching(const QString& query) const
{
    QString wanted = query.trimmed();
    qsizetype hashes = 0;
    while (hashes < wanted.size() && wanted[hashes] == u'#') {
        ++hashes;
    }
    // Only leading signs go: "##c#" becomes "c#".
    wanted.remove(0, hashes);
    if (wanted.isEmpty()) {
        return tags;
    }
    const QString folded = EntrySearch::fold(wanted);
    QList<Tag> found;
    for (const Tag& candidate : tags) {
        if (EntrySearch::occurs(folded, EntrySearch::fold(candidate.name))) {
            found.append(candidate);
        }
    }
    return found;
}

} // namespace jg
