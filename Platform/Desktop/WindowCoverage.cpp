/*
 * Keeps one covered flag for each followed window, keyed by native window id. watch() has the X
 * server report visibility and adds the entry, nativeEventFilter() updates the flag from those
 * events and emits coveredChanged when it flips, and isCovered() only reads what was last stored.
 */
#include "Platform/Desktop/WindowCoverage.h"

#include "Platform/Desktop/DesktopWindows.h"

#include <QCoreApplication>
#include <QWindow>
#include <xcb/xcb.h>

namespace jg {

WindowCoverage& WindowCoverage::instance()
{
    // Made on the GUI thread with the application, and never destroyed: the
    // application's native event filters must not point at a dead one.
    static WindowCoverage* const coverage = new WindowCoverage;
    return *coverage;
}

WindowCoverage::WindowCoverage()
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

bool WindowCoverage::watch(QWindow* window)
{
    if (window == nullptr || !DesktopWindows::reportCoverage(window)) {
        return false;
    }
    const quintptr native = window->winId();
    // Watching the same window again keeps its known state; an id now held by another QWindow
    // starts over as uncovered.
    if (!m_windows.contains(native) || m_windows.value(native).window != window) {
        m_windows.insert(native, {window, false});
    }
    return true;
}

bool WindowCoverage::isCovered(const QWindow* window) const
{
    // winId() would create a missing native window, so the handle is tested first.
    if (window == nullptr || window->handle() == nullptr) {
        return false;
    }
    const auto followed = m_windows.constFind(window->winId());
    return followed != m_windows.cend() && followed->window == window && followed->covered;
}

bool WindowCoverage::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    if ((event->response_type & ~0x80) != XCB_VISIBILITY_NOTIFY) {
        return false;
    }
    const auto* visibility = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
    const auto followed = m_windows.find(visibility->window);
    if (followed == m_windows.end()) {
        return false;
    }
    if (!followed->window) {
        m_windows.erase(followed);
        return false;
    }
    const bool covered = visibility->state == XCB_VISIBILITY_FULLY_OBSCURED;
    if (covered != followed->covered) {
        // Stored before the signal, so a slot that calls isCovered() gets the new state.
        followed->covered = covered;
        emit coveredChanged(followed->window, covered);
    }
    // Nobody else asked for these.
    return true;
}

} // namespace jg
