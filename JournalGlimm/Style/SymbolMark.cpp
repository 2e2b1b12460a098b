/*
 * Paints a single symbol, either filling a fixed square widget or laid over a tinted circle on a
 * given painter, with its colours resolved for light or dark at painting time.
 */
#include "JournalGlimm/Style/SymbolMark.h"

#include "JournalGlimm/Style/AccessibleDecoration.h"
#include "JournalGlimm/Style/DynamicColor.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"

#include <QPainter>
#include <QPainterPath>

namespace jg {

// Only a reference to the colour is stored, so the colour must outlive the mark.
SymbolMark::SymbolMark(QString name, const DynamicColor& color, int side, QWidget* parent)
    : QWidget(parent), m_name(std::move(name)), m_color(color)
{
    AccessibleDecoration::hide(this);
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Symbols::paint(painter, QRectF(rect()), m_name, m_color.resolve(StyleEnvironment::isDark(this)));
}

// Sets no render hints for the wash: its edge is smooth only if the caller turned antialiasing on.
void paintAccentEmblem(QPainter& painter, const QRectF& circle, const QRectF& symbol, const QString& name,
                       bool dark)
{
    constexpr double washOpacity = 0.12;
    QPainterPath wash;
    wash.addEllipse(circle);
    painter.fillPath(wash, Palette::withOpacity(Palette::accent().resolve(dark), washOpacity));
    Symbols::paint(painter, symbol, name, Palette::accentText().resolve(dark));
}

} // namespace jg
