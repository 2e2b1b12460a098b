/*
 * Measures and paints a one-line title that is elided to the widget's width. The size hint, the
 * elision and the painting share one font, so a title given its full hint width fits uncut.
 */
#include "JournalGlimm/Home/TodayLink.h"

#include "JournalGlimm/Home/HomeFonts.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <algorithm>
#include <cmath>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

// With the Maximum policy the size hint is the upper limit: a layout may shrink the link but not
// stretch it.
TodayLink::TodayLink(const QString& title, QWidget* parent) : HomeButton(parent)
{
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setTitle(title);
}

void TodayLink::setWidest(int width)
{
    m_widest = width;
    updateGeometry();
}

QString TodayLink::shownTitle() const
{
    return QFontMetricsF(HomeFonts::entryLink()).elidedText(text(), Qt::ElideRight, width());
}

QSize TodayLink::sizeHint() const
{
    const QFontMetricsF metrics(HomeFonts::entryLink());
    // Rounded up, since losing a fraction of a pixel would elide a title that should fit.
    const int natural = int(std::ceil(metrics.horizontalAdvance(text())));
    return {std::min(natural, m_widest), int(std::ceil(metrics.height()))};
}

QSize TodayLink::minimumSizeHint() const
{
    // Allows shrinking to 40 px, but a shorter title never demands more than its own width.
    return {std::min(sizeHint().width(), 40), sizeHint().height()};
}

void TodayLink::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor& color = Palette::accentText().resolve(StyleEnvironment::isDark(this));
    const QFontMetricsF metrics(HomeFonts::entryLink());
    const QString shown = shownTitle();
    painter.setFont(HomeFonts::entryLink());
    painter.setPen(color);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    if (hovering()) {
        const double top = (height() - metrics.height()) / 2;
        // The text is centred vertically, so the baseline lies one ascent below its top, and the
        // underline is measured from there.
        const double y = top + metrics.ascent() + metrics.underlinePos();
        painter.setPen(
            QPen(Palette::withOpacity(color, underlineOpacity), std::max(1.0, metrics.lineWidth())));
        painter.drawLine(QPointF(0, y), QPointF(metrics.horizontalAdvance(shown), y));
    }
}

} // namespace jg
