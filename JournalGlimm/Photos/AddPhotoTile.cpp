/*
 * Paints a push button as a dashed tile in one of two sizes. m_compact decides the width, the
 * strength of the fill and the content; setCompact() flips it and resizes, and paintEvent()
 * derives the positions from the current rect. Clicks are left to QAbstractButton's signals.
 */
#include "JournalGlimm/Photos/AddPhotoTile.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/Symbols.h"
#include "JournalGlimm/Style/Typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

namespace jg {

AddPhotoTile::AddPhotoTile(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the tile, but a click doesn't take the focus from where it was.
    setFocusPolicy(Qt::TabFocus);
    setToolTip(L10n::string(QStringLiteral("Add Photo…")));
    setAccessibleName(L10n::string(QStringLiteral("Add photo")));
    setFixedSize(sizeHint());
}

void AddPhotoTile::setCompact(bool compact)
{
    if (compact != m_compact) {
        // Set before the resize, since sizeHint() reads it; an unchanged value causes no relayout.
        m_compact = compact;
        setFixedSize(sizeHint());
        update();
    }
}

QSize AddPhotoTile::sizeHint() const
{
    return QSize(int(m_compact ? compactWidth : fullWidth), int(height));
}

void AddPhotoTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    const QColor accent = Palette::accent().resolve(dark);
    const QColor text = Palette::accentText().resolve(dark);
    const QRectF bounds(rect());
    painter.fillPath(ContinuousCorners::roundedRect(bounds, radius),
                     Palette::withOpacity(accent, m_compact ? 0.04 : 0.08));
    // A dashed border drawn inside the edge: the stroke of the shape inset
    // by half the line.
    QPen dashes(Palette::withOpacity(accent, 0.55), 1);
    // Dash lengths count in pen widths; with a 1 px pen that is 4 px drawn, 3 px open.
    dashes.setDashPattern({4, 3});
    painter.strokePath(ContinuousCorners::roundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5),
                       dashes);

    const double symbol = m_compact ? 14 : 20;
    if (m_compact) {
        Symbols::paint(painter,
                       QRectF(bounds.center() - QPointF(symbol / 2, symbol / 2), QSizeF(symbol, symbol)),
                       QStringLiteral("plus"), text);
        return;
    }
    QFont font = Typography::small();
    font.setWeight(QFont::Medium);
    const QFontMetricsF metrics(font);
    const double spacing = 6;
    // Icon and caption are centred as one block: a 16 px line gives 20 + 6 + 16 = 42, so the icon
    // starts at (96 - 42) / 2 = 27 and the caption at 53.
    const double block = symbol + spacing + metrics.height();
    const double top = (bounds.height() - block) / 2;
    Symbols::paint(painter, QRectF(bounds.center().x() - symbol / 2, top, symbol, symbol),
                   QStringLiteral("photo.badge.plus"), text);
    painter.setFont(font);
    painter.setPen(text);
    painter.drawText(QRectF(0, top + symbol + spacing, bounds.width(), metrics.height()), Qt::AlignCenter,
                     L10n::string(QStringLiteral("Add photo")));
}

} // namespace jg
