#include "JournalGlimm/Home/HomeDozing.h"

#include <algorithm>
#include <chrono>

namespace jg {

HomeDozing::HomeDozing(std::shared_ptr<ModelClock> clock, std::function<bool()> recorderIdle, QObject* parent)
    : QObject(parent), m_clock(std::move(clock)), m_recorderIdle(std::move(recorderIdle)),
      m_last(m_clock->continuousNow())
{
    restWhenQuiet();
}

HomeDozing::~HomeDozing()
{
    if (m_wake) {
        m_clock->cancelWake(*m_wake);
    }
}

void HomeDozing::noteActivity()
{
    m_last = m_clock->continuousNow();
    setDrowsy(false);
}

void HomeDozing::setDrowsy(bool drowsy)
{
    if (drowsy == m_drowsy) {
        return;
    }
    m_drowsy = drowsy;
    // The watch follows the state: it stops while dozing and starts again
    // from the last sign when the doze ends.
    if (m_wake) {
        m_clock->cancelWake(*m_wake);
        m_wake.reset();
    }
    restWhenQuiet();
    emit drowsyChanged();
}

double HomeDozing::stillness() const
{
    return std::chrono::duration<double>(m_clock->continuousNow() - m_last).count();
}

void HomeDozing::restWhenQuiet()
{
    if (m_drowsy || m_wake) {
        return;
    }
    const double left = stillSeconds - stillness();
    m_wake = m_clock->scheduleWake(std::max(left, 0.0) + checkMargin, [this] {
        m_wake.reset();
        check();
    });
}

void HomeDozing::check()
{
    if (stillness() < stillSeconds) {
        // A sign came since the wake was set: count on from it.
        restWhenQuiet();
        return;
    }
    if (m_recorderIdle()) {
        setDrowsy(true);
        return;
    }
    m_last = m_clock->continuousNow();
    restWhenQuiet();
}

} // namespace jg
