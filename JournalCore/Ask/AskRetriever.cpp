#include "JournalCore/Ask/AskRetriever.h"

#include "JournalCore/Ask/AskDates.h"
#include "JournalCore/Ask/AskTerms.h"
#include "JournalCore/Search/EntrySearch.h"
#include "JournalCore/Support/TextUnits.h"

#include <algorithm>
#include <QChar>
#include <QHash>

namespace jg {

namespace {

// A user-perceived character counts as white space by its first code point,
// so CR LF (one character) does too.
bool isWhiteSpace(QStringView character)
{
    return !character.isEmpty() && QChar::isSpace(character.toUcs4().constFirst());
}

// Scores closer than this are equal, so the creation time decides rather
// than the last bits of a sum taken in another order.
constexpr double scoreTolerance = 1e-9;

using Scores = QHash<QString, double>;

// Shares the caller's list when nothing is deleted: a large journal is
// then never copied.
QList<Entry> liveEntries(const QList<Entry>& entries)
{
    const bool anyDeleted =
        std::any_of(entries.cbegin(), entries.cend(), [](const Entry& entry) { return entry.deleted; });
    if (!anyDeleted) {
        return entries;
    }
    QList<Entry> live;
    live.reserve(entries.size());
    for (const Entry& entry : entries) {
        if (!entry.deleted) {
            live.append(entry);
        }
    }
    return live;
}

QList<Entry> entriesIn(const QList<Entry>& live, const std::optional<AskDateRange>& range)
{
    if (!range) {
        return live;
    }
    QList<Entry> scope;
    for (const Entry& entry : live) {
        if (range->contains(entry.createdAt)) {
            scope.append(entry);
        }
    }
    return scope;
}

// Adds each term's weight to the entries in scope that hold it: rare terms
// weigh more, a title hit half as much again and an equal tag three quarters
// more. A term that names a mood also scores the entries of that mood.
//
// Hits come from the index's folded documents by id, so a common term costs
// a scan of the index and no copy of the entries it hits.
class TermScoring {
public:
    TermScoring(const QList<Entry>& scope, const EntrySearch::Index& index, const Insights::MoodKey& moodKey)
        : m_scope(scope), m_index(index), m_moodKey(moodKey),
          m_count(double(std::max<qsizetype>(scope.size(), 1)))
    {
        m_positions.reserve(scope.size());
        for (qsizetype position = 0; position < scope.size(); ++position) {
            m_positions.insert(scope[position].id, position);
        }
    }

    void add(const QString& term)
    {
        QString query = term;
        QList<qsizetype> hits = hitsOf(query);
        if (hits.isEmpty() && TextUnits::characterCount(term) > 4 && term.endsWith(u's')) {
            query = term.chopped(1);
            hits = hitsOf(query);
        }
        addTextHits(hits, query);
        addMoodMatches(term);
    }

    const Scores& scores() const { return m_scores; }

private:
    // Positions in scope of the entries whose searchable text holds the query.
    QList<qsizetype> hitsOf(const QString& query) const
    {
        QList<qsizetype> hits;
        if (m_scope.isEmpty()) {
            return hits;
        }
        for (const QString& id : m_index.filter(query)) {
            const auto position = m_positions.constFind(id);
            if (position != m_positions.constEnd()) {
                hits.append(*position);
            }
        }
        return hits;
    }

    void addTextHits(const QList<qsizetype>& hits, const QString& query)
    {
        if (hits.isEmpty()) {
            return;
        }
        const double idf = std::log(m_count / double(hits.size()) + 1.0);
        for (const qsizetype position : hits) {
            const Entry& entry = m_scope[position];
            double score = idf;
            if (folded(m_foldedTitles, entry.title).contains(query)) {
                score = idf + 0.5 * idf;
            }
            const bool tagged = std::any_of(entry.tags.cbegin(), entry.tags.cend(), [&](const QString& tag) {
                return folded(m_foldedTags, tag) == query;
            });
            if (tagged) {
                score += 0.75 * idf;
            }
            m_scores[entry.id] += score;
        }
    }

    void addMoodMatches(const QString& term)
    {
        if (!m_moodKey) {
            return;
        }
        const std::optional<QString> key = m_moodKey(term);
        if (!key) {
            return;
        }
        QStringList matches;
        for (const Entry& entry : m_scope) {
            if (entry.mood && m_moodKey(entry.mood) == key) {
                matches.append(entry.id);
            }
        }
        if (matches.isEmpty()) {
            return;
        }
        const double weight = std::log(m_count / double(matches.size()) + 1.0);
        for (const QString& id : matches) {
            m_scores[id] += weight;
        }
    }

    // Titles and tags repeat across entries and terms: each distinct text
    // is folded once per retrieval.
    static const QString& folded(QHash<QString, QString>& cache, const QString& text)
    {
        auto cached = cache.find(text);
        if (cached == cache.end()) {
            cached = cache.insert(text, EntrySearch::fold(text));
        }
        return *cached;
    }

