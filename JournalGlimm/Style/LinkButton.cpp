/*
 * Draws the caption itself and leaves click handling to QAbstractButton. The enter and leave
 * handlers set a hover flag and ask for a repaint; painting then picks underline and opacity from
 * the current state. The size follows from font and text alone.
 */
#include "JournalGlimm/Style/LinkButton.h"

#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <cmath>
#include <QPainter>

namespace jg {

LinkButton::LinkButton(const QString& text, const QFont& font, QWidget* parent) : QAbstractButton(parent)
{
    setText(text);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LinkButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // The extra 2 pixels are the 1 pixel margins paintEvent leaves at opposite edges: an advance
    // of 40.3 gives 41 + 2 = 43.
    return {int(std::ceil(metrics.horizontalAdvance(text()))) + 2, int(std::ceil(metrics.height())) + 2};
}

void LinkButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!isEnabled()) {
        painter.setOpacity(disabledOpacity);
    }
    QFont shown = font();
    // Keyboard focus underlines too, since no other focus mark is drawn.
    shown.setUnderline((m_hovering && isEnabled()) || hasFocus());
    painter.setFont(shown);
    painter.setPen(Palette::accentText().resolve(StyleEnvironment::isDark(this)));
    painter.drawText(QRectF(rect()).adjusted(1, 1, -1, -1),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

void LinkButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    update();
}

void LinkButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    update();
}

} // namespace jg
