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

QList<Entry> liveEntries(const QList<Entry>& entries)
{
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
class TermScoring {
public:
    TermScoring(const QList<Entry>& scope, const EntrySearch::Index& index, const Insights::MoodKey& moodKey)
        : m_scope(scope), m_index(index), m_moodKey(moodKey),
          m_count(double(std::max<qsizetype>(scope.size(), 1)))
    {
    }

    void add(const QString& term)
    {
        QString query = term;
        QList<Entry> hits = m_index.filter(m_scope, query);
        if (hits.isEmpty() && TextUnits::characterCount(term) > 4 && term.endsWith(u's')) {
            query = term.chopped(1);
            hits = m_index.filter(m_scope, query);
        }
        addTextHits(hits, query);
        addMoodMatches(term);
    }

    const Scores& scores() const { return m_scores; }

private:
    void addTextHits(const QList<Entry>& hits, const QString& query)
    {
        if (hits.isEmpty()) {
            return;
        }
        const double idf = std::log(m_count / double(hits.size()) + 1.0);
        for (const Entry& entry : hits) {
            double score = idf;
            if (foldedTitle(entry).contains(query)) {
                score = idf + 0.5 * idf;
            }
            const bool tagged = std::any_of(entry.tags.cbegin(), entry.tags.cend(), [&](const QString& tag) {
                return EntrySearch::fold(tag) == query;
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

    const QString& foldedTitle(const Entry& entry)
    {
        auto cached = m_foldedTitles.find(entry.id);
        if (cached == m_foldedTitles.end()) {
            cached = m_foldedTitles.insert(entry.id, EntrySearch::fold(entry.title));
        }
        return *cached;
    }

    const QList<Entry>& m_scope;
    const EntrySearch::Index& m_index;
    const Insights::MoodKey& m_moodKey;
    const double m_count;
    Scores m_scores;
    QHash<QString, QString> m_foldedTitles;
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

QList<Entry> chosenEntries(const QList<Entry>& scope, const Scores& scores, bool hasRange)
{
    if (!scores.isEmpty()) {
        const QList<Entry> scored = AskRetriever::ranked(scope, scores);
        return scored.first(std::min(scored.size(), AskRetriever::maxEntries));
    }
    QList<Entry> ordered = scope;
    if (hasRange) {
        // Nothing scored: the period from its start to its end.
        std::stable_sort(ordered.begin(), ordered.end(), isOlder);
        return AskRetriever::spread(ordered, AskRetriever::maxEntries);
    }
    std::stable_sort(ordered.begin(), ordered.end(), isNewer);
    return ordered.first(std::min(ordered.size(), AskRetriever::maxEntries));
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
        } else {
            passage = index.snippet(entry.id, query, int(AskRetriever::passageChars))
                          .value_or(AskRetriever::truncate(entry.displayText(), AskRetriever::passageChars));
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

QList<Entry> AskRetriever::ranked(const QList<Entry>& scope, const QHash<QString, double>& scores)
{
    QList<Entry> scored;
    for (const Entry& entry : scope) {
        if (scores.contains(entry.id)) {
            scored.append(entry);
        }
    }
    std::stable_sort(scored.begin(), scored.end(), [&](const Entry& a, const Entry& b) {
        const double difference = scores.value(a.id) - scores.value(b.id);
        if (std::abs(difference) > scoreTolerance) {
            return difference > 0;
        }
        return isNewer(a, b);
    });
    return scored;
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
