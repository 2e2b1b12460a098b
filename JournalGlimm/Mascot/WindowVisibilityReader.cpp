/*
 * Works out whether the probe's window can be seen and emits when the answer flips. Event filters
 * and the signals of the window, the screen and the coverage watch lead to report(), which reads
 * everything afresh. follow() moves the filter and the connections whenever the probe gets another
 * window.
 */
#include "JournalGlimm/Mascot/WindowVisibilityReader.h"

#include "JournalGlimm/Mascot/ScreenWatch.h"
#include "Platform/Desktop/WindowCoverage.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace jg {

WindowVisibilityReader::WindowVisibilityReader(QWidget* probe) : QObject(probe), m_probe(probe)
{
    m_probe->installEventFilter(this);
    connect(&ScreenWatch::instance(), &ScreenWatch::canBeSeenChanged, this, &WindowVisibilityReader::report);
    connect(&WindowCoverage::instance(), &WindowCoverage::coveredChanged, this, [this](QWindow* window) {
        if (window == m_window) {
            report();
        }
    });
    // A probe not yet shown may have no window handle; follow() then does nothing, and the probe's
    // Show event brings the window later.
    follow(m_probe->window()->windowHandle());
}

WindowVisibilityReader::~WindowVisibilityReader()
{
    // The window may outlive the reader, so its filter and connections are taken off.
    follow(nullptr);
}

namespace {

bool isShown(QWindow::Visibility visibility)
{
    return visibility != QWindow::Hidden && visibility != QWindow::Minimized;
}

} // namespace

bool WindowVisibilityReader::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_probe) {
        // The probe's window is created when its top level is first shown,
        // and changes when the probe is moved into another one.
        if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
            follow(m_probe->window()->windowHandle());
        }
    } else if (watched == m_window && event->type() == QEvent::Expose) {
        // Qt sends Expose for gaining and losing exposure alike; from here on isExposed() alone
        // decides.
        m_awaitsExposure = false;
        report();
    }
    // Events are only observed, and go on to their receiver.
    return false;
}

void WindowVisibilityReader::follow(QWindow* window)
{
    // Show events repeat for the same window; returning here avoids double connections and a
    // needless report.
    if (m_window == window) {
        return;
    }
    for (const QMetaObject::Connection& connection : std::as_const(m_connections)) {
        disconnect(connection);
    }
    m_connections.clear();
    if (m_window) {
        m_window->removeEventFilter(this);
    }
    m_window = window;
    m_awaitsExposure = false;
    if (window == nullptr) {
        return;
    }
    window->installEventFilter(this);
    WindowCoverage::instance().watch(window);
    m_connections = {
        connect(window, &QWindow::visibilityChanged, this, &WindowVisibilityReader::visibilityChanged),
        connect(window, &QWindow::windowStateChanged, this, &WindowVisibilityReader::visibilityChanged)};
    // The first report comes after the move is complete, so it reads the
    // state of the window the probe settled in, hidden or not.
    QMetaObject::invokeMethod(this, &WindowVisibilityReader::report, Qt::QueuedConnection);
}

void WindowVisibilityReader::visibilityChanged()
{
    // On a restore from minimised this signal can come before the exposure: the flag keeps the
    // answer at visible until Expose clears it.
    if (m_window && !m_window->isExposed() && isShown(m_window->visibility())) {
        m_awaitsExposure = true;
    }
    report();
}

void WindowVisibilityReader::report()
{
    if (!m_window) {
        return;
    }
    const bool visible = isShown(m_window->visibility()) && (m_window->isExposed() || m_awaitsExposure) &&
                         ScreenWatch::instance().canBeSeen() &&
                         !WindowCoverage::instance().isCovered(m_window);
    if (visible != m_visible) {
        m_visible = visible;
        emit isVisibleChanged(visible);
    }
}

} // namespace jg
