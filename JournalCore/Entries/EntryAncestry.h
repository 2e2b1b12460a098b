#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace jg {

// The recent published ancestors of an entry's version, kept in its record
// as "ancestry": a list of version tokens, newest first, at most `limit`
// long. A token is "<revision>@<updatedAt in milliseconds since 1970>", the
// identity sync agrees on. Sync adds to the list whenever it publishes a
// version: the version the library last agreed with the target and the
// target's version it decided over. A library can then tell a version made
// after seeing the one it agreed on from one written over it unseen (a
// stale write on a target that does not refuse it). Records without the
// list, or with anything else under the key, read as having none, and a
// version without a list tells nothing.
namespace EntryAncestry {

inline constexpr qsizetype limit = 16;

// How a version stands to the version a library last agreed on.
enum class Relation {
    descends, // its list names the agreed version
    forked,   // its list names an earlier revision but not the agreed version
    unknown,  // no list, or one too short to tell
};

QString token(qint64 revision, const QDateTime& updatedAt);

Relation relation(const QStringList& ancestry, qint64 agreedRevision, const QDateTime& agreedUpdatedAt);

// The list a version published over the given ancestors carries: the
// tokens of `ancestors` (each a version this one was made from or decided
// over), then those of the lists, without repeats and without the version's
// own token, ordered by revision from the newest and cut at `limit`.
QStringList merged(const QString& own, const QStringList& ancestors, const QList<const QStringList*>& lists);

} // namespace EntryAncestry

} // namespace jg