    const QList<Entry>& m_scope;
    const EntrySearch::Index& m_index;
    const Insights::MoodKey& m_moodKey;
    const double m_count;
    QHash<QString, qsizetype> m_positions;
    Scores m_scores;
    QHash<QString, QString> m_foldedTitles;
    QHash<QString, QString> m_foldedTags;
};

bool isNewer(const Entry& a, const Entry& b)
{
    if (a.createdAt != b.createdAt) {
        return a.createdAt > b.createdAt;
    }
    return a.id > b.id;
}

bool isOlder(const Entry& a, const Entry& b)
{
    if (a.createdAt != b.createdAt) {
        return a.createdAt < b.createdAt;
    }
    return a.id < b.id;
}

// The entries in `order`, sorted as pointers so that a large scope is not
// moved about.
template <typename Less> QList<const Entry*> sortedPointers(const QList<Entry>& scope, Less less)
{
    QList<const Entry*> sorted;
    sorted.reserve(scope.size());
    for (const Entry& entry : scope) {
        sorted.append(&entry);
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const Entry* a, const Entry* b) { return less(*a, *b); });
    return sorted;
}

QList<Entry> entriesAt(const QList<const Entry*>& pointers)
{
    QList<Entry> entries;
    entries.reserve(pointers.size());
    for (const Entry* entry : pointers) {
        entries.append(*entry);
    }
    return entries;
}

QList<Entry> chosenEntries(const QList<Entry>& scope, const Scores& scores, bool hasRange)
{
    if (!scores.isEmpty()) {
        return AskRetriever::ranked(scope, scores, AskRetriever::maxEntries);
    }
    if (hasRange) {
        // Nothing scored: the period from its start to its end.
        return entriesAt(AskRetriever::spread(sortedPointers(scope, isOlder), AskRetriever::maxEntries));
    }
    const QList<const Entry*> newest = sortedPointers(scope, isNewer);
    return entriesAt(newest.first(std::min(newest.size(), AskRetriever::maxEntries)));
}

QList<AskSource> sourcesOf(const QList<Entry>& chosen, const EntrySearch::Index& index, const QString& query)
{
    QList<AskSource> sources;
    qsizetype budget = AskRetriever::maxContextChars;
    for (qsizetype position = 0; position < chosen.size(); ++position) {
        const Entry& entry = chosen[position];
        const bool isFullText = position < AskRetriever::fullTextEntries;
        QString passage;
        if (isFullText) {
            passage = AskRetriever::truncate(entry.displayText(), AskRetriever::fullTextChars);
        } else if (std::optional<QString> snippet =
                       index.snippet(entry.id, query, int(AskRetriever::passageChars))) {
            passage = *std::move(snippet);
        } else {
            // Only without a snippet: the entry's text is converted in full.
            passage = AskRetriever::truncate(entry.displayText(), AskRetriever::passageChars);
        }
        qsizetype length = TextUnits::characterCount(passage);
        if (length > budget) {
            passage = AskRetriever::truncate(passage, budget);
            length = TextUnits::characterCount(passage);
        }
        sources.append({position + 1, entry.id, entry.createdAt, entry.displayTitle(), entry.mood, entry.tags,
                        passage, isFullText});
        budget -= length;
        if (budget < 1) {
            break;
        }
    }
    return sources;
}

} // namespace

AskContext AskRetriever::retrieve(const QString& question, const QList<Entry>& entries,
                                  const EntrySearch::Index* index) const
{
    const QList<Entry> live = liveEntries(entries);
    std::optional<EntrySearch::Index> ownIndex;
    if (!index) {
        ownIndex.emplace(live);
        index = &*ownIndex;
    }
    const AskDates::Parsed parsed = AskDates::parse(question, now, calendar);
    const QStringList terms = AskTerms::contentTerms(parsed.remainder);
    const QList<Entry> scope = entriesIn(live, parsed.range);

    const Scores scored = scores(terms, scope, *index);
    const QList<Entry> chosen = chosenEntries(scope, scored, parsed.range.has_value());
    return {question,          sourcesOf(chosen, *index, terms.join(u' ')),
            parsed.range,      live.size(),
            !scored.isEmpty(), now,
            calendar.timeZone};
}

QHash<QString, double> AskRetriever::scores(const QStringList& terms, const QList<Entry>& scope,
                                            const EntrySearch::Index& index) const
{
    TermScoring scoring(scope, index, moodKey);
    for (const QString& term : terms) {
        scoring.add(term);
    }
    return scoring.scores();
}

QList<Entry> AskRetriever::ranked(const QList<Entry>& scope, const QHash<QString, double>& scores,
                                  qsizetype limit)
{
    // Sorted as pointers with their scores: moving whole entries, and
    // looking scores up in every comparison, would cost more than the rest of
    // a retrieval.
    struct Scored {
        const Entry* entry;
        double score;
    };
    std::vector<Scored> scored;
    for (const Entry& entry : scope) {
        const auto score = scores.constFind(entry.id);
        if (score != scores.constEnd()) {
            scored.push_back({&entry, *score});
        }
    }
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
        const double difference = a.score - b.score;
        if (std::abs(difference) > scoreTolerance) {
            return difference > 0;
        }
        return isNewer(*a.entry, *b.entry);
    });
    QList<Entry> ranked;
    for (const Scored& each : scored) {
        if (ranked.size() >= limit) {
            break;
        }
        ranked.append(*each.entry);
    }
    return ranked;
}

QString AskRetriever::truncate(const QString& text, qsizetype limit)
{
    const QStringView trimmed = TextUnits::trimmedWhiteSpace(text);
    const std::vector<qsizetype> starts = TextUnits::characterStarts(trimmed);
    const qsizetype count = qsizetype(starts.size()) - 1;
    if (count <= limit) {
        return trimmed.toString();
    }
    if (limit < 2) {
        return TextUnits::firstCharacters(trimmed, limit).toString();
    }
    qsizetype kept = limit - 1;
    for (qsizetype index = kept - 1; index >= 0; --index) {
        const QStringView character = trimmed.sliced(starts[index], starts[index + 1] - starts[index]);
        if (isWhiteSpace(character)) {
            // A cut back to a word boundary only when it keeps more than half.
            if (index > limit / 2) {
                kept = index;
            }
            break;
        }
    }
    return TextUnits::trimmedWhiteSpace(trimmed.first(starts[kept])).toString() + QChar(0x2026);
}

} // namespace jg
