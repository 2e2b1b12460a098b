/*
 * Shows a fixed picture at a given presence, then animates that to 0, hides itself and schedules
 * its deletion.
 */
#include "JournalGlimm/Photos/LeavingTile.h"

#include <cmath>
#include <QLayout>
#include <QPainter>

namespace jg {

LeavingTile::LeavingTile(const QPixmap& picture, double presence, TilePresence::Change change,
                         QWidget* parent)
    : QWidget(parent), m_picture(picture)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const QSizeF whole = QSizeF(picture.size()) / picture.devicePixelRatio();
    setFixedHeight(int(std::lround(whole.height())));
    m_presence = new TilePresence(*this, whole.width(), change);
    m_presence->setEndValue(presence);
    // Jumps to the end value before the finished signal is connected, so setting the first
    // presence can't trigger gone().
    m_presence->setCurrentTime(m_presence->duration());
    setFixedWidth(m_presence->width());
    connect(m_presence, &QAbstractAnimation::finished, this, &LeavingTile::gone);
}

void LeavingTile::leave()
{
    m_presence->moveTo(0);
    // With nothing left running, no later finished signal would come, so the tile goes at once.
    if (m_presence->state() != QAbstractAnimation::Running) {
        gone();
    }
}

void LeavingTile::gone()
{
    // No room and no spacing beside it from now on.
    hide();
    // Lays the row out now instead of waiting for the posted layout request.
    if (parentWidget() != nullptr && parentWidget()->layout() != nullptr) {
        parentWidget()->layout()->activate();
    }
    deleteLater();
}

void LeavingTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    m_presence->apply(painter);
    painter.drawPixmap(QPointF(0, 0), m_picture);
}

} // namespace jg
