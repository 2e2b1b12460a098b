#pragma once

#include "JournalCore/Entries/Entry.h"

#include <array>
#include <cstdint>
#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <utility>

namespace jg {

class ParallelChunks;

// Finding entries by the words of a query. Case, accents and character width
// never matter: the searchable text of an entry and the query are both folded
// before they are compared.
namespace EntrySearch {

// The searchable fields of an entry, in the order its searchable text joins them.
enum class SearchField { title, tidy, raw, tags, summary };

// A folded searchable text, kept as contiguous UTF-8 so that a byte search can
// read it directly.
struct Folded {
    // Where one field's fold lies in `text`.
    struct Field {
        qsizetype start = 0;
        qsizetype size = 0;

        bool operator==(const Field&) const = default;
    };
    // A stretch of a field that did not fold character for character: a run
    // of non-ASCII characters and the character before it. Everywhere else a
    // field's fold is its text lower-cased, offset for offset.
    struct Run {
        // Bytes [foldedStart, foldedEnd) of `text` are the fold of UTF-16
        // units [originalStart, originalEnd) of the field's own text.
        std::int32_t foldedStart = 0;
        std::int32_t foldedEnd = 0;
        std::int32_t originalStart = 0;
        std::int32_t originalEnd = 0;

        bool operator==(const Run&) const = default;
    };

    QByteArray text;
    // Indexed by SearchField.
    std::array<Field, 5> fields{};
    // Every field's runs, in the order of `text`.
    QList<Run> runs;
    // False for a text too long for the offsets of `runs` (none are kept).
    bool runsAreKnown = true;
    // True when a byte search over `text` gives the same answer as a character
    // search: every code point lies in the ASCII, Latin-1 punctuation or
    // general punctuation and currency ranges (no combining or joining code
    // point can follow a match there).
    bool isPlain = false;

    bool operator==(const Folded&) const = default;

    // The test behind `isPlain`, for UTF-8 bytes and for text.
    static bool isPlainText(QByteArrayView utf8);
    static bool isPlainText(QStringView text);
};

// Folds case (full case folding), diacritics (every nonspacing mark after
// canonical decomposition) and width (wide and narrow compatibility forms);
// the result is in NFC.
QString fold(QStringView text);
// The fold as UTF-8, written straight from a table for text below U+0300.
QByteArray foldToUtf8(QStringView text);
// The same fold made by the normalisers over the whole text, without the
// shortcuts `fold` takes for ASCII and for Latin text below U+0300: the two
// give the same text, this one slower.
QString foldByNormalizers(QStringView text);

// Title, tidy text, raw text, the tags joined with blanks and the summary,
// joined with line breaks. Nothing else of an entry is searchable.
QString searchableText(const Entry& entry);
// The folded searchable text of an entry; counted by `foldedEntryCount`.
Folded foldedSearchableText(const Entry& entry);
// How many entries' searchable texts this process has folded so far. Folding
// is the costly step of a search; the counter shows where work was reused.
std::uint64_t foldedEntryCount();

// The folded query split at white space and line breaks, each piece stripped
// of its leading "#"; empty pieces are dropped. Duplicates are kept.
QStringList tokenize(const QString& query);

// The tokens of a query, made ready once for matching many folded texts.
class Query {
public:
    explicit Query(const QString& query);

    bool hasTokens() const { return !m_tokens.isEmpty(); }
    QStringList tokens() const;
    // Whether the folded text holds every token, each as whole characters.
    bool isMatchedBy(const Folded& folded) const;
    // Whether the folded text holds every token's bytes somewhere, whole
    // characters or not: a thumbs-up finds a thumbs-up with a skin tone.
    // Writes where each of the first `noted` tokens first occurs (a byte
    // offset in `folded.text`) to `firstHits`, or -1 where that first
    // occurrence is not of whole characters; a passage is placed there
    // without searching the text again.
    bool holdsBytesOf(const Folded& folded, qsizetype* firstHits, qsizetype noted) const;

private:
    struct Token {
        QString text;
        QByteArray utf8;
        bool isPlain = false;
    };
    QList<Token> m_tokens;
};

// Whether a folded token occurs in a folded text as a run of whole characters
// (canonically equivalent forms match). Both must come from `fold`.
bool occurs(QStringView token, QStringView foldedText);

// Where a folded token (as UTF-8) first occurs, as whole characters, in one
// field of a folded searchable text.
struct FieldHit {
    bool found = false;
    // The UTF-16 offset of the hit in the field's own text. Known for a hit
    // that starts where the field folded character for character, and, given
    // the field's text, for any hit.
    std::optional<qsizetype> offset;
};
// `fieldText`, when given, is the text the field was folded from.
FieldHit findInField(const Folded& folded, SearchField field, QByteArrayView token,
                     std::optional<QStringView> fieldText = std::nullopt);

// Whether every text holding all of `tokens` holds all of `previous`, so
// that a search for `tokens` need only look among the hits of `previous`:
// each previous token begins the token at its place, ending on a character
// boundary of it, and further tokens only narrow the hits.
bool refines(const QStringList& tokens, const QStringList& previous);

// The field of a folded searchable text that holds byte `at` of its text.
SearchField fieldAt(const Folded& folded, qsizetype at);
// The UTF-16 offset in a field's own text of a whole-character hit starting
// at byte `at` of the folded text, known as for `FieldHit::offset`.
std::optional<qsizetype> offsetInField(const Folded& folded, SearchField field, qsizetype at,
                                       std::optional<QStringView> fieldText = std::nullopt);

// Where a folded token first occurs, as whole characters, in the folded form
// of `text`: the UTF-16 start and length of the characters of `text` that
// fold to it. Nothing when it does not occur.
std::optional<std::pair<qsizetype, qsizetype>> locate(QStringView token, QStringView text);

// Whether the text holds a wide or narrow form (a full-width letter, a
// half-width kana, the ideographic space), which folding makes plain.
bool hasWidthForms(QStringView text);
// As `locate`, for a word as typed (not folded) and a text, telling wide and
// narrow forms from their plain ones: case and accents alone do not matter.
std::optional<std::pair<qsizetype, qsizetype>> locateKeepingWidth(QStringView word, QStringView text);

// The entries whose folded searchable text holds every token of the query, in
// their given order; all of them when the query has no tokens. Folds every
// entry on every call.
QList<Entry> filter(const QList<Entry>& entries, const QString& query);

struct DayGroup {
    // The start of the day in the time zone it was grouped in.
    QDateTime day;
    // Newest first; equal creation times by id, greater id first.
    QList<Entry> entries;

