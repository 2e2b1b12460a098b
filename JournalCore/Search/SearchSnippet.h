#pragma once

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Search/EntrySearch.h"

#include <optional>
#include <QList>
#include <QString>

namespace jg {

// A word of a query as passages look for it.
struct SearchWord {
    QString folded;
    QByteArray utf8;
    // User-perceived characters of the word as typed.
    qsizetype characters = 0;
    // The word as typed, for a search that keeps width.
    QString typed;
    bool hasWidthForms = false;
};

// The short passage a search result shows under its title: a stretch of the
// entry's text around the first word of the query found in it. Made once per
// query and then cut for every hit; safe to use from several threads at once.
class SearchSnippet {
public:
    // The words of the query: split at white space, "#" trimmed from both ends.
    // Passages are `length` characters long, not counting the "…" marks.
    SearchSnippet(const QString& query, int length);

    // The words are tried in order: the first found in the entry's display
    // text, raw text or summary gives the passage, starting a third of the
    // room the word leaves before the hit, on one line, with "…" where the
    // text was cut. Nothing when the title holds the word tried (the title
    // already shows the hit) or no word is found. Case and accents do not
    // matter, width does (the index also finds "abc" in "ＡＢＣ", a passage
    // does not), and only whole characters count. `folded`, the entry's folded searchable text as the
    // index holds it, spares folding the entry's texts again.
    std::optional<QString> passage(const Entry& entry, const EntrySearch::Folded* folded = nullptr) const;
    // The same, placed at the hits the matcher found: `firstHits` holds, for
    // the first query tokens, where each first occurs in `folded` (the entry's
    // own folded text), as `EntrySearch::Query::holdsBytesOf` writes them. A
    // word that is not the token at its place, or whose hit is not of whole
    // characters or may be one of width alone, is searched for as above.
    std::optional<QString> passage(const Entry& entry, const EntrySearch::Folded& folded,
                                   const QStringList& tokens, const qsizetype* firstHits,
                                   qsizetype hitCount) const;

    static std::optional<QString> passage(const Entry& entry, const QString& query, int length);

private:
    using Word = SearchWord;

    // The passage of the words from `firstWord` on, each searched for.
    std::optional<QString> passageFrom(const Entry& entry, const EntrySearch::Folded* folded,
                                       qsizetype firstWord) const;

    QList<Word> m_words;
    int m_length;
};

} // namespace jg
