/*
 * Paints a plain text in one colour, wrapped or cut short to a maximum number of lines and a
 * widest width. Measuring and painting both go through linesFor(), so the height a layout reserves
 * matches the lines drawn at that width. Setters that affect the size tell the layout with
 * updateGeometry(); those that affect only the look just repaint.
 */
#include "JournalGlimm/Home/HomeText.h"

#include "JournalGlimm/Home/WrappedText.h"
#include "JournalGlimm/Style/DynamicColor.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <algorithm>
#include <cmath>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

// The colour is kept as a pointer, so that setColor can change it; the object passed in must
// outlive the widget.
HomeText::HomeText(const DynamicColor& color, QFont font, QWidget* parent)
    : QWidget(parent), m_color(&color), m_font(std::move(font))
{
    // Its height follows its width: a fixed vertical policy would pin it to
    // the height of its one unwrapped line.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void HomeText::setText(const QString& text)
{
    if (text == m_text) {
        return;
    }
    m_text = text;
    // The text is painted by hand, so a screen reader learns it only through this name.
    setAccessibleName(text);
    updateGeometry();
    update();
}

void HomeText::setColor(const DynamicColor& color)
{
    m_color = &color;
    update();
}

void HomeText::setMaximumLines(int lines)
{
    m_maximumLines = lines;
    updateGeometry();
    update();
}

void HomeText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void HomeText::setWidest(int width)
{
    m_widest = width;
    updateGeometry();
}

QStringList HomeText::linesFor(double width) const
{
    if (m_text.isEmpty()) {
        return {};
    }
    // A single line is cut with an ellipsis instead of being wrapped.
    if (m_maximumLines == 1) {
        return {QFontMetricsF(m_font).elidedText(m_text, Qt::ElideRight, width)};
    }
    return WrappedText::lines(m_text, m_font, width, m_maximumLines);
}

QStringList HomeText::shownLines() const
{
    return linesFor(width());
}

int HomeText::heightForWidth(int width) const
{
    const qsizetype lines = linesFor(std::min(width, m_widest)).size();
    // Rounded up after multiplying: two lines of 15.4 px need 30.8, hence 31. An empty text has no
    // lines and height 0.
    return int(std::ceil(QFontMetricsF(m_font).lineSpacing() * double(lines)));
}

QSize HomeText::sizeHint() const
{
    const int natural = int(std::ceil(QFontMetricsF(m_font).horizontalAdvance(m_text)));
    // A text 612 px long with a widest of 400 asks for 400 and the height of its wrapped lines.
    const int width = std::min(natural, m_widest);
    return {width, heightForWidth(width)};
}

QSize HomeText::minimumSizeHint() const
{
    // Narrower than its text, it wraps (or cuts the one line short).
    return {0, m_text.isEmpty() ? 0 : int(std::ceil(QFontMetricsF(m_font).lineSpacing()))};
}

void HomeText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(m_font);
    painter.setPen(m_color->resolve(StyleEnvironment::isDark(this)));
    const double lineHeight = QFontMetricsF(m_font).lineSpacing();
    const double width = std::min(double(this->width()), double(m_widest));
    // In a widget 600 px wide with a widest of 400, centred text starts at 100; with other
    // alignments the column starts at the left edge.
    const double left = m_alignment & Qt::AlignHCenter ? (this->width() - width) / 2 : 0;
    double y = 0;
    for (const QString& line : linesFor(width)) {
        // The line is already broken to fit, so Qt must not treat it as more than one.
        painter.drawText(QRectF(left, y, width, lineHeight),
                         int(m_alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine,
                         line);
        y += lineHeight;
    }
}

} // namespace jg
