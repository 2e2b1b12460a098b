#pragma once

class QTextDocument;

namespace jg {

// The room between the lines of an entry's words, wherever the entry page
// shows them: in its editor, its raw text and the words that arrive while it
// is processed. It comes on top of the font's own line spacing.
namespace SpacedLines {

inline constexpr double spacing = 6;

// Spaces every line of `document`, as no step of its undo history. Lines
// typed or pasted later take the spacing of the line they split from, so
// only a document whose text was just replaced needs it; switching undo off
// for the change clears the history, which such a document does not have.
void apply(QTextDocument& document);

} // namespace SpacedLines

} // namespace jg
