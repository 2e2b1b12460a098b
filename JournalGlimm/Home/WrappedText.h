#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace jg {

// Text broken into the lines a width holds, for the views that paint their
// own text: at word boundaries where it can, anywhere in a word too long for
// a line.
namespace WrappedText {

// At most `maximumLines` lines (0: no limit); the last one ends cut short
// with an ellipsis when the text needs more.
QStringList lines(const QString& text, const QFont& font, double width, int maximumLines);

} // namespace WrappedText

} // namespace jg
