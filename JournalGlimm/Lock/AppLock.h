#pragma once

#include <QObject>

namespace jg {

class AppModel;

// The app lock: locks the journal behind the user's authentication.
// Made with the model and started by AppModel::start(); nothing of the
// feature is here yet.
class AppLock final : public QObject {
    Q_OBJECT

public:
    // What asked for the lock.
    enum class Trigger { manual, launch, idle, deactivated, sleep, screenLocked, sessionSwitched, wake };

    using QObject::QObject;

    // Called each time the main window appears.
    void start(AppModel* model) { Q_UNUSED(model); }

    // Locks for `trigger`; the user's own request locks at once.
    void lock(Trigger trigger)
    {
        if (trigger == Trigger::manual) {
            setLocked(true);
        }
    }
    // The application came to the front. Nothing is due before the lock's
    // own triggers exist.
    void handleActivation() {}
    // A system event such as a wake; locks only when the lock is set up to.
    void lockForSystem(Trigger trigger) { Q_UNUSED(trigger); }
    // A self-test drives the lock: the model leaves it out of its
    // activation and wake handling.
    bool isolatedForSelfTest() const { return false; }

    // The journal is locked behind the user's authentication; nothing of an
    // entry may show then. Never locked until the lock itself is built.
    bool isLocked() const { return m_isLocked; }
    void setLocked(bool locked)
    {
        if (locked != m_isLocked) {
            m_isLocked = locked;
            emit isLockedChanged();
        }
    }

signals:
    void isLockedChanged();

private:
    bool m_isLocked = false;
};

} // namespace jg
