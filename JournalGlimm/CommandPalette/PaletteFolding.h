#pragma once

#include <QByteArray>
#include <QStringView>

namespace jg {

// The palette's folding: the text folded as the sidebar search folds it
// (EntrySearch::fold), as UTF-8. Most of a journal is written below U+0300
// (ASCII and the Latin letters with their accents precomposed); such text
// holds no combining mark and nothing that composes, so each character folds
// on its own and is looked up in a table instead of going through the
// normalisers. Any other text takes the general path; both give the same bytes.
namespace PaletteFolding {

QByteArray fold(QStringView text);

// The general path alone, for comparison.
QByteArray foldInGeneral(QStringView text);

} // namespace PaletteFolding

} // namespace jg
