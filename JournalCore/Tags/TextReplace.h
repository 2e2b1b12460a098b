#pragma once

#include "JournalCore/Tags/ReplacePlan.h"

#include <optional>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <string>
#include <vector>

namespace jg {

class EntryStore;
namespace EntrySearch {
class Index;
}

// Journal-wide find and replace. Unlike search, it does not fold accents or
// width: both texts are put in Normalization Form C and compared scalar by
// scalar, by a lower-case key or exactly with match case, so a match spans
// exactly as many scalars as the find text. A match is accepted only when
// both its ends fall on character (grapheme-cluster) boundaries, so nothing
// inside a flag, a conjunct or a letter with its marks is ever replaced.
// Every function may run on any thread; the only shared state is the
// process-wide cache of lower-case keys, which guards itself.
namespace TextReplace {

// The entry takes part: not deleted, and done or failed in the pipeline.
bool isEligible(const Entry& entry);

// The text in Normalization Form C; an all-ASCII text as it is.
QString nfc(const QString& text);
// The text's Unicode scalars, in order; a lone surrogate reads as U+FFFD.
std::u32string scalars(QStringView text);

// The scalar's lower-case key: the scalar of its one-scalar lower-case form,
// or a key above every scalar shared by the scalars of one longer form.
quint32 lowercaseKey(char32_t scalar);

// A half-open range of scalar offsets into a normalised text.
struct ScalarRange {
    qsizetype start = 0;
    qsizetype end = 0;
    bool operator==(const ScalarRange&) const = default;
};

// One text (already normalised) prepared for matching.
struct Folded {
    std::u32string original;
    // One key per scalar of `original`.
    std::vector<quint32> keys;
    bool matchCase = false;

    Folded(const QString& normalized, bool matchCase);

    // Whether a character boundary lies before the scalar at `offset`.
    bool isCharacterBoundary(qsizetype offset) const;
    // The text again when every scalar is ASCII; empty otherwise.
    const QString& asciiText() const { return m_asciiText; }

private:
    // Below U+0300 only CR LF holds together, so such a text needs no break
    // iterator; any other text asks it about the offsets of hits alone.
    bool m_simple = true;
    QString m_asciiText;
    // The text as UTF-16 for the break iterator, and where each scalar
    // starts in it when some scalar takes two units; made on first need.
    mutable std::optional<QString> m_utf16;
    mutable std::vector<qsizetype> m_unitOffsets;
};

QList<ScalarRange> matches(const Folded& find, const Folded& text, bool wholeWords);
// The same for a text that is already normalised, without folding a text
// that is all ASCII: there scalars are UTF-16 units and the rule is plain
// ASCII case folding, so the text is searched where it lies.
QList<ScalarRange> matches(const Folded& find, const QString& normalized, bool wholeWords);
// The find text and the text are normalised and folded first.
QList<ScalarRange> matches(const QString& find, const QString& text, bool matchCase, bool wholeWords);
// Whether the rule accepts a match starting at UTF-16 offset `at` (the start
// of a scalar) of a normalised text, judged from the scalars there and the
// ones around them alone; its UTF-16 end when it does. Where matches overlap,
// the scan above keeps the earlier one.
std::optional<qsizetype> matchAt(const Folded& find, QStringView normalized, qsizetype at, bool wholeWords);

struct Replaced {
    QString text;
    qint64 count = 0;
    bool operator==(const Replaced&) const = default;
};

// A text without a match comes back exactly as given; one with a match comes
// back whole in Normalization Form C, the replacement (as typed) included.
Replaced replacing(const Folded& find, const QString& replacement, const QString& text, bool wholeWords);
Replaced replacing(const ReplaceQuery& query, const QString& text);

// The entry's matches per searched field; empty for an entry that does not
// take part.
ReplaceCounts counts(const ReplaceQuery& query, const Entry& entry);

// The preview over `entries` (only those that take part), each item with
// one snippet of context of `snippetRadius` scalars before the match and up
// to twice that after it. With the journal's search index, hits are looked
// for in the folded texts it holds and each is then judged on the entry's own
// text, so that a preview does not fold the journal again; an entry the index
// holds in an older form is folded for this call. The plan is the same with
// and without it.
ReplacePlan plan(const ReplaceQuery& query, const QList<Entry>& entries, qsizetype snippetRadius,
                 const EntrySearch::Index* index = nullptr);
ReplaceSnippet snippet(ReplaceField field, const std::u32string& scalars, ScalarRange match,
                       qsizetype radius);

// Replaces in the entries with these ids, one locked update each, matching
// again against what each entry holds now. Never throws: every entry's
// outcome is in the result.
ReplaceResult apply(const ReplaceQuery& query, const QStringList& ids, EntryStore& store,
                    const QDateTime& now);
// Restores, field by field, what a replace saved and nobody changed since.
ReplaceResult undo(const QList<ReplaceUndoRecord>& records, EntryStore& store, const QDateTime& now);

} // namespace TextReplace

} // namespace jg
