/*
 * Draws a star followed by one line of text in a widget sized to fit both. layout() works out the
 * rectangles, and both sizeHint() and paintEvent() call it with the same text, star size and font,
 * so what is drawn matches the space asked for. refresh() has to follow a change of text, so that
 * the size, the accessible name and the picture change together.
 */
#include "JournalGlimm/Style/StreakLabel.h"

#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StarPaths.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"

#include <algorithm>
#include <cmath>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

QFont StreakLabel::defaultFont()
{
    return Typography::systemFont(12.5, QFont::Medium);
}

StreakLabel::Layout StreakLabel::layout(const QString& text, double starSize, const QFont& font)
{
    const QFontMetricsF metrics(font);
    // Rounded up so that a fraction of a pixel cannot cut the last letter: a text 80.3 wide gets
    // 81, and with a star of 11 and the spacing of 5 the label is 97 wide.
    const double textWidth = std::ceil(metrics.horizontalAdvance(text));
    const double height = std::ceil(std::max(starSize, metrics.height()));
    Layout layout;
    // Centres the star on the line: size 11 in height 16 starts at 2.5.
    layout.star = QRectF(0, (height - starSize) / 2, starSize, starSize);
    layout.text = QRectF(starSize + spacing, 0, textWidth, height);
    layout.size = QSizeF(layout.text.right(), height);
    return layout;
}

StreakLabel::StreakLabel(QString text, double starSize, QFont font, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_starSize(starSize), m_font(std::move(font))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh();
}

void StreakLabel::setText(const QString& text)
{
    m_text = text;
    refresh();
}

void StreakLabel::refresh()
{
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

QSize StreakLabel::sizeHint() const
{
    return layout(m_text, m_starSize, m_font).size.toSize();
}

void StreakLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    const Layout parts = layout(m_text, m_starSize, m_font);
    const QPainterPath star = FourPointStar::path(parts.star);
    painter.fillPath(star, Palette::gold().resolve(dark));
    // Transparent in the dark appearance: the star is then its fill alone.
    const QColor& outline = Palette::moodColors(QStringLiteral("happy")).ring.resolve(dark);
    if (outline.alpha() > 0) {
        painter.strokePath(star, QPen(outline, outlineWidth));
    }
    painter.setFont(m_font);
    painter.setPen(Palette::inkSoft().resolve(dark));
    painter.drawText(parts.text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
}

} // namespace jg
