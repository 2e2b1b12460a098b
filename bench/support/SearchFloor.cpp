/*
 * Folds the entries' texts once, on construction, and afterwards only reads them, so chunks can
 * scan them side by side without a lock. Matching and reading thus leave out the cost of folding.
 */
#include "SearchFloor.h"

#include "JournalCore/Search/EntrySearch.h"
#include "JournalCore/Search/ParallelChunks.h"

#include <algorithm>
#include <cstring>

namespace jg::bench {

SearchFloor::SearchFloor(const QList<Entry>& entries)
{
    m_texts.reserve(size_t(entries.size()));
    for (const Entry& entry : entries) {
        m_texts.push_back(EntrySearch::foldedSearchableText(entry).text);
        m_bytes += m_texts.back().size();
    }
}

qsizetype SearchFloor::matches(const QStringList& tokens, const ParallelChunks& chunks) const
{
    QList<QByteArray> words;
    for (const QString& token : tokens) {
        words.append(token.toUtf8());
    }
    // Each chunk returns a list of one number, its own count, so no counter is shared between
    // threads; the sum is taken afterwards.
    const QList<qsizetype> counts =
        chunks.map<qsizetype>(qsizetype(m_texts.size()), 256, [&](qsizetype from, qsizetype to) {
            qsizetype found = 0;
            for (qsizetype i = from; i < to; ++i) {
                const QByteArray& text = m_texts[size_t(i)];
                // With no tokens every text counts as a match.
                found += std::all_of(words.begin(), words.end(),
                                     [&](const QByteArray& word) {
                                         return memmem(text.constData(), size_t(text.size()),
                                                       word.constData(), size_t(word.size())) != nullptr;
                                     })
                             ? 1
                             : 0;
            }
            return QList<qsizetype>{found};
        });
    qsizetype total = 0;
    for (const qsizetype count : counts) {
        total += count;
    }
    return total;
}

std::uint64_t SearchFloor::readAll() const
{
    std::uint64_t sum = 0;
    for (const QByteArray& text : m_texts) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.constData());
        for (qsizetype i = 0; i < text.size(); ++i) {
            sum += bytes[i];
        }
    }
    // Handing back the sum gives the loop a result, without which the compiler could drop it.
    return sum;
}

double median(std::vector<double> samples)
{
    if (samples.empty()) {
        return 0;
    }
    std::sort(samples.begin(), samples.end());
    // For an even number of samples this is the upper of the middle two: 3 for 1, 2, 3, 4.
    return samples[samples.size() / 2];
}

} // namespace jg::bench
