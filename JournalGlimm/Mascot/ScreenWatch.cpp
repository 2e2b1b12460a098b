/*
 * Joins the session's lock and screen saver notices into one answer. Both flags change only
 * through set(), which emits when the joint answer flips.
 */
#include "JournalGlimm/Mascot/ScreenWatch.h"

#include <QCoreApplication>

namespace jg {

ScreenWatch& ScreenWatch::instance()
{
    // Owned by the application, so that its bus connections close before
    // the application object goes.
    static QPointer<ScreenWatch> watch;
    // Null again once the application has deleted the watch.
    if (!watch) {
        watch = new ScreenWatch(QCoreApplication::instance());
    }
    return *watch;
}

void ScreenWatch::watch(SessionSignals::Buses buses)
{
    // Clears both flags too, so a lock seen on the old buses does not linger.
    stopWatching();
    m_signals = new SessionSignals(std::move(buses), this);
    connect(m_signals, &SessionSignals::lockedHintChanged, this,
            [this](bool locked) { set(m_locked, locked); });
    connect(m_signals, &SessionSignals::screenSaverActiveChanged, this,
            [this](bool active) { set(m_screenSaverActive, active); });
    m_signals->watch();
}

void ScreenWatch::stopWatching()
{
    // Also ends its connections, before the flags are reset.
    delete m_signals;
    set(m_locked, false);
    set(m_screenSaverActive, false);
}

void ScreenWatch::set(bool& field, bool value)
{
    // A screen saver that starts on a locked screen leaves the answer at false and emits nothing.
    const bool before = canBeSeen();
    field = value;
    if (canBeSeen() != before) {
        emit canBeSeenChanged(canBeSeen());
    }
}

} // namespace jg
