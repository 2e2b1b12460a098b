/*
 * Paints a circular button by hand and limits its clicks to that circle. circleIn() supplies the
 * same circle to paintEvent() and hitButton(), so what is seen and what can be pressed agree.
 * Enter and leave events set m_hovering, which fill() turns into the disc's opacity.
 */
#include "JournalGlimm/Insights/RoundIconButton.h"

#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"

#include <QPainter>
#include <QPainterPath>

namespace jg {

namespace {

QRectF circleIn(const QWidget* widget)
{
    // The largest centred circle that fits; at the fixed 26 by 26 size it fills the widget.
    const double side = std::min(widget->width(), widget->height());
    return QRectF((widget->width() - side) / 2, (widget->height() - side) / 2, side, side);
}

} // namespace

RoundIconButton::RoundIconButton(QString symbol, const QString& label, std::function<void()> action,
                                 QWidget* parent)
    : QAbstractButton(parent), m_symbol(std::move(symbol))
{
    setAttribute(Qt::WA_Hover);
    setFixedSize(diameter, diameter);
    setCursor(Qt::PointingHandCursor);
    // The button takes focus from the Tab key but not from a click.
    setFocusPolicy(Qt::TabFocus);
    setToolTip(label);
    setAccessibleName(label);
    if (action) {
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
}

QColor RoundIconButton::fill(bool dark) const
{
    return Palette::withOpacity(Palette::paperDeep().resolve(dark), m_hovering ? 1.0 : 0.0);
}

void RoundIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    const QRectF circle = circleIn(this);
    QPainterPath disc;
    disc.addEllipse(circle);
    painter.fillPath(disc, fill(dark));
    QPainterPath ring;
    ring.addEllipse(circle);
    // Under QPainterPath's default odd-even rule, the area inside both ellipses stays empty.
    // Circles 26 and 24 px across therefore leave a band 1 px wide.
    ring.addEllipse(circle.adjusted(ringWidth, ringWidth, -ringWidth, -ringWidth));
    painter.fillPath(ring, Palette::rule().resolve(dark));
    const QRectF symbol(circle.center() - QPointF(symbolSize / 2, symbolSize / 2),
                        QSizeF(symbolSize, symbolSize));
    Symbols::paint(painter, symbol, m_symbol, Palette::inkSoft().resolve(dark));
    // The focus mark tints the same band over the rule colour, so gaining focus moves nothing.
    if (hasFocus()) {
        painter.fillPath(ring, Palette::withOpacity(Palette::accent().resolve(dark), 0.6));
    }
}

void RoundIconButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void RoundIconButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

bool RoundIconButton::hitButton(const QPoint& position) const
{
    QPainterPath disc;
    disc.addEllipse(circleIn(this));
    // Tests the pixel's centre: the corner pixel (0, 0) becomes (0.5, 0.5), about 17.7 px from the
    // centre at (13, 13), which is outside the radius of 13.
    return disc.contains(QPointF(position) + QPointF(0.5, 0.5));
}

void RoundIconButton::setHovering(bool hovering)
{
    if (m_hovering != hovering) {
        m_hovering = hovering;
        update();
    }
}

} // namespace jg
