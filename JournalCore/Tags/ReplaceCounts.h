#pragma once

#include "JournalCore/Tags/ReplaceField.h"

#include <array>
#include <initializer_list>
#include <utility>

namespace jg {

// Matches per field; only fields with at least one match are held. Held in
// place rather than in a map: a preview of a common word makes one for
// nearly every entry of the journal.
class ReplaceCounts {
public:
    ReplaceCounts() = default;
    ReplaceCounts(std::initializer_list<std::pair<ReplaceField, qint64>> counts);

    // Sets the field's count, replacing one held before.
    void insert(ReplaceField field, qint64 count);
    bool contains(ReplaceField field) const { return (m_held & bit(field)) != 0; }
    // The field's count; 0 for a field not held.
    qint64 value(ReplaceField field) const { return contains(field) ? m_counts[index(field)] : 0; }
    bool isEmpty() const { return m_held == 0; }
    qsizetype size() const;
    // The held fields, in field order.
    QList<ReplaceField> fields() const;
    // The matches of every field together.
    qint64 total() const;

    bool operator==(const ReplaceCounts& other) const;

private:
    static size_t index(ReplaceField field) { return size_t(field); }
    static unsigned bit(ReplaceField field) { return 1U << unsigned(field); }

    std::array<qint64, std::size(ReplaceFields::allCases)> m_counts{};
    unsigned m_held = 0;
};

} // namespace jg
