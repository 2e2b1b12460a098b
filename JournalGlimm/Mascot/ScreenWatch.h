#pragma once

#include "Platform/Power/SessionSignals.h"

#include <QObject>
#include <QPointer>

namespace jg {

// Whether the screen itself can be seen: not while the session's screen is
// locked (logind's LockedHint) or a screen saver has blanked or locked it.
// Views drawn frame by frame stop then, as they do for a hidden or
// minimised window.
//
// One per application, owned by it. It counts the screen as seen and
// watches nothing until watch() is called: the application starts it once
// its window is drawn, tests on a private bus. GUI thread only.
class ScreenWatch : public QObject {
    Q_OBJECT

public:
    static ScreenWatch& instance();

    // Follows the session's notices on `buses` (the system and session bus
    // when empty); watching again moves to the new buses.
    void watch(SessionSignals::Buses buses = {});
    // Back to watching nothing, the screen counted as seen.
    void stopWatching();
    bool isWatching() const { return m_signals != nullptr; }
    // The notices' own object, for waiting until it knows our session.
    const SessionSignals* sessionSignals() const { return m_signals; }

    bool canBeSeen() const { return !m_locked && !m_screenSaverActive; }

signals:
    void canBeSeenChanged(bool canBeSeen);

private:
    using QObject::QObject;
    void set(bool& field, bool value);

    QPointer<SessionSignals> m_signals;
    bool m_locked = false;
    bool m_screenSaverActive = false;
};

} // namespace jg
