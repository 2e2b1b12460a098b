/*
 * Animates how far a tile is present, from 0 to 1, and carries each step over to its width, its
 * row and its painting. moveTo() and jumpTo() set the value, follow() applies the width, and the
 * tile calls apply() when it paints.
 */
#include "JournalGlimm/Photos/TilePresence.h"

#include "JournalGlimm/Style/Motion.h"

#include <cmath>
#include <QLayout>
#include <QPainter>
#include <QWidget>

namespace jg {

TilePresence::TilePresence(QWidget& tile, double fullWidth, Change change)
    : QVariantAnimation(&tile), m_tile(tile), m_fullWidth(fullWidth), m_change(change)
{
    setEasingCurve(QEasingCurve::OutCubic);
    setDuration(int(std::lround(Motion::quickFade * 1000)));
    setStartValue(1.0);
    setEndValue(1.0);
    // A stopped animation has no value until it is moved once.
    setCurrentTime(duration());
    // Connected last, so setting the initial value does not resize a tile that is still being
    // constructed.
    connect(this, &QVariantAnimation::valueChanged, this, &TilePresence::follow);
}

void TilePresence::setFullWidth(double fullWidth)
{
    m_fullWidth = fullWidth;
}

int TilePresence::width() const
{
    const double shown = m_change == Change::shrinks ? presence() : 1.0;
    return int(std::lround(m_fullWidth * shown));
}

void TilePresence::moveTo(double target)
{
    // Read before the start value changes, so a reversed animation continues from where it stands.
    const double from = presence();
    stop();
    setStartValue(from);
    setEndValue(target);
    if (Motion::reduced() || !m_tile.window()->isVisible()) {
        setCurrentTime(duration());
        // Called directly because valueChanged stays silent when the value is the same.
        follow();
        return;
    }
    start();
}

void TilePresence::jumpTo(double target)
{
    stop();
    setStartValue(target);
    setEndValue(target);
    setCurrentTime(duration());
    follow();
}

void TilePresence::apply(QPainter& painter) const
{
    const double shown = presence();
    painter.setOpacity(painter.opacity() * shown);
    if (m_change == Change::fades) {
        return;
    }
    // Scales about the centre: at 0.5 a tile 128 wide is 64 wide now, and its painted edges 0 and
    // 128 land on 0 and 64.
    const QPointF centre = QRectF(m_tile.rect()).center();
    painter.translate(centre);
    painter.scale(shown, shown);
    painter.translate(-double(std::lround(m_fullWidth)) / 2, -m_tile.height() / 2.0);
}

void TilePresence::follow()
{
    if (m_tile.width() != width()) {
        m_tile.setFixedWidth(width());
        // The row's layout would wait for the event loop; laid out now, the
        // neighbours stand where this step puts them.
        if (QWidget* row = m_tile.parentWidget(); row != nullptr && row->layout() != nullptr) {
            row->layout()->activate();
        }
    }
    m_tile.update();
}

} // namespace jg
