/*
 * Draws a push button as a filled capsule holding a symbol and a title, and sizes it to fit them.
 * The size hint, the click test and the painting take their rectangles from the same layout() call
 * on the current text, so what is seen and what can be clicked agree. Nothing is cached: a new
 * title is measured afresh by whichever of them runs next.
 */
#include "JournalGlimm/Lock/LockUnlockButton.h"

#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"

#include <algorithm>
#include <cmath>
#include <QFontMetricsF>
#include <QPainter>

namespace jg {

QFont LockUnlockButton::font()
{
    return Typography::systemFont(textSize, QFont::DemiBold);
}

LockUnlockButton::Layout LockUnlockButton::layout(const QString& title)
{
    const QFontMetricsF metrics(font());
    const double textWidth = std::ceil(metrics.horizontalAdvance(title));
    const double contentWidth = symbolSide + symbolSpacing + textWidth;
    // A title 60 wide makes content of 15 + 6 + 60 = 81; with padding that is 125, so the minimum
    // of 140 wins and the content starts at 29.5. A title 100 wide gives 165 and starts at 22.
    const QSizeF capsule(std::max(minimumWidth, contentWidth + 2 * horizontalPadding),
                         std::max(minimumHeight, std::ceil(metrics.height())));
    const double left = (capsule.width() - contentWidth) / 2;
    Layout layout;
    layout.capsule = QRectF(QPointF(0, 0), capsule);
    layout.symbol = QRectF(left, (capsule.height() - symbolSide) / 2, symbolSide, symbolSide);
    layout.title = QRectF(layout.symbol.right() + symbolSpacing, 0, textWidth, capsule.height());
    return layout;
}

LockUnlockButton::LockUnlockButton(const QString& title, QWidget* parent) : QAbstractButton(parent)
{
    setText(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Reached by Tab only: a click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

void LockUnlockButton::setSystemImage(const QString& name)
{
    if (name != m_systemImage) {
        m_systemImage = name;
        // A repaint is enough, since the symbol's square has a fixed side and the size hint cannot
        // change.
        update();
    }
}

QSize LockUnlockButton::sizeHint() const
{
    const QRectF capsule = layout(text()).capsule;
    return {int(std::ceil(capsule.width())), int(std::ceil(capsule.height()))};
}

bool LockUnlockButton::hitButton(const QPoint& position) const
{
    return ContinuousCorners::capsule(layout(text()).capsule).contains(QPointF(position));
}

void LockUnlockButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before the first fill, so capsule, symbol and title all fade when disabled.
    painter.setOpacity(opacity());
    const bool dark = StyleEnvironment::isDark(this);
    const Layout parts = layout(text());
    const QPainterPath capsule = ContinuousCorners::capsule(parts.capsule);
    painter.fillPath(capsule, Palette::accentFill().resolve(dark));
    if (isDown()) {
        painter.fillPath(capsule, Palette::withOpacity(Qt::black, pressedShade));
    }
    const QColor label = Palette::onAccentFill().resolve(dark);
    Symbols::paint(painter, parts.symbol, m_systemImage, label);
    painter.setFont(font());
    painter.setPen(label);
    painter.drawText(parts.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

} // namespace jg
