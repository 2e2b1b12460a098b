#pragma once

#include "JournalGlimm/Settings/PreferenceEnums.h"

#include <QList>
#include <QRadialGradient>
#include <QRectF>

class QPainter;

namespace jg {

// The glow behind the lock card: two soft radial washes, of the accent at the
// centre and of the warm colour low and to the right, as strong as the
// decoration level asks (none for minimal) and a little fainter in the dark.
namespace LockBackdrop {

// 1 for playful, 0.6 for calm, 0 for minimal.
double intensity(DecorationLevel decoration);

// Paints the washes over `rect` and returns them as drawn, first to last;
// nothing for minimal.
QList<QRadialGradient> paint(QPainter& painter, const QRectF& rect, DecorationLevel decoration, bool dark);

} // namespace LockBackdrop

} // namespace jg
