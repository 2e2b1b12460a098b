/*
 * Paints a button as a capsule within a larger widget, whose margins leave room for the shadow.
 * One function, layout, measures the label for the size hint, the hit test and the painting, so
 * the three agree. Hover, press and enabled changes go to updateMotion, which sets targets for two
 * animations; their ticks store m_liftProgress and m_scale and ask for a repaint. shownLook then
 * blends the resting and hovered looks by the progress, and paintEvent draws shadows, fill,
 * overlay, border and label in that order.
 */
#include "JournalGlimm/MainWindow/ToolbarCapsule.h"

#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/ShadowCache.h"
#include "JournalGlimm/Style/SpringAnimation.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace jg {

namespace {

// The standard ease-out curve: quick off the mark, gentle at the end.
QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The first control point lies on the start and the second is level with the end, so the curve
    // flattens out there.
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

QSizeF partSize(const ToolbarCapsule::Part& part)
{
    switch (part.kind) {
    case ToolbarCapsule::Part::Kind::dot:
    case ToolbarCapsule::Part::Kind::stopSquare:
        return {ToolbarCapsule::markSide, ToolbarCapsule::markSide};
    case ToolbarCapsule::Part::Kind::symbol:
        return {ToolbarCapsule::symbolSide, ToolbarCapsule::symbolSide};
    case ToolbarCapsule::Part::Kind::text:
        break;
    }
    // Whole pixels, so the capsule is exactly as wide as it paints.
    return {std::ceil(QFontMetricsF(ToolbarCapsule::labelFont()).horizontalAdvance(part.value)),
            CapsuleLook::height};
}

QRectF centredSquare(const QRectF& box, double side)
{
    return {box.center() - QPointF(side / 2, side / 2), QSizeF(side, side)};
}

} // namespace

QFont ToolbarCapsule::labelFont()
{
    return Typography::systemFont(textSize, QFont::DemiBold);
}

QMarginsF ToolbarCapsule::shadowRoom()
{
    // The widest shadow (12 px, 3 px down) fades below 2 % within this
    // room; the lift takes 1 px of the top.
    return {10, 8, 10, 14};
}

// Places the parts from left to right in coordinates that start at the capsule's own corner. With
// padding 12, spacing 6 and parts 10 and 40 wide they begin at 12 and 28, and the capsule is 28 +
// 40 + 12 = 80 wide. A label without parts gives twice the padding.
ToolbarCapsule::Layout ToolbarCapsule::layout(const Label& label)
{
    Layout layout;
    double x = label.padding;
    for (qsizetype index = 0; index < label.parts.size(); ++index) {
        const Part& part = label.parts.at(index);
        if (index > 0) {
            x += label.spacing;
        }
        const QSizeF size = partSize(part);
        layout.parts.append(QRectF(QPointF(x, (CapsuleLook::height - size.height()) / 2), size));
        x += size.width();
    }
    layout.capsule = QRectF(0, 0, x + label.padding, CapsuleLook::height);
    return layout;
}

ToolbarCapsule::ToolbarCapsule(QWidget* parent)
    : QAbstractButton(parent), m_liftMotion(new QVariantAnimation(this)),
      m_pressMotion(new SpringAnimation(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    // Without tracking, moves arrive only while a mouse button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    m_liftMotion->setDuration(int(liftSeconds * 1000));
    m_liftMotion->setEasingCurve(easeOut());
    connect(m_liftMotion, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_liftProgress = value.toDouble();
        update();
    });
    connect(m_pressMotion, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_scale = value.toDouble();
        update();
    });
    // The button's down state has changed by the time these signals come, so updateMotion reads
    // the new one.
    connect(this, &QAbstractButton::pressed, this, &ToolbarCapsule::updateMotion);
    connect(this, &QAbstractButton::released, this, &ToolbarCapsule::updateMotion);
}

void ToolbarCapsule::setLabel(const Label& label)
{
    if (label == m_label) {
        return;
    }
    // Compared before m_label is replaced; a label of equal size needs a repaint but no new layout
    // around the button.
    const bool resized = layout(label).capsule.size() != layout(m_label).capsule.size();
    m_label = label;
    if (resized) {
        updateGeometry();
    }
    update();
}

QRectF ToolbarCapsule::capsuleRect() const
{
    const QMarginsF room = shadowRoom();
    return layout(m_label).capsule.translated(room.left(), room.top());
}

CapsuleLook ToolbarCapsule::shownLook() const
{
    // The blend uses the unpressed looks alone; a press shows through the scale, which the spring
    // supplies.
    CapsuleLook look = CapsuleLook::blend(styleLook(false, false), styleLook(true, false), m_liftProgress);
    look.scale = m_scale;
    return look;
}

QSize ToolbarCapsule::sizeHint() const
{
    // A capsule 80 wide asks for 10 + 80 + 10 = 100.
    const QRectF outer = capsuleRect().marginsAdded(shadowRoom());
    return {int(std::ceil(outer.width())), int(std::ceil(outer.height()))};
}

// QAbstractButton asks this before it takes a press, so clicks on the shadow room or outside the
// rounded ends do not press the button.
bool ToolbarCapsule::hitButton(const QPoint& position) const
{
    return ContinuousCorners::capsule(capsuleRect()).contains(QPointF(position));
}

void ToolbarCapsule::mouseMoveEvent(QMouseEvent* event)
{
    setHovering(hitButton(event->position().toPoint()));
    QAbstractButton::mouseMoveEvent(event);
}

void ToolbarCapsule::leaveEvent(QEvent* event)
{
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void ToolbarCapsule::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    // Whether the capsule lifts depends on the enabled state too, so the target is worked out
    // again.
    if (event->type() == QEvent::EnabledChange) {
        updateMotion();
        update();
    }
}

