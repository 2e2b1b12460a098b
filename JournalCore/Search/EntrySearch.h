#pragma once

#include "JournalCore/Entries/Entry.h"

#include <cstdint>
#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

namespace jg {

// Finding entries by the words of a query. Case, accents and character width
// never matter: the searchable text of an entry and the query are both folded
// before they are compared.
namespace EntrySearch {

// A folded searchable text, kept as contiguous UTF-8 so that a byte search can
// read it directly.
struct Folded {
    QByteArray text;
    // True when a byte search over `text` gives the same answer as a character
    // search: every code point lies in the ASCII, Latin-1 punctuation or
    // general punctuation and currency ranges (no combining or joining code
    // point can follow a match there).
    bool isPlain = false;

    bool operator==(const Folded&) const = default;

    static Folded make(const QString& foldedText);
    // The test behind `isPlain`, for UTF-8 bytes and for text.
    static bool isPlainText(QByteArrayView utf8);
    static bool isPlainText(QStringView text);
};

// Folds case (full case folding), diacritics (every nonspacing mark after
// canonical decomposition) and width (wide and narrow compatibility forms);
// the result is in NFC.
QString fold(QStringView text);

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

// Whether a folded token occurs in a folded text as a run of whole characters
// (canonically equivalent forms match). Both must come from `fold`.
bool occurs(QStringView token, QStringView foldedText);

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
    // wins) and returns how many of them were folded anew.
    qsizetype update(const QList<Entry>& entries);

    // The ids of the last update, in the order the entries were given.
    const QStringList& ids() const { return m_ids; }
    qsizetype count() const { return m_ids.size(); }
    bool isEmpty() const { return m_ids.isEmpty(); }
    bool contains(const QString& id) const { return m_documents.contains(id); }

    // The entries that hold every token of the query, in their given order. An
    // entry the index does not hold, or whose text changed since the last
    // update, is folded for this call only.
    QList<Entry> filter(const QList<Entry>& entries, const QString& query) const;
    // The indexed ids, in `ids` order, whose documents hold every token.
    QStringList filter(const QString& query) const;

    // A passage of the entry's indexed text around the earliest hit of the
    // query, searched in the text as shown; the start of the text when nothing
    // is hit. Absent for an id the index does not hold or `maxChars` below 1.
    std::optional<QString> snippet(const QString& id, const QString& query, int maxChars) const;

private:
    // The part of an entry that its searchable text depends on.
    struct Source {
        qint64 revision = 0;
        QString title;
        std::optional<QString> tidy;
        QString raw;
        QStringList tags;
        std::optional<QString> summary;

        static Source of(const Entry& entry);
        bool operator==(const Source&) const = default;
    };
    struct Document {
        Source source;
        Folded folded;
    };

    QStringList m_ids;
    QHash<QString, Document> m_documents;
};

} // namespace EntrySearch

} // namespace jg
