#include "JournalGlimm/Style/ElidedLine.h"

#include <QFontMetricsF>

namespace jg {

QString ElidedLine::rightElided(const QString& text, const QFontMetricsF& metrics, qreal width)
{
    if (text.size() <= laidOutUnits) {
        return metrics.elidedText(text, Qt::ElideRight, width);
    }
    qsizetype end = laidOutUnits;
    if (text[end].isLowSurrogate()) {
        --end;
    }
    // The ellipsis stays even where the start fits whole: the rest is cut.
    return metrics.elidedText(text.left(end) + QChar(0x2026), Qt::ElideRight, width);
}

} // namespace jg
