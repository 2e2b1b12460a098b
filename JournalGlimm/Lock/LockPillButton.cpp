/*
 * Measures and paints a pill whose font weight and colours depend on one flag. Both layout and
 * paintEvent take their font from font(), so the title is drawn with the metrics that sized the
 * capsule. The base class is given layout as a function, and paintEvent gets the finished places
 * through parts().
 */
#include "JournalGlimm/Lock/LockPillButton.h"

#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"

#include <QPainter>

namespace jg {

QFont LockPillButton::font(bool emphasized)
{
    return Typography::systemFont(textSize, emphasized ? QFont::DemiBold : QFont::Medium);
}

LockPillButton::Layout LockPillButton::layout(const QString& title, bool emphasized)
{
    return SymbolCapsule::layout(title, font(emphasized), {height, padding, spacing, symbolSide});
}

LockPillButton::LockPillButton(QString title, QString systemImage, bool emphasized, QWidget* parent)
    : SymbolCapsuleButton(std::move(title), std::move(systemImage), emphasized, &LockPillButton::layout,
                          parent)
{
    setCursor(Qt::PointingHandCursor);
}

void LockPillButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity holds for the calls that follow on this painter, so it has to be set before the
    // first fill.
    painter.setOpacity(opacity());
    const bool dark = StyleEnvironment::isDark(this);
    const Layout drawn = parts();
    painter.fillPath(ContinuousCorners::capsule(drawn.capsule),
                     (emphasized() ? Palette::recordBar() : Palette::paper()).resolve(dark));
    // Drawn over the paper fill and therefore after it; the emphasized pill goes without an edge.
    if (!emphasized()) {
        painter.fillPath(ContinuousCorners::capsuleBorder(drawn.capsule, borderWidth),
                         Palette::rule().resolve(dark));
    }
    const QColor ink = emphasized() ? QColor(Qt::white) : Palette::ink().resolve(dark);
    Symbols::paint(painter, drawn.symbol, systemImage(), ink);
    painter.setFont(font(emphasized()));
    painter.setPen(ink);
    painter.drawText(drawn.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title());
}

} // namespace jg
