/*
 * Paints a fixed-size tool button in two passes: the style draws an empty button panel, then
 * paintContent() draws over it. A subclass names the symbol and may replace its colour or the
 * whole content. The colour is resolved on every paint, so no coloured picture is kept that could
 * go stale.
 */
#include "JournalGlimm/MainWindow/ToolbarSymbolButton.h"

#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"

#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace jg {

ToolbarSymbolButton::ToolbarSymbolButton(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToolbarSymbolButton::sizeHint() const
{
    return {int(boxWidth) + 10, 30};
}

QRectF ToolbarSymbolButton::contentBox() const
{
    // In a button 32 px wide the centre is at 16, so the 22 px box runs from 5 to 27.
    const QRectF bounds(rect());
    return {bounds.center().x() - boxWidth / 2, bounds.top(), boxWidth, bounds.height()};
}

QColor ToolbarSymbolButton::symbolColor() const
{
    return Palette::ink().resolve(StyleEnvironment::isDark(this));
}

void ToolbarSymbolButton::paintContent(QPainter& painter, const QRectF& box)
{
    const QRectF square(box.center() - QPointF(symbolSide / 2, symbolSide / 2),
                        QSizeF(symbolSide, symbolSide));
    Symbols::paint(painter, square, symbol(), symbolColor());
}

void ToolbarSymbolButton::paintEvent(QPaintEvent*)
{
    {
        // Only the panel: the content is painted below, and a pull-down
        // shows no arrow.
        QStylePainter panel(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.features &= ~QStyleOptionToolButton::HasMenu;
        option.icon = {};
        option.text.clear();
        panel.drawComplexControl(QStyle::CC_ToolButton, option);
    }
    // The panel's painter has gone out of scope by here, since a widget takes only one active
    // painter at a time.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        painter.setOpacity(disabledOpacity);
    }
    paintContent(painter, contentBox());
}

} // namespace jg
