#pragma once

#include <cmath>
#include <QList>
#include <QString>

namespace jg {

// Chooses what of the journal a language model gets to read. The list and
// text helpers are shared with the weekly reflections, which condense a week
// the same way.
struct AskRetriever {
    // At most `limit` items, in list order. A list longer than `limit` (with
    // `limit` at least 2) is sampled evenly from its first to its last item:
    // item k sits at round(k × ((n − 1) ÷ (limit − 1))), the step taken first
    // in double precision and halves rounded away from zero, so both ends
    // are always taken and no item twice. Otherwise the first `limit` items
    // (none for a negative limit).
    template <typename Item> static QList<Item> spread(const QList<Item>& items, qsizetype limit);

    // The text without white space and line breaks at its ends, cut to at
    // most `limit` user-perceived characters. A longer text keeps its first
    // limit − 1 characters, cut back to its last white space when that keeps
    // more than limit ÷ 2 characters, and ends in "…"; limits 0 and 1 give
    // the first characters without an ellipsis. A character is never split.
    static QString truncate(const QString& text, qsizetype limit);
};

template <typename Item> QList<Item> AskRetriever::spread(const QList<Item>& items, qsizetype limit)
{
    const qsizetype count = items.size();
    if (limit < 2 || count <= limit) {
        return items.first(std::max<qsizetype>(0, std::min(limit, count)));
    }
    // The step first, then its multiples: multiplying first would round
    // differently and could move a pick by one.
    const double step = double(count - 1) / double(limit - 1);
    QList<Item> picked;
    picked.reserve(limit);
    for (qsizetype k = 0; k < limit; ++k) {
        picked.append(items.at(qsizetype(std::llround(double(k) * step))));
    }
    return picked;
}

} // namespace jg
