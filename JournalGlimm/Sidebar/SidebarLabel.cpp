/*
 * Measures and paints a single line of text itself, resolving its colour at each paint instead of
 * storing it.
 */
#include "JournalGlimm/Sidebar/SidebarLabel.h"

#include "JournalGlimm/Style/DynamicColor.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <cmath>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

// Just a reference to `color` is kept, so it must outlive the label; a temporary would dangle.
SidebarLabel::SidebarLabel(const DynamicColor& color, QFont font, Qt::TextElideMode elide, QWidget* parent)
    : QWidget(parent), m_color(color), m_font(std::move(font)), m_elide(elide)
{
    setSizePolicy(elide == Qt::ElideNone ? QSizePolicy::Fixed : QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SidebarLabel::setText(const QString& text)
{
    // An unchanged text returns early and spares the surrounding layout a pass.
    if (text == m_text) {
        return;
    }
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void SidebarLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QSize SidebarLabel::sizeHint() const
{
    // Both sides round up, so a text 41.2 wide asks for 42 and is not clipped.
    const QFontMetricsF metrics(m_font);
    return {int(std::ceil(metrics.horizontalAdvance(m_text))), int(std::ceil(metrics.height()))};
}

QSize SidebarLabel::minimumSizeHint() const
{
    // A minimum width of 0 lets a layout squeeze an eliding label; the height stays fixed.
    return m_elide == Qt::ElideNone ? sizeHint() : QSize(0, sizeHint().height());
}

void SidebarLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(m_font);
    painter.setPen(m_color.resolve(StyleEnvironment::isDark(this)));
    // Elided against the current width at each paint, so m_text and text() keep the full string.
    const QString shown =
        m_elide == Qt::ElideNone ? m_text : QFontMetricsF(m_font).elidedText(m_text, m_elide, width());
    painter.drawText(rect(), int(m_alignment) | Qt::TextSingleLine, shown);
}

} // namespace jg
