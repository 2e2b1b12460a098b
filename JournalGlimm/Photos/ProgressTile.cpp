/*
 * Paints a tile of fixed size with a spinner in its middle and keeps it turning while it is shown.
 * The timer merely asks for repaints; the leading spoke is fetched at paint time, so the tile
 * keeps no step count of its own.
 */
#include "JournalGlimm/Photos/ProgressTile.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Photos/PhotoTile.h"
#include "JournalGlimm/Style/ActivitySpinner.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <QPainter>
#include <QPainterPath>

namespace jg {

ProgressTile::ProgressTile(QWidget* parent) : QWidget(parent)
{
    setFixedSize(int(width), int(height));
    setAccessibleName(L10n::string(QStringLiteral("Adding photo…")));
    m_turn.setInterval(ActivitySpinner::stepMilliseconds);
    // update() has several overloads, and the empty list picks the one without arguments.
    connect(&m_turn, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void ProgressTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = StyleEnvironment::isDark(this);
    painter.fillPath(ContinuousCorners::roundedRect(QRectF(rect()), PhotoTile::radius),
                     Palette::paperDeep().resolve(dark));
    const QRectF spinner(QPointF(width / 2 - 8, height / 2 - 8), QSizeF(16, 16));
    ActivitySpinner::paint(painter, spinner, Palette::inkSoft().resolve(dark),
                           ActivitySpinner::leadingSpokeNow());
}

void ProgressTile::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The timer runs between show and hide alone, so a hidden tile causes no wakeups.
    m_turn.start();
}

void ProgressTile::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_turn.stop();
}

} // namespace jg
