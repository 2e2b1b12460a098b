#include "JournalGlimm/Mascot/FrameTimeline.h"

#include <cmath>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace jg {

namespace {

// Display frames arrive with a little jitter; without some slack a 1/30 s
// clock on a 60 Hz screen would often miss its frame and drop to 20 a second.
constexpr double displaySlackSeconds = 0.002;

} // namespace

FrameTimeline::FrameTimeline(QWidget* host, std::shared_ptr<ModelClock> clock)
    : QObject(host), m_host(host), m_clock(clock ? std::move(clock) : ModelClock::system())
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FrameTimeline::makeFrame);
    // The host's window exists only once it is shown, and may change when the
    // host moves to another one.
    m_host->installEventFilter(this);
    start();
}

FrameTimeline::~FrameTimeline()
{
    watchWindow(nullptr);
}

void FrameTimeline::setSchedule(double interval, bool paused)
{
    const FrameSchedule schedule{interval, paused};
    if (schedule == m_schedule) {
        return;
    }
    m_schedule = schedule;
    start();
}

FrameTimeline::Path FrameTimeline::path() const
{
    return !m_schedule.paused && m_schedule.interval < displaySynchronisedBelow ? Path::displaySynchronised
                                                                                : Path::fixedStep;
}

bool FrameTimeline::isRunning() const
{
    return m_timer.isActive() || m_awaitsDisplay;
}

void FrameTimeline::start()
{
    m_timer.stop();
    m_awaitsDisplay = false;
    makeFrame();
    if (m_schedule.paused) {
        return;
    }
    if (path() == Path::displaySynchronised) {
        requestDisplayFrame();
        return;
    }
    const double step = m_schedule.step(mode()).value_or(m_schedule.interval);
    m_timer.start(std::max(1, int(std::lround(step * 1000))));
}

void FrameTimeline::makeFrame()
{
    m_frameDate = FrameDate::now(*m_clock);
    ++m_frameCount;
    m_sinceFrame.start();
    m_host->update();
    emit frameChanged();
}

void FrameTimeline::requestDisplayFrame()
{
    QWindow* window = hostWindow();
    watchWindow(window);
    if (window == nullptr) {
        // Not on screen yet: a timer keeps the pace until the host is shown.
        m_timer.start(std::max(1, int(std::lround(m_schedule.interval * 1000))));
        return;
    }
    m_timer.stop();
    m_awaitsDisplay = true;
    window->requestUpdate();
}

void FrameTimeline::watchWindow(QWindow* window)
{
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

QWindow* FrameTimeline::hostWindow() const
{
    return m_host->window()->windowHandle();
}

bool FrameTimeline::eventFilter(QObject* watched, QEvent* event)
{
    const bool synchronised = path() == Path::displaySynchronised;
    if (watched == m_host) {
        // Shown in a window (perhaps a new one): from now on the display paces.
        if (synchronised && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) &&
            hostWindow() != m_window) {
            requestDisplayFrame();
        }
        return false;
    }
    if (watched != m_window || !m_awaitsDisplay || !synchronised) {
        return false;
    }
    if (event->type() == QEvent::Expose) {
        // Some platforms drop the update requests of a window that is not
        // exposed; ask again once it is.
        m_window->requestUpdate();
    } else if (event->type() == QEvent::UpdateRequest) {
        m_awaitsDisplay = false;
        if (m_sinceFrame.nsecsElapsed() * 1e-9 >= m_schedule.interval - displaySlackSeconds) {
            makeFrame();
        }
        requestDisplayFrame();
    }
    return false;
}

} // namespace jg
