/*
 * Watches a widget and its native window through one event filter and turns bursts of events into
 * single change signals. Events only schedule a recheck; the queued call reads the whole state
 * anew and compares it with m_last, so an event that changed nothing stays silent.
 */
#include "JournalGlimm/Foundation/WidgetVisibilityProbe.h"

#include "Platform/Desktop/DesktopWindows.h"

#include <QEvent>

namespace jg {

WidgetVisibilityProbe::WidgetVisibilityProbe(QWidget* window, QObject* parent)
    : WindowVisibilityProbe(parent), m_widget(window)
{
    if (window != nullptr) {
        window->installEventFilter(this);
        // The handle is still null if the widget has no native window yet; the Show event then
        // supplies it.
        follow(window->windowHandle());
        connect(window, &QObject::destroyed, this, &WidgetVisibilityProbe::recheck);
    }
    // The starting point for comparison: the first signal needs a difference from this state.
    m_last = visibility();
}

WindowVisibilityProbe::Visibility WidgetVisibilityProbe::visibility() const
{
    Visibility now;
    if (!m_widget) {
        return now;
    }
    const QWindow* handle = m_widget->windowHandle();
    now.exists = true;
    now.visible = m_widget->isVisible();
    now.minimized = m_widget->isMinimized();
    now.active = m_widget->isActiveWindow();
    // Where the desktop cannot be told, the window counts as being on the current one, so
    // isInView() rests on the other fields.
    now.onCurrentDesktop = DesktopWindows::isOnCurrentDesktop(handle).value_or(true);
    now.exposed = handle != nullptr && handle->isExposed();
    return now;
}

bool WidgetVisibilityProbe::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        // The native window exists from the first show on.
        if (watched == m_widget) {
            follow(m_widget->windowHandle());
        }
        recheck();
        break;
    case QEvent::Hide:
    case QEvent::Close:
    case QEvent::WindowStateChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ActivationChange:
    case QEvent::Expose:
        recheck();
        break;
    default:
        break;
    }
    // The filter only observes; true would keep the event from its target.
    return false;
}

void WidgetVisibilityProbe::follow(QWindow* window)
{
    // Repeated shows usually bring the same native window, which already has the filter. After a
    // native window is destroyed, the QPointer is null and there is nothing to remove the filter
    // from.
    if (m_window == window) {
        return;
    }
    if (m_window) {
        m_window->removeEventFilter(this);
    }
    m_window = window;
    if (window != nullptr) {
        window->installEventFilter(this);
    }
}

// The state is read after the event has been handled (a hide event comes
// before the widget counts as hidden), once however many events came.
void WidgetVisibilityProbe::recheck()
{
    if (m_recheckQueued) {
        return;
    }
    m_recheckQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal goes out, so a change made by a receiver can queue another
            // recheck.
            m_recheckQueued = false;
            const Visibility now = visibility();
            if (now != m_last) {
                m_last = now;
                emit visibilityChanged();
            }
        },
        Qt::QueuedConnection);
}

} // namespace jg