    bool operator==(const DayGroup&) const = default;
};
// Entries grouped by the day of their creation in the time zone, newest day first.
QList<DayGroup> groupByDay(const QList<Entry>& entries,
                           const QTimeZone& timeZone = QTimeZone::systemTimeZone());

// A short single-line passage of `text` around the hit at UTF-16 offset
// `hitStart` of `hitLength` code units, at most `maxChars` user-perceived
// characters long including the "…" put where the text was cut.
QString passage(const QString& text, qsizetype hitStart, qsizetype hitLength, int maxChars);

// The folded searchable texts of a set of entries, kept between searches so
// that bringing the index up to date folds only the entries that changed. A
// value: copies are independent.
class Index {
public:
    Index() = default;
    // An index brought up to date with the entries.
    explicit Index(const QList<Entry>& entries);

    // Makes the index hold exactly these entries (the first of repeated ids
    // wins) and returns how many of them were folded anew. The same entries
    // in the same order change nothing.
    qsizetype update(const QList<Entry>& entries);
    // The same, the entries that changed folded in runs spread over the
    // chunks' threads; the documents are exactly those of the serial update.
    qsizetype update(const QList<Entry>& entries, const ParallelChunks& chunks);

    // The ids of the last update, in the order the entries were given.
    const QStringList& ids() const { return m_ids; }
    qsizetype count() const { return m_ids.size(); }
    bool isEmpty() const { return m_ids.isEmpty(); }
    bool contains(const QString& id) const { return m_positions.contains(id); }
    // The id's position in `ids`; -1 for an id the index does not hold.
    qsizetype position(const QString& id) const { return m_positions.value(id, -1); }

    // The entries that hold every token of the query, in their given order. An
    // entry the index does not hold, or whose text changed since the last
    // update, is folded for this call only.
    QList<Entry> filter(const QList<Entry>& entries, const QString& query) const;
    // The indexed ids, in `ids` order, whose documents hold every token.
    QStringList filter(const QString& query) const;
    // The same, matched in runs of at least 256 documents spread over the
    // chunks' threads.
    QStringList filter(const QString& query, const ParallelChunks& chunks) const;
    // The same as positions in `ids`.
    QList<qsizetype> matchingPositions(const QString& query, const ParallelChunks& chunks) const;

    // The folded searchable text of the document at a position in `ids` when
    // it was made from the entry as it is now; null otherwise.
    const Folded* folded(qsizetype position, const Entry& entry) const;
    // The folded searchable text of the document at a position in `ids`, as
    // the filters match it.
    const Folded& folded(qsizetype position) const { return m_documents[position].folded; }

    // A passage of the entry's indexed text around the earliest hit of the
    // query, searched in the text as shown; the start of the text when nothing
    // is hit. Absent for an id the index does not hold or `maxChars` below 1.
    std::optional<QString> snippet(const QString& id, const QString& query, int maxChars) const;

    // The heap bytes the index holds of its own: its tables and the folded
    // texts. The entries' texts it shares with the entries are not counted.
    qsizetype memoryBytes() const;

private:
    // The part of an entry that its searchable text depends on.
    struct Source {
        qint64 revision = 0;
        QString title;
        std::optional<EntryText> tidy;
        EntryText raw;
        QStringList tags;
        std::optional<EntryText> summary;

        static Source of(const Entry& entry);
        // Equality with the entry's fields, compared in place.
        bool describes(const Entry& entry) const;
        // Whether the texts are the entry's own, shared rather than equal.
        bool sharesTextsWith(const Entry& entry) const;
    };
    struct Document {
        QString id;
        Source source;
        Folded folded;
    };

    // The update, folding on the chunks' threads when they are given.
    qsizetype updateOn(const QList<Entry>& entries, const ParallelChunks* chunks);
    // Positions of the documents holding every token; null when the query has
    // no tokens.
    std::optional<QList<qsizetype>> matching(const QString& query, const ParallelChunks* chunks) const;
    QStringList idsAt(const std::optional<QList<qsizetype>>& positions) const;
    const Document* document(const QString& id) const;
    // Whether the entries have the ids of the documents, in their order.
    bool hasTheSameIDs(const QList<Entry>& entries) const;

    // In `ids` order; `m_positions` finds an id's document.
    QList<Document> m_documents;
    QHash<QString, qsizetype> m_positions;
    QStringList m_ids;
};

} // namespace EntrySearch

} // namespace jg
