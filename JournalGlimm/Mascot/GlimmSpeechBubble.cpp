/*
 * Lays out a wrapped text inside a rounded bubble and paints it over a soft shadow. The margins
 * from room() and the text height from textSize() feed both bubbleRect(), which painting uses, and
 * heightForWidth(), which a layout asks, so the two must keep adding up the same parts. The
 * widget's width is the only input from outside: the height always follows from the text.
 */
#include "JournalGlimm/Mascot/GlimmSpeechBubble.h"

#include "JournalGlimm/Mascot/BubbleShape.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/ShadowCache.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

namespace {

constexpr double paddingX = 12;
constexpr double paddingY = 9;
constexpr double cornerRadius = 12;
constexpr double shadowBlur = 6;
constexpr double shadowOpacity = 0.06;
constexpr double shadowOffsetY = 2;
constexpr int tailReach = 7;
// Shared by measuring and painting; with different flags the text could break into other lines
// than the height was computed for.
constexpr int textFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

const QFont& bubbleFont()
{
    // Created on first use and never deleted, so no font is destroyed while the process shuts
    // down.
    static const QFont* const font =
        new QFont(Typography::systemFont(13, QFont::Normal, Typography::Design::serif));
    return *font;
}

} // namespace

GlimmSpeechBubble::GlimmSpeechBubble(const QString& text, QWidget* parent) : QWidget(parent), m_text(text)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void GlimmSpeechBubble::setText(const QString& text)
{
    if (text == m_text) {
        return;
    }
    m_text = text;
    // The new text may wrap into another number of lines, so the layout has to ask for the height
    // again; update() repaints even when the size stays the same.
    updateGeometry();
    update();
}

QMargins GlimmSpeechBubble::room()
{
    const int spread = int(std::ceil(ShadowCache::spread(shadowBlur)));
    const int offset = int(shadowOffsetY);
    // The shadow lies 2 points lower than the bubble, so it needs 2 less above and 2 more below.
    // The left side takes the larger of the shadow's spread and 7 + 1 = 8 for the tail.
    return {std::max(spread, tailReach + 1), spread - offset, spread, spread + offset};
}

QSizeF GlimmSpeechBubble::textSize(double width) const
{
    // A bubble of 24 points or less has nothing left after the padding; the text is then measured
    // at width 1.
    const double textWidth = std::max(1.0, width - 2 * paddingX);
    return QFontMetricsF(bubbleFont()).boundingRect(QRectF(0, 0, textWidth, 1e6), textFlags, m_text).size();
}

QRectF GlimmSpeechBubble::bubbleRect() const
{
    const QMargins around = room();
    const double width = std::max(0, this->width() - around.left() - around.right());
    // The height ignores the widget's own: a taller widget leaves empty space below the bubble.
    return {double(around.left()), double(around.top()), width, textSize(width).height() + 2 * paddingY};
}

int GlimmSpeechBubble::heightForWidth(int width) const
{
    const QMargins around = room();
    const double bubbleWidth = std::max(0, width - around.left() - around.right());
    // Rounded up so that a fraction is not cut off: a text 32.5 high gives 32.5 + 18 = 50.5, hence
    // 51 plus the margins.
    return int(std::ceil(textSize(bubbleWidth).height() + 2 * paddingY)) + around.top() + around.bottom();
}

QSize GlimmSpeechBubble::sizeHint() const
{
    // The home page gives the bubble 180 points.
    constexpr int preferredBubbleWidth = 180;
    const QMargins around = room();
    // heightForWidth() takes these margins off again, so the text wraps at 180 − 24 = 156 points.
    const int width = preferredBubbleWidth + around.left() + around.right();
    return {width, heightForWidth(width)};
}

void GlimmSpeechBubble::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    const QRectF bubble = bubbleRect();
    // The body's shadow; the tail's would be too faint to see.
    const QImage shadow =
        ShadowCache::shadow(bubble.size(), cornerRadius, shadowBlur, shadowOpacity, devicePixelRatioF());
    const double spread = ShadowCache::spread(shadowBlur);
    painter.drawImage(bubble.topLeft() - QPointF(spread, spread) + QPointF(0, shadowOffsetY), shadow);

    const QPainterPath shape = BubbleShape::path(bubble);
    painter.fillPath(shape, Palette::paper().resolve(dark));
    painter.strokePath(shape, QPen(Palette::rule().resolve(dark), 1));

    painter.setFont(bubbleFont());
    painter.setPen(Palette::ink().resolve(dark));
    painter.drawText(bubble.adjusted(paddingX, paddingY, -paddingX, -paddingY), textFlags, m_text);
}

} // namespace jg
