/*
 * Sizes and paints a capsule button with an optional symbol before its title. The static width
 * calculation and the painting use the same font choice and the same paddings, so a button given
 * its size hint has room for the whole title. A change of title, symbol or fit asks the layout for
 * a new size and then repaints. The style picks the colours and the font weight, while the fit
 * decides the font size and whether the symbol appears.
 */
#include "JournalGlimm/Panels/HUDButton.h"

#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"

#include <cmath>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

HUDButton::HUDButton(const QString& title, const std::optional<QString>& systemImage, Style style,
                     QWidget* parent)
    : QAbstractButton(parent), m_style(style)
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setTitle(title, systemImage);
}

void HUDButton::setTitle(const QString& title, const std::optional<QString>& systemImage)
{
    // The symbol is replaced along with the title, so passing none removes an earlier one.
    m_systemImage = systemImage;
    setText(title);
    setAccessibleName(title);
    updateGeometry();
    update();
}

void HUDButton::setFit(Fit fit)
{
    if (fit != m_fit) {
        m_fit = fit;
        updateGeometry();
        update();
    }
}

// Weight and size both change the advance of a title, so measuring and drawing must both take
// their font from here.
QFont HUDButton::titleFont(Style style, Fit fit)
{
    return Typography::systemFont(fit == Fit::small ? smallTitleSize : titleSize,
                                  style == Style::plain ? QFont::Medium : QFont::DemiBold);
}

double HUDButton::idealWidth(const QString& title, bool hasSymbol, Style style, Fit fit)
{
    const double titleWidth = std::ceil(QFontMetricsF(titleFont(style, fit)).horizontalAdvance(title));
    // Must agree with showsSymbol(), or the width would reserve room for a symbol that is not
    // painted. For a title 40 wide, the full fit gives 9 + 9 + 4 + 40 + 9 = 71 and withoutSymbol
    // gives 9 + 40 + 9 = 58.
    const bool symbol = hasSymbol && fit == Fit::full;
    return sidePadding + (symbol ? symbolSide + spacing : 0) + titleWidth + sidePadding;
}

QSize HUDButton::sizeHint() const
{
    return {int(std::ceil(idealWidth(text(), m_systemImage.has_value(), m_style, m_fit))), int(height)};
}

void HUDButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1 : disabledOpacity);
    const bool dark = StyleEnvironment::isDark(this);
    const QRectF capsule(0, 0, width(), height);
    const bool emphasized = m_style == Style::emphasized;
    painter.fillPath(ContinuousCorners::capsule(capsule),
                     (emphasized ? Palette::recordBar() : Palette::paperDeep()).resolve(dark));
    if (!emphasized) {
        painter.fillPath(ContinuousCorners::capsuleBorder(capsule, 1), Palette::rule().resolve(dark));
    }
    QColor foreground = Palette::ink().resolve(dark);
    // White in both appearances, unlike the other two styles, whose colours resolve by scheme.
    if (emphasized) {
        foreground = Qt::white;
    } else if (m_style == Style::destructive) {
        foreground = Palette::recordText().resolve(dark);
    }
    double x = sidePadding;
    if (showsSymbol()) {
        Symbols::paint(painter, QRectF(x, (height - symbolSide) / 2, symbolSide, symbolSide), *m_systemImage,
                       foreground);
        // The title starts after the symbol and its gap, at 9 + 9 + 4 = 22, or at 9 without a
        // symbol.
        x += symbolSide + spacing;
    }
    painter.setFont(titleFont(m_style, m_fit));
    painter.setPen(foreground);
    painter.drawText(QRectF(x, 0, width() - x, height), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     text());
}

} // namespace jg
