#pragma once

#include "JournalCore/Entries/Entry.h"

#include <cstdint>
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <vector>

namespace jg {
class ParallelChunks;
}

namespace jg::bench {

// What a search over a journal cannot beat: the entries' folded texts already
// in memory, each token looked for with glibc's memmem, the texts split over
// the same cores the search may use. A text is dropped at its first missing
// token; no character boundary is checked, so on texts where every byte hit is
// a whole-character hit it finds what the search finds.
class SearchFloor {
public:
    explicit SearchFloor(const QList<Entry>& entries);

    // How many texts hold every token (folded, as `EntrySearch::tokenize`
    // gives them).
    qsizetype matches(const QStringList& tokens, const ParallelChunks& chunks) const;
    // Every byte of every folded text read once, on one thread: what building
    // the index must at least cost.
    std::uint64_t readAll() const;
    qint64 bytes() const { return m_bytes; }

private:
    std::vector<QByteArray> m_texts;
    qint64 m_bytes = 0;
};

// The median of the samples, 0 for none.
double median(std::vector<double> samples);

} // namespace jg::bench
