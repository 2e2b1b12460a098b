#pragma once

#include <QHashFunctions>
#include <QString>

namespace jg {

// What journal-wide replace looks for and puts in its place. Both texts are
// used as typed: nothing is trimmed, and an empty replacement deletes.
struct ReplaceQuery {
    QString find;
    QString replacement;
    // Compare scalars exactly instead of by their lower-case keys.
    bool matchCase;
    // Accept a match only when no word character touches it on either side.
    bool wholeWords;
    // Also search the raw transcript of entries that have a tidied text.
    bool includeOriginal;

    // Every value is given; none has a default.
    ReplaceQuery(QString find, QString replacement, bool matchCase, bool wholeWords, bool includeOriginal);

    bool operator==(const ReplaceQuery&) const = default;

    // A find text of one space is valid; only an empty one is not.
    bool isValid() const { return !find.isEmpty(); }
};

size_t qHash(const ReplaceQuery& query, size_t seed = 0);

} // namespace jg
