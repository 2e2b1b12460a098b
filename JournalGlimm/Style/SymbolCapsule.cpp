/*
 * Lays out a symbol and then a title from left to right, and closes the capsule around them.
 */
#include "JournalGlimm/Style/SymbolCapsule.h"

#include <cmath>
#include <QFontMetricsF>

namespace jg::SymbolCapsule {

Layout layout(const QString& title, const QFont& font, const Measures& measures)
{
    const double textWidth = std::ceil(QFontMetricsF(font).horizontalAdvance(title));
    Layout layout;
    layout.symbol = QRectF(measures.padding, (measures.height - measures.symbolSide) / 2, measures.symbolSide,
                           measures.symbolSide);
    layout.title = QRectF(layout.symbol.right() + measures.spacing, 0, textWidth, measures.height);
    // With padding 10, symbol side 12, spacing 6 and a title 40.3 wide, the title starts at 28,
    // takes 41, and the capsule is 79 wide.
    layout.capsule = QRectF(0, 0, layout.title.right() + measures.padding, measures.height);
    return layout;
}

} // namespace jg::SymbolCapsule
