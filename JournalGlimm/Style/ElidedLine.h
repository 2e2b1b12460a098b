#pragma once

#include <QString>

class QFontMetricsF;

namespace jg {

// One line of a text of any length elided at its end to a width. Only the
// text's start is laid out: eliding shapes all it is given, and a title
// stored as long as a whole text would stop the window at every paint.
namespace ElidedLine {

// More code units than any line of any window shows.
inline constexpr qsizetype laidOutUnits = 1000;

QString rightElided(const QString& text, const QFontMetricsF& metrics, qreal width);

} // namespace ElidedLine

} // namespace jg
