#include "JournalGlimm/Lock/LockKeyCatcher.h"

#include "JournalGlimm/Lock/AppLock.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>

namespace jg {

namespace {

// Present to the keyboard, absent to a screen reader: it has nothing to say.
class SilentWidget final : public QAccessibleWidget {
public:
    explicit SilentWidget(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}

    QAccessible::State state() const override
    {
        QAccessible::State silent = QAccessibleWidget::state();
        silent.invisible = true;
        silent.focusable = false;
        return silent;
    }
};

QAccessibleInterface* silentCatcher(const QString& className, QObject* object)
{
    if (className == QLatin1StringView(LockKeyCatcher::staticMetaObject.className()) &&
        object->isWidgetType()) {
        return new SilentWidget(static_cast<QWidget*>(object));
    }
    return nullptr;
}

} // namespace

LockKeyCatcher::LockKeyCatcher(AppLock& lock) : m_lock(&lock)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(silentCatcher);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("lockKeyCatcher"));
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(0, 0, 1, 1);
}

bool LockKeyCatcher::event(QEvent* event)
{
    // Tab and Backtab would otherwise move the focus before any key press.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        if (m_lock && m_lock->isLocked()) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (event->type() == QEvent::ShortcutOverride) {
                // Taken exactly when the lock would swallow it: the menu
                // shortcut must not run.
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
