/*
 * Compares, merges and advances per-library publication counts and turns them into JSON and back.
 * A missing library counts as 0 throughout, so vectors with different libraries can be compared
 * directly. To publish, merge the vectors already seen first and advance the own library
 * afterwards.
 */
#include "JournalCore/Entries/VersionVector.h"

#include "JournalCore/Entries/JSONCoding.h"

#include <algorithm>

namespace jg {

VersionVector::Order VersionVector::compare(const VersionVector& other) const
{
    // Both flags are gathered over all libraries: {a: 2, b: 1} against {a: 1, b: 2} is ahead in a
    // and behind in b, hence forked.
    bool ahead = false;
    bool behind = false;
    for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it) {
        const qint64 theirs = other.count(it.key());
        ahead = ahead || it.value() > theirs;
        behind = behind || it.value() < theirs;
    }
    // The first loop sees just this vector's libraries; this one adds those known to the other
    // alone.
    for (auto it = other.m_counts.cbegin(); it != other.m_counts.cend(); ++it) {
        behind = behind || (!m_counts.contains(it.key()) && it.value() > 0);
    }
    if (ahead && behind) {
        return Order::forked;
    }
    if (ahead) {
        return Order::after;
    }
    return behind ? Order::before : Order::same;
}

void VersionVector::merge(const VersionVector& other)
{
    for (auto it = other.m_counts.cbegin(); it != other.m_counts.cend(); ++it) {
        qint64& mine = m_counts[it.key()];
        mine = std::max(mine, it.value());
    }
}

void VersionVector::advance(const QString& library)
{
    // A library not yet present starts at 0 and becomes 1.
    ++m_counts[library];
}

QJsonObject VersionVector::toJson() const
{
    JSONObjectWriter writer;
    for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it) {
        writer.set(it.key(), it.value());
    }
    return writer.object();
}

VersionVector VersionVector::fromJson(const QJsonObject& object, const QString& codingPath)
{
    const JSONObjectReader reader(object, codingPath);
    VersionVector vector;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const qint64 count = reader.requiredInt(it.key());
        if (!isValidCount(it.key(), count)) {
            reader.throwCorrupted(it.key(), QStringLiteral("Expected a count of at least 1"));
        }
        vector.setCount(it.key(), count);
    }
    return vector;
}

} // namespace jg
