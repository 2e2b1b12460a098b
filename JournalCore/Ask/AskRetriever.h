#pragma once

#include "JournalCore/Ask/AskContext.h"
#include "JournalCore/Entries/CalendarContext.h"
#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Insights/Insights.h"

#include <cmath>
#include <limits>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

namespace jg::EntrySearch {
class Index;
}

namespace jg {

// Chooses what of the journal a language model gets to read: the entries of
// the period a question names, ranked by how rare and how prominent its
// terms are in them, or spread over the period when no term is found. The
// list and text helpers are shared with the weekly reflections, which
// condense a week the same way.
//
// A value of injected dependencies; retrieve() keeps nothing and may run on
// any thread, several at once.
struct AskRetriever {
    static constexpr qsizetype maxEntries = 12;
    // The first sources carry their text cut to fullTextChars; later ones a
    // snippet of passageChars around the terms.
    static constexpr qsizetype fullTextEntries = 6;
    static constexpr qsizetype fullTextChars = 1500;
    static constexpr qsizetype passageChars = 320;
    // All passages together.
    static constexpr qsizetype maxContextChars = 14000;

    // The moment of asking.
    QDateTime now;
    // Days, weeks and months of date phrases, and the zone of the prompt.
    CalendarContext calendar;
    // A mood word, or an entry's mood, to its canonical key; called from the
    // retrieving thread.
    Insights::MoodKey moodKey;

    // The context for a question over the journal's entries (deleted ones
    // are skipped). `index`, when given, must be up to date with the entries;
    // without one, one is built for this call.
    AskContext retrieve(const QString& question, const QList<Entry>& entries,
                        const EntrySearch::Index* index = nullptr) const;

    // The two steps of retrieve() that rank entries, open so their weights
    // can be checked. scores(): the summed weight of every entry of `scope`
    // that a term (or its singular) or the mood a term names hits, keyed by
    // id. ranked(): the scored entries of `scope`, highest first, scores
    // within 1e-9 counting as equal and ordered newest first, then by the
    // greater id; the first `limit` of them. `index` must hold the scope's
    // entries as they are.
    QHash<QString, double> scores(const QStringList& terms, const QList<Entry>& scope,
                                  const EntrySearch::Index& index) const;
    static QList<Entry> ranked(const QList<Entry>& scope, const QHash<QString, double>& scores,
                               qsizetype limit = std::numeric_limits<qsizetype>::max());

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
