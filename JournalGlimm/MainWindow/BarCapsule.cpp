/*
 * Paints a white symbol and title over a translucent white capsule. The constructor hands layout()
 * to the base class, and paintEvent() takes its rectangles from parts(). Layout and drawing both
 * get their font from font(), so the room for the title fits the weight it is drawn in.
 */
#include "JournalGlimm/MainWindow/BarCapsule.h"

#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"

#include <QPainter>

namespace jg {

QFont BarCapsule::font(bool emphasized)
{
    return Typography::systemFont(textSize, emphasized ? QFont::DemiBold : QFont::Medium);
}

BarCapsule::Layout BarCapsule::layout(const QString& title, bool emphasized)
{
    return SymbolCapsule::layout(title, font(emphasized), {height, padding, spacing, symbolSide});
}

BarCapsule::BarCapsule(QString title, QString systemImage, bool emphasized, QWidget* parent)
    : SymbolCapsuleButton(std::move(title), std::move(systemImage), emphasized, &BarCapsule::layout, parent)
{
}

void BarCapsule::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        // Set before anything is drawn, so it dims fill, symbol and title alike and multiplies
        // with the fill's own opacity: 0.2 becomes 0.1, and 0.28 becomes 0.14.
        painter.setOpacity(disabledOpacity);
    }
    const Layout drawn = parts();
    painter.fillPath(ContinuousCorners::capsule(drawn.capsule),
                     Palette::withOpacity(Qt::white, emphasized() ? emphasizedFillOpacity : fillOpacity));
    Symbols::paint(painter, drawn.symbol, systemImage(), Qt::white);
    painter.setFont(font(emphasized()));
    painter.setPen(Qt::white);
    painter.drawText(drawn.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title());
}

} // namespace jg
