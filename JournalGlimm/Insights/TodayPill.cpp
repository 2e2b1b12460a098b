/*
 * Draws the pill in one of two looks, chosen by whether the button is enabled. colors() makes that
 * choice on each paint, and m_hovering matters only in the enabled look. Enter, leave and
 * enabled-state changes all pass through setHovering(), which keeps a disabled pill from counting
 * as hovered.
 */
#include "JournalGlimm/Insights/TodayPill.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

namespace {

// Shared by sizeHint() and paintEvent(), so the text is measured in the font it is drawn with.
QFont pillFont()
{
    return Typography::systemFont(TodayPill::textSize, QFont::Medium);
}

} // namespace

TodayPill::TodayPill(std::function<void()> action, QWidget* parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setText(L10n::string(QStringLiteral("Today")));
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // The text must be set before this, because sizeHint() measures it. The size is then fixed, so
    // a later change of text would need this call again.
    setFixedSize(sizeHint());
    if (action) {
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
}

TodayPill::Colors TodayPill::colors(bool dark) const
{
    if (!isEnabled()) {
        return {Palette::inkSoft().resolve(dark), Qt::transparent, Palette::rule().resolve(dark)};
    }
    return {Palette::accentText().resolve(dark),
            Palette::withOpacity(Palette::accent().resolve(dark), m_hovering ? hoveredFill : restingFill),
            std::nullopt};
}

QSize TodayPill::sizeHint() const
{
    const double textWidth = std::ceil(QFontMetricsF(pillFont()).horizontalAdvance(text()));
    // A text 33.4 px wide rounds up to 34, giving 34 + 22 = 56 by 26.
    return {int(textWidth) + 2 * sidePadding, height};
}

void TodayPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Colors paint = colors(StyleEnvironment::isDark(this));
    const QRectF capsule = rect();
    painter.fillPath(ContinuousCorners::capsule(capsule), paint.fill);
    if (paint.ring) {
        painter.fillPath(ContinuousCorners::capsuleBorder(capsule, ringWidth), *paint.ring);
    }
    painter.setFont(pillFont());
    painter.setPen(paint.text);
    painter.drawText(capsule, Qt::AlignCenter, text());
}

void TodayPill::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovering(isEnabled());
}

void TodayPill::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

void TodayPill::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // Disabling the pill under the pointer ends its hover here, without waiting for a leave
        // event. Enabling it again does not restore the hover; that takes a new enter event.
        setHovering(m_hovering && isEnabled());
        // An inert pill shows the plain arrow.
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

void TodayPill::setHovering(bool hovering)
{
    if (m_hovering != hovering) {
        m_hovering = hovering;
        update();
    }
}

} // namespace jg
