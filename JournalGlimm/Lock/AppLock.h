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
    using QObject::QObject;

    // Called each time the main window appears.
    void start(AppModel* model) { Q_UNUSED(model); }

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

    // What locked the journal.
    enum class Trigger { launch, manual };
    // Locks the journal now, unless it is locked already.
    void lock(Trigger trigger)
    {
        Q_UNUSED(trigger);
        setLocked(true);
    }

signals:
    void isLockedChanged();

private:
    bool m_isLocked = false;
};

} // namespace jg