void ToolbarCapsule::setHovering(bool hovering)
{
    if (hovering == m_hovering) {
        return;
    }
    m_hovering = hovering;
    updateMotion();
    hoveringChanged();
    update();
}

void ToolbarCapsule::updateMotion()
{
    const double liftTarget = CapsuleState{m_hovering, isEnabled()}.isLifted(isDown()) ? 1 : 0;
    const double scaleTarget = styleLook(m_hovering, isDown()).scale;
    if (StyleEnvironment::reducesMotion()) {
        // Nothing moves: the shadow and the tint change at once.
        m_liftMotion->stop();
        m_pressMotion->stop();
        // The targets move along with the values, so that the comparisons below stay right once
        // motion is allowed again.
        m_liftTarget = m_liftProgress = liftTarget;
        m_scaleTarget = m_scale = scaleTarget;
        update();
        return;
    }
    // Only a new target starts the motion, so repeated calls do not restart it. It begins at the
    // progress shown: a hover that ends at 0.4 runs from 0.4 back to 0 without a jump.
    if (liftTarget != m_liftTarget) {
        m_liftTarget = liftTarget;
        m_liftMotion->stop();
        m_liftMotion->setStartValue(m_liftProgress);
        m_liftMotion->setEndValue(liftTarget);
        m_liftMotion->start();
    }
    if (scaleTarget != m_scaleTarget) {
        m_scaleTarget = scaleTarget;
        // From the scale shown, which reduce motion may have set without it.
        m_pressMotion->jumpTo(m_scale);
        m_pressMotion->springTo(scaleTarget, SpringCurve{pressResponse, pressDamping});
    }
}

void ToolbarCapsule::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const CapsuleLook resting = styleLook(false, false);
    const CapsuleLook look = shownLook();
    painter.setOpacity(look.opacity);
    const QRectF capsule = capsuleRect().translated(0, -look.lift);
    // Moves the origin to the centre and back, so that the scale shrinks the capsule evenly
    // instead of towards the widget's corner.
    painter.translate(capsule.center());
    painter.scale(look.scale, look.scale);
    painter.translate(-capsule.center());

    // The resting and the lifted shadow cross-fade: two blurs that are made
    // once, instead of a new blur for every step of the lift.
    paintShadow(painter, capsule, resting, 1 - m_liftProgress);
    paintShadow(painter, capsule, styleLook(true, false), m_liftProgress);

    const QPainterPath shape = ContinuousCorners::capsule(capsule);
    QLinearGradient fill(capsule.topLeft(), capsule.bottomLeft());
    fill.setColorAt(0, look.fillTop);
    fill.setColorAt(1, look.fillBottom);
    painter.fillPath(shape, fill);
    if (look.overlay.alpha() > 0) {
        painter.fillPath(shape, look.overlay);
    }
    if (look.borderWidth > 0) {
        painter.fillPath(ContinuousCorners::capsuleBorder(capsule, look.borderWidth), look.border);
    }
    paintLabel(painter, capsule, look.label);
}

void ToolbarCapsule::paintShadow(QPainter& painter, const QRectF& capsule, const CapsuleLook& look,
                                 double share) const
{
    // At a progress of 0.25, a resting opacity of 0.2 counts for 0.2 * 0.75 = 0.15.
    const double opacity = look.shadowOpacity * share;
    if (opacity <= 0 || look.shadowRadius <= 0) {
        return;
    }
    // A QImage shares its pixels until it is written to, so tinting this one leaves other holders
    // of the same image unchanged.
    QImage shadow = ShadowCache::shadow(capsule.size(), capsule.height() / 2, look.shadowRadius, 1,
                                        painter.device()->devicePixelRatio());
    {
        // Keeps the blur's coverage and gives it the shadow's colour.
        QPainter tint(&shadow);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(QRectF(QPointF(0, 0), shadow.deviceIndependentSize()), look.shadowColor);
    }
    const double spread = ShadowCache::spread(look.shadowRadius);
    painter.save();
    // Multiplied, not replaced, so the look's overall opacity applies to the shadow as well.
    painter.setOpacity(painter.opacity() * opacity);
    // The image reaches beyond the capsule by the spread on each side: with the capsule at (10,
    // 8), a spread of 12 and an offset of 3 it is drawn at (-2, -1).
    painter.drawImage(capsule.topLeft() - QPointF(spread, spread) + QPointF(0, look.shadowOffsetY), shadow);
    painter.restore();
}

void ToolbarCapsule::paintLabel(QPainter& painter, const QRectF& capsule, const QColor& color) const
{
    const Layout parts = layout(m_label);
    painter.setFont(labelFont());
    for (qsizetype index = 0; index < m_label.parts.size(); ++index) {
        const Part& part = m_label.parts.at(index);
        // Boxes start at the capsule's corner, so adding its lifted position makes the label rise
        // with it.
        const QRectF box = parts.parts.at(index).translated(capsule.topLeft());
        switch (part.kind) {
        case Part::Kind::dot: {
            QPainterPath dot;
            dot.addEllipse(centredSquare(box, dotSide));
            painter.fillPath(dot, color);
            break;
        }
        case Part::Kind::stopSquare:
            painter.fillPath(ContinuousCorners::roundedRect(centredSquare(box, stopSide), stopRadius), color);
            break;
        case Part::Kind::symbol:
            Symbols::paint(painter, box, part.value, color);
            break;
        case Part::Kind::text:
            painter.setPen(color);
            painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, part.value);
            break;
        }
    }
}

} // namespace jg
