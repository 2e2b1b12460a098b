/*
 * Wraps a widget in an opacity effect and moves that opacity along a sine of the clock's time.
 * opacity() does the arithmetic, applyOpacity feeds it the present time, and updatePulse runs the
 * frame timer only while the widget is visible and not paused.
 */
#include "JournalGlimm/EntryPage/Shimmer.h"

#include "JournalGlimm/Foundation/ModelClock.h"

#include <cmath>
#include <numbers>
#include <QGraphicsOpacityEffect>
#include <QTimeZone>
#include <QVBoxLayout>

namespace jg {

namespace {

// The reference date the pulse's phase counts from: 1 January 2001, UTC.
const QDateTime& referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return date;
}

} // namespace

// Milliseconds are kept so that the pulse moves between whole seconds. A quarter period, 0.6 s,
// after a cycle begins the sine is 1 and the result 0.9; at 1.8 s it is -1, giving 0.5.
double Shimmer::opacity(const QDateTime& now, bool paused)
{
    if (paused) {
        return restingOpacity;
    }
    const double seconds = double(referenceDate().msecsTo(now)) / 1000;
    return restingOpacity + amplitude * std::sin(2 * std::numbers::pi * seconds / periodSeconds);
}

Shimmer::Shimmer(QWidget* content, std::shared_ptr<ModelClock> clock, QWidget* parent)
    : QWidget(parent), m_content(content), m_clock(std::move(clock)),
      m_effect(new QGraphicsOpacityEffect(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    setGraphicsEffect(m_effect);
    m_frames.setInterval(frameMilliseconds);
    connect(&m_frames, &QTimer::timeout, this, &Shimmer::applyOpacity);
    applyOpacity();
}

void Shimmer::setPaused(bool paused)
{
    m_paused = paused;
    updatePulse();
    // Needed after pausing: the timer has stopped, so no later frame would bring the opacity to
    // its resting value.
    applyOpacity();
}

double Shimmer::currentOpacity() const
{
    return m_effect->opacity();
}

void Shimmer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updatePulse();
    applyOpacity();
}

void Shimmer::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updatePulse();
}

void Shimmer::updatePulse()
{
    if (isVisible() && !m_paused) {
        // Starting a running timer would begin its interval again, so repeated calls to setPaused
        // could hold back the next frame.
        if (!m_frames.isActive()) {
            m_frames.start();
        }
    } else {
        m_frames.stop();
    }
}

void Shimmer::applyOpacity()
{
    m_effect->setOpacity(opacity(m_clock->now(), m_paused));
}

} // namespace jg
