/*
 * Measures and paints one line from the same look, symbol first and text after it. The size comes
 * from the widget's font, the colour from the appearance at the moment of asking, so a switch
 * between light and dark needs only a repaint.
 */
#include "JournalGlimm/Style/SymbolLabel.h"

#include "JournalGlimm/Style/DynamicColor.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"

#include <algorithm>
#include <cmath>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

SymbolLabel::SymbolLabel(const QString& text, Look look, QWidget* parent)
    : QWidget(parent), m_text(text), m_look(std::move(look))
{
    setFont(m_look.font);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor SymbolLabel::color() const
{
    // The label keeps a bare pointer to the colour, which must be non-null and outlive it.
    return m_look.color->resolve(StyleEnvironment::isDark(this));
}

QSize SymbolLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    double width = metrics.horizontalAdvance(m_text);
    if (m_look.symbol) {
        width += m_look.symbolSide + m_look.symbolGap;
    }
    // One spare pixel: the antialiased edge of the last glyph is not cut.
    return {int(std::ceil(width)) + 1, int(std::ceil(std::max(metrics.height(), m_look.symbolSide)))};
}

void SymbolLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = color();
    double x = 0;
    if (m_look.symbol) {
        const double side = m_look.symbolSide;
        Symbols::paint(painter, QRectF(0, (height() - side) / 2, side, side), *m_look.symbol, tint);
        x = side + m_look.symbolGap;
    }
    painter.setFont(font());
    painter.setPen(tint);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     m_text);
}

} // namespace jg
