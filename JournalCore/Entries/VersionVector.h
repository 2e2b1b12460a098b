#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

namespace jg {

// Which published versions of an entry a version was made after, kept in
// its record as "versionVector": for each library that published the entry,
// by the library's id, how many versions that library has published of it.
// A library publishing a version takes the highest count of every library
// that it has seen of the entry (its own copy, the version it last agreed on
// with the target, the target's version it decided over) and raises its own
// by one. No two publications therefore carry the same vector, and a vector
// grows with the number of libraries, never with the number of edits.
//
// A version was made after another exactly when its vector is at least the
// other's in every count: that holds however many versions came between
// and whatever the clocks said. Two versions neither of which was made
// after the other are a fork: one was written over the other unseen.
class VersionVector {
public:
    // How one version stands to another.
    enum class Order {
        same,   // the same counts: the same publication
        after,  // made after the other
        before, // the other was made after this one
        forked, // neither saw the other
    };

    VersionVector() = default;

    bool isEmpty() const { return m_counts.isEmpty(); }
    // 0 for a library that never published the entry.
    qint64 count(const QString& library) const { return m_counts.value(library, 0); }
    const QMap<QString, qint64>& counts() const { return m_counts; }

    Order compare(const VersionVector& other) const;
    // Every library's count raised to the other's where that is higher.
    void merge(const VersionVector& other);
    // The library's count raised by one: its next publication.
    void advance(const QString& library);

    bool operator==(const VersionVector&) const = default;

    // {"<library id>": count, …}; the keys sorted as the encoder sorts them.
    QJsonObject toJson() const;
    // Strict: every member a whole number of at least 1 under a non-empty
    // id, else JSONCodingError at `codingPath` (the state file's records).
    static VersionVector fromJson(const QJsonObject& object, const QString& codingPath = QString());
    // A count as a record may hold it; what fails here makes a vector
    // unreadable as a whole.
    static bool isValidCount(const QString& library, qint64 count) { return !library.isEmpty() && count > 0; }
    void setCount(const QString& library, qint64 count) { m_counts.insert(library, count); }

private:
    QMap<QString, qint64> m_counts;
};

} // namespace jg
