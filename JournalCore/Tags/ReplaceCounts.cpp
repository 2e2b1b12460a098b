/*
 * Keeps one count per field in a fixed array, with a bit mask beside it that says which slots are
 * held. Values and totals are read through the mask, so an unset slot adds 0.
 */
#include "JournalCore/Tags/ReplaceCounts.h"

#include <bit>

namespace jg {

ReplaceCounts::ReplaceCounts(std::initializer_list<std::pair<ReplaceField, qint64>> counts)
{
    for (const auto& [field, count] : counts) {
        insert(field, count);
    }
}

void ReplaceCounts::insert(ReplaceField field, qint64 count)
{
    m_counts[index(field)] = count;
    // The bit is set for a count of 0 too, so leaving out zeros is up to the caller.
    m_held |= bit(field);
}

qsizetype ReplaceCounts::size() const
{
    return std::popcount(m_held);
}

QList<ReplaceField> ReplaceCounts::fields() const
{
    QList<ReplaceField> held;
    for (const ReplaceField field : ReplaceFields::allCases) {
        if (contains(field)) {
            held.append(field);
        }
    }
    return held;
}

qint64 ReplaceCounts::total() const
{
    qint64 sum = 0;
    for (const ReplaceField field : ReplaceFields::allCases) {
        sum += value(field);
    }
    return sum;
}

bool ReplaceCounts::operator==(const ReplaceCounts& other) const
{
    // A field held with 0 and one not held both read as 0 below; only the masks tell them apart.
    if (m_held != other.m_held) {
        return false;
    }
    for (const ReplaceField field : ReplaceFields::allCases) {
        if (value(field) != other.value(field)) {
            return false;
        }
    }
    return true;
}

} // namespace jg
