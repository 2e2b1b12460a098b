/*
 * Lays out and paints a capsule with a symbol and a title, using the same padding constants for
 * the size hint and the drawing. Hover is tracked in m_hovered, while the pressed state comes from
 * QAbstractButton. Both change only the painting, never the widget's geometry, so neighbours in a
 * layout stay put.
 */
#include "JournalGlimm/Home/CapsuleButton.h"

#include "JournalGlimm/Home/HomeFonts.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/DynamicColor.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"

#include <cmath>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

namespace {

constexpr double sidePadding = 10;
constexpr double verticalPadding = 4;
constexpr double symbolSide = 12;
constexpr double symbolGap = 5;
constexpr double pressedScale = 0.97;
// Room above for the 1 px lift.
constexpr int liftRoom = 1;

} // namespace

// Only the tint's address is kept, so the DynamicColor must outlive the button.
CapsuleButton::CapsuleButton(const QString& title, const QString& systemImage, const DynamicColor& tint,
                             QWidget* parent)
    : QAbstractButton(parent), m_systemImage(systemImage), m_tint(&tint)
{
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CapsuleButton::setTitle(const QString& title)
{
    setText(title);
    setAccessibleName(title);
    // The title's width is part of sizeHint(), so the layout has to ask again.
    updateGeometry();
    update();
}

void CapsuleButton::setSystemImage(const QString& systemImage)
{
    m_systemImage = systemImage;
    // A repaint is enough: every symbol takes the same 12 px square.
    update();
}

QSize CapsuleButton::sizeHint() const
{
    const QFontMetricsF metrics(HomeFonts::callout());
    // A title 40 px wide gives 10 + 12 + 5 + 40 + 10 = 77. With a 16 px font height, the capsule
    // is 16 + 8 = 24 high and the widget 25.
    const double width =
        sidePadding + symbolSide + symbolGap + metrics.horizontalAdvance(text()) + sidePadding;
    const double height = std::max(metrics.height(), symbolSide) + 2 * verticalPadding;
    return {int(std::ceil(width)), int(std::ceil(height)) + liftRoom};
}

void CapsuleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    const bool moves = !StyleEnvironment::reducesMotion();
    // At rest the capsule starts 1 px down; the hover lift moves it to the top edge, where it
    // would be clipped without that room.
    QRectF capsule(0, liftRoom, width(), height() - liftRoom);
    if (moves && m_hovered && isEnabled() && !isDown()) {
        capsule.translate(0, -liftRoom);
    }
    if (moves && isDown()) {
        // Moving the centre to the origin around the scaling makes the capsule shrink evenly
        // instead of towards the top left corner.
        const QPointF center = capsule.center();
        painter.translate(center);
        painter.scale(pressedScale, pressedScale);
        painter.translate(-center);
    }
    painter.fillPath(ContinuousCorners::capsule(capsule), Palette::paper().resolve(dark));
    painter.fillPath(ContinuousCorners::capsuleBorder(capsule, 1), Palette::rule().resolve(dark));

    const QColor& tint = m_tint->resolve(dark);
    const QRectF content = capsule.adjusted(sidePadding, verticalPadding, -sidePadding, -verticalPadding);
    // In a widget 25 px high the capsule spans 1 to 25, its centre is 13 and the symbol runs from
    // 7 to 19.
    const QRectF symbol(content.left(), content.center().y() - symbolSide / 2, symbolSide, symbolSide);
    Symbols::paint(painter, symbol, m_systemImage, tint);
    painter.setFont(HomeFonts::callout());
    painter.setPen(tint);
    painter.drawText(content.adjusted(symbolSide + symbolGap, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

void CapsuleButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void CapsuleButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

} // namespace jg
