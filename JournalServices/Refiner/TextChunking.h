#pragma once

#include <optional>
#include <QString>
#include <QStringList>

namespace jg {

// Cuts a long entry text into parts that the language model tidies one
// request at a time. Cuts follow the text's own structure: paragraphs first,
// then sentences, then runs of whole words, and a single word only when it
// alone is longer than a part may be. Parts are balanced: instead of filling
// the first parts to the limit and leaving a short last one, the sizes are
// evened out over the number of parts.
//
// Every length, limit and count here is in user-perceived characters.
namespace TextChunker {

// How many parts a refinement asks for, and the largest part size it allows.
struct PartPlan {
    qsizetype count = 1;
    qsizetype cap = 1;

    bool operator==(const PartPlan&) const = default;
};

// The part plan for a text of `length` characters when parts hold up to
// `maxChars` characters and `concurrency` part requests run at once. The
// count is moved to whole batches of `concurrency` requests where it can be:
// one batch fewer when a quarter more room per part holds the text, else one
// batch more. 10,000 characters at 3000 and 4 give (4, 3000); 13,000 give
// (4, 3750); 16,000 give (8, 3000).
PartPlan partPlan(qsizetype length, qsizetype maxChars, qsizetype concurrency);

// The parts of a text, in text order, each trimmed and non-empty; none for a
// blank text and the trimmed text alone when it fits in `maxChars`. With
// `parts`, a text that greedy packing would fit in fewer parts is spread over
// up to that many; the parts are always as even as the units allow.
// Paragraphs in one part are joined by a blank line, sentences and word runs
// by one space. Never fails; a `maxChars` below 1 counts as 1.
QStringList chunks(const QString& text, qsizetype maxChars, std::optional<qsizetype> parts = std::nullopt);

// The end of a part as reading context for the request of the next part: the
// text itself when it has at most `length` characters; otherwise "…" and its
// last `length` characters, starting at the first whitespace among them (so
// that the context does not begin with a cut word) and trimmed.
QString tailContext(const QString& text, qsizetype length);

// A paragraph's sentences, trimmed, without empty ones; the whole paragraph
// when no sentence remains. Segmented as the current locale does.
QStringList sentences(const QString& paragraph);

// A sentence cut into runs of whole words of at most `maxChars` characters,
// words joined by single spaces; a word longer than `maxChars` is cut into
// pieces of `maxChars` characters and a rest that goes on as a word.
QStringList wordPieces(const QString& sentence, qsizetype maxChars);

} // namespace TextChunker

} // namespace jg
