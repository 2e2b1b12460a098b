/*
 * Draws a symbol and a text by hand as one link, and sizes and hit-tests it to match. sizeHint()
 * and paintEvent() lay out from the same margins and font, so a change to one needs the same
 * change in the other. highlighted() and shownOpacity() are read afresh at each paint.
 */
#include "JournalGlimm/Home/WriteInsteadLink.h"

#include "JournalGlimm/Home/HomeFonts.h"
#include "JournalGlimm/Home/TodayLink.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/MainWindow/ShortcutHelp.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"

#include <cmath>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

WriteInsteadLink::WriteInsteadLink(QWidget* parent) : HomeButton(parent)
{
    setText(L10n::string(QStringLiteral("Write instead")));
    const QString help = L10n::string(QStringLiteral("Write an entry"));
    // The composer's own shortcut.
    setToolTip(ShortcutHelp::text(help, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)));
    setAccessibleName(help);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize WriteInsteadLink::sizeHint() const
{
    // Rounded up so the text does not lack a fraction of a pixel: 70.2 px of text gives 33 + 70.2
    // = 103.2, so 104.
    const double text = QFontMetricsF(HomeFonts::writeInstead()).horizontalAdvance(this->text());
    return {int(std::ceil(sideMargin + symbolSide + symbolGap + text + sideMargin)), height};
}

bool WriteInsteadLink::hitButton(const QPoint& position) const
{
    // Tests the pixel's centre against the capsule, so clicks in the cut-off corners miss.
    return ContinuousCorners::capsule(QRectF(rect())).contains(QPointF(position) + QPointF(0.5, 0.5));
}

void WriteInsteadLink::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(shownOpacity());
    const bool dark = StyleEnvironment::isDark(this);
    const QColor& color = (highlighted() ? Palette::accentText() : Palette::inkSoft()).resolve(dark);
    Symbols::paint(painter, QRectF(sideMargin, (height - symbolSide) / 2, symbolSide, symbolSide),
                   QStringLiteral("square.and.pencil"), color);
    const QFontMetricsF metrics(HomeFonts::writeInstead());
    const double left = sideMargin + symbolSide + symbolGap;
    painter.setFont(HomeFonts::writeInstead());
    painter.setPen(color);
    painter.drawText(QRectF(left, 0, width() - left, height),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    if (highlighted()) {
        // The baseline of the centred text plus the font's underline offset: height 16, ascent 12
        // and offset 1 give 3 + 12 + 1 = 16.
        const double y = (height - metrics.height()) / 2 + metrics.ascent() + metrics.underlinePos();
        painter.setPen(QPen(Palette::withOpacity(color, TodayLink::underlineOpacity),
                            std::max(1.0, metrics.lineWidth())));
        painter.drawLine(QPointF(left, y), QPointF(left + metrics.horizontalAdvance(text()), y));
    }
}

void WriteInsteadLink::changeEvent(QEvent* event)
{
    HomeButton::changeEvent(event);
    // Both the opacity and the highlight depend on isEnabled().
    if (event->type() == QEvent::EnabledChange) {
        update();
    }
}

} // namespace jg
