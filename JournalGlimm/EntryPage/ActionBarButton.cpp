/*
 * Draws a symbol and title button by hand and runs two independent animations on it. Entering and
 * leaving the widget drive m_fade, which moves m_pill between 0 and 1 for the background.
 * setLabel() keeps the outgoing label in m_previous and drives m_labelChange from 0 to 1, and
 * paintEvent() mixes both labels by that value.
 */
#include "JournalGlimm/EntryPage/ActionBarButton.h"

#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Motion.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

namespace {

const QFont& titleFont()
{
    static const QFont font = Typography::systemFont(ActionBarButton::textSize, QFont::Medium);
    return font;
}

} // namespace

ActionBarButton::ActionBarButton(QWidget* parent)
    : QAbstractButton(parent), m_tint(&Palette::inkSoft()), m_labelChange(new SpringAnimation(this))
{
    // At rest the change stands at 1, which paints the current label in full and no previous one.
    m_labelChange->jumpTo(1);
    connect(m_labelChange, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    m_fade.setDuration(hoverMilliseconds);
    m_fade.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_pill = value.toDouble();
        update();
    });
}

// Tints are compared and kept by address, so the colour passed in must outlive the button. A call
// that changes nothing returns early and leaves a running cross-fade alone.
void ActionBarButton::setLabel(const QString& title, const QString& systemImage, const DynamicColor& tint,
                               bool animated)
{
    if (title == text() && systemImage == m_systemImage && &tint == m_tint) {
        return;
    }
    // The old label must be saved before setText() and the assignments below overwrite it. During
    // a running fade this is the label that was fading in.
    m_previous = {text(), m_systemImage, m_tint};
    if (animated && !Motion::reduced() && isVisible()) {
        m_labelChange->jumpTo(0);
        m_labelChange->easeTo(1, labelChangeSeconds);
    } else {
        m_labelChange->jumpTo(1);
    }
    setText(title);
    m_systemImage = systemImage;
    m_tint = &tint;
    updateGeometry();
    update();
}

QSize ActionBarButton::sizeHint() const
{
    // Both sums are rounded up so that the title is not cut: a title 40.2 px wide counts as 41,
    // and 18 + 12 + 5 + 41 gives a width of 76.
    const double title = std::ceil(QFontMetricsF(titleFont()).horizontalAdvance(text()));
    return {int(std::ceil(2 * sidePadding + symbolSide + spacing + title)), int(buttonHeight)};
}

void ActionBarButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    fadePill(1);
}

void ActionBarButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    fadePill(0);
}

void ActionBarButton::fadePill(double to)
{
    // Stopping first keeps an older run from writing to m_pill after it is set here. The new fade
    // starts at the present value, so leaving at 0.4 goes from 0.4 to 0 without a jump.
    m_fade.stop();
    if (StyleEnvironment::reducesMotion()) {
        m_pill = to;
        update();
        return;
    }
    m_fade.setStartValue(m_pill);
    m_fade.setEndValue(to);
    m_fade.start();
}

void ActionBarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_pill > 0) {
        painter.save();
        painter.setOpacity(m_pill);
        const double radius = capsule.height() / 2;
        painter.fillPath(ContinuousCorners::roundedRect(capsule, radius), Palette::paper().resolve(dark));
        painter.fillPath(ContinuousCorners::border(capsule, radius, 1), Palette::rule().resolve(dark));
        painter.restore();
    }
    const double change = m_labelChange->value();
    // At a change of 0.3 the old label paints at 0.7 and the new one at 0.3. The title check also
    // keeps a default Label, whose tint is null, from being painted.
    if (change < 1 && !m_previous.title.isEmpty()) {
        paintLabel(painter, m_previous, 1 - change, dark);
    }
    paintLabel(painter, {text(), m_systemImage, m_tint}, change, dark);
}

void ActionBarButton::paintLabel(QPainter& painter, const Label& label, double opacity, bool dark)
{
    if (opacity <= 0) {
        return;
    }
    painter.save();
    painter.setOpacity(opacity);
    const QColor& color = label.tint->resolve(dark);
    const QRectF symbol(sidePadding, (height() - symbolSide) / 2, symbolSide, symbolSide);
    Symbols::paint(painter, symbol, label.systemImage, color);
    painter.setFont(titleFont());
    painter.setPen(color);
    // The symbol ends at 9 + 12 = 21, so the title starts at 26 and has the width less 35,
    // matching sizeHint().
    const QRectF title(symbol.right() + spacing, 0, width() - symbol.right() - spacing - sidePadding,
                       height());
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label.title);
    painter.restore();
}

} // namespace jg
