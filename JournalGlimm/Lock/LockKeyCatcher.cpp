#include "JournalGlimm/Lock/LockKeyCatcher.h"

#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Style/AccessibleDecoration.h"

#include <QKeyEvent>

namespace jg {

LockKeyCatcher::LockKeyCatcher(AppLock& lock) : m_lock(&lock)
{
    AccessibleDecoration::hide(this);
    setObjectName(QStringLiteral("lockKeyCatcher"));
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(0, 0, 1, 1);
}

bool LockKeyCatcher::event(QEvent* event)
{
    // Taken here, not in keyPressEvent alone: QWidget::event would move the
    // focus on Tab first.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        if (m_lock && m_lock->isLocked()) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (event->type() == QEvent::ShortcutOverride) {
                // Taken unless the key is one that passes: no menu shortcut
                // runs for a key the catcher keeps.
                const bool taken =
                    AppLock::keyAction(key->key(), key->modifiers()) != AppLock::KeyAction::passThrough;
                event->setAccepted(taken);
                return taken;
            }
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::event(event);
}

void LockKeyCatcher::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    if (!m_lock || !m_lock->isLocked()) {
        return;
    }
    if (AppLock::keyAction(event->key(), event->modifiers()) == AppLock::KeyAction::unlock &&
        !event->isAutoRepeat() && !m_lock->isAuthenticating()) {
        m_lock->unlock();
    }
}

void LockKeyCatcher::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
}

} // namespace jg
