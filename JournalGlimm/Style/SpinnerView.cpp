/*
 * Repaints a spinner on a timer while it can be seen and motion is allowed. The timer keeps no
 * position: each paint asks ActivitySpinner which spoke leads now, or uses spoke 0 when motion is
 * reduced. Showing, hiding and a change of the motion setting all end in updateTurning(), which
 * alone starts and stops the timer.
 */
#include "JournalGlimm/Style/SpinnerView.h"

#include "JournalGlimm/Style/ActivitySpinner.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"

#include <QPainter>

namespace jg {

SpinnerView::SpinnerView(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_turn.setInterval(ActivitySpinner::stepMilliseconds);
    connect(&m_turn, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    if (const SystemLook* look = StyleEnvironment::systemLook()) {
        connect(look, &SystemLook::reducesMotionChanged, this, &SpinnerView::updateTurning);
    }
}

void SpinnerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool turning = !StyleEnvironment::reducesMotion();
    ActivitySpinner::paint(painter, QRectF(rect()),
                           Palette::inkSoft().resolve(StyleEnvironment::isDark(this)),
                           turning ? ActivitySpinner::leadingSpokeNow() : 0);
}

void SpinnerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateTurning();
}

void SpinnerView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateTurning();
}

void SpinnerView::updateTurning()
{
    const bool turning = isVisible() && !StyleEnvironment::reducesMotion();
    // An active timer is left alone, since starting it again would begin its interval anew.
    if (turning && !m_turn.isActive()) {
        m_turn.start();
    } else if (!turning) {
        m_turn.stop();
    }
}

} // namespace jg
