/*
 * Merges a fixed line distance into every block of a document while its undo recording is off.
 */
#include "JournalGlimm/EntryPage/SpacedLines.h"

#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace jg {

void SpacedLines::apply(QTextDocument& document)
{
    QTextBlockFormat spaced;
    spaced.setLineHeight(spacing, QTextBlockFormat::LineDistanceHeight);
    QTextCursor all(&document);
    all.select(QTextCursor::Document);
    // The caller's setting comes back below, whether it was on or off.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    all.mergeBlockFormat(spaced);
    document.setUndoRedoEnabled(undo);
}

} // namespace jg
