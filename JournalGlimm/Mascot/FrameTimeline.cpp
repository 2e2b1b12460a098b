#include "JournalGlimm/Mascot/FrameTimeline.h"

#include "JournalGlimm/Mascot/DisplayFramePacer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace jg {

namespace {

// Display frames arrive with a little jitter; without some slack a 1/30 s
// clock on a 60 Hz screen would often miss its frame and drop to 20 a second.
constexpr double displaySlackSeconds = 0.002;
// A display frame is asked for as long before the next frame is due as the
// window took to answer the last request, and never earlier than this. Where
// update requests follow the screen's refresh this costs nothing; where the
// platform answers them on a short timer instead (Qt's default: after 5 ms),
// asking at once after each frame woke the application six times a frame
// for nothing, and asking earlier than the answer takes brought the answer
// before the frame was due, so every frame cost two requests.
constexpr double displayLeadSeconds = 0.008;
// How much longer the expected answer may grow at each display frame.
constexpr double displayAnswerCreepSeconds = 0.0005;

std::optional<bool> followsDisplayOverride;

} // namespace

bool FrameTimeline::updateRequestsFollowDisplay()
{
    if (followsDisplayOverride) {
        return *followsDisplayOverride;
    }
    // Qt answers a window's update requests in step with the screen only
    // where the platform tells it when a frame is shown (Wayland's frame
    // callbacks, EGLFS's page flips). Elsewhere, X11 included, it answers
    // them from a 5 ms timer: there a request at each frame only added a
    // second wake-up to the timer that waited for the frame to be due.
    static const bool follows = [] {
        const QString platform = QGuiApplication::platformName();
        return platform.startsWith(QLatin1String("wayland")) || platform == QLatin1String("eglfs");
    }();
    return follows;
}

void FrameTimeline::setUpdateRequestsFollowDisplay(std::optional<bool> follow)
{
    followsDisplayOverride = follow;
}

FrameTimeline::FrameTimeline(QWidget* host, std::shared_ptr<ModelClock> clock)
    : QObject(host), m_host(host), m_clock(clock ? std::move(clock) : ModelClock::system())
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FrameTimeline::makeFrame);
    m_displayWait.setTimerType(Qt::PreciseTimer);
    m_displayWait.setSingleShot(true);
    connect(&m_displayWait, &QTimer::timeout, this, &FrameTimeline::requestDisplayFrame);
    // The host's window exists only once it is shown, and may change when the
    // host moves to another one.
    m_host->installEventFilter(this);
    start();
}

FrameTimeline::~FrameTimeline()
{
    stopWaitingForDisplay();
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
    return m_timer.isActive() || m_displayWait.isActive() || (m_pacer && m_pacer->isWaiting(this));
}

void FrameTimeline::start()
{
    m_timer.stop();
    m_displayWait.stop();
    stopWaitingForDisplay();
    makeFrame();
    if (m_schedule.paused) {
        return;
    }
    if (path() == Path::displaySynchronised && updateRequestsFollowDisplay()) {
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
    if (m_repaint) {
        m_repaint();
    } else {
        m_host->update();
    }
    emit frameChanged();
}

void FrameTimeline::requestDisplayFrame()
{
    QWindow* window = hostWindow();
    if (window == nullptr) {
        // Not on screen yet: a timer keeps the pace until the host is shown.
        stopWaitingForDisplay();
        m_timer.start(std::max(1, int(std::lround(m_schedule.interval * 1000))));
        return;
    }
    m_timer.stop();
    // Asked again at every frame: the window's own pacer is kept at hand.
    DisplayFramePacer& pacer =
        m_pacer && m_pacer->parent() == window ? *m_pacer : DisplayFramePacer::of(*window);
    if (m_pacer != &pacer) {
        stopWaitingForDisplay();
        m_pacer = &pacer;
    }
    m_sinceDisplayRequest.start();
    pacer.wait(this, [this] { displayFrame(); });
}

void FrameTimeline::displayFrame()
{
    if (path() != Path::displaySynchronised) {
        return;
    }
    // The quickest answer of late: a busy event loop often answers later, the
    // platform hardly ever sooner.
    const double answered = m_sinceDisplayRequest.nsecsElapsed() * 1e-9;
    m_displayAnswer = std::min({displayLeadSeconds, answered, m_displayAnswer + displayAnswerCreepSeconds});
    if (m_sinceFrame.nsecsElapsed() * 1e-9 >= m_schedule.interval - displaySlackSeconds) {
        makeFrame();
    }
    // Asked so that the answer comes when the frame is due, within the slack.
    const double untilAsking =
        m_schedule.interval - displaySlackSeconds / 2 - m_sinceFrame.nsecsElapsed() * 1e-9 - m_displayAnswer;
    if (untilAsking >= 0.001) {
        m_displayWait.start(int(std::lround(untilAsking * 1000)));
        return;
    }
    requestDisplayFrame();
}

void FrameTimeline::stopWaitingForDisplay()
{
    if (m_pacer) {
        m_pacer->cancel(this);
    }
}

QWindow* FrameTimeline::hostWindow() const
{
    return m_host->window()->windowHandle();
}

bool FrameTimeline::eventFilter(QObject* watched, QEvent* event)
{
    // Shown in a window (perhaps a new one): from now on the display paces.
    if (watched == m_host && path() == Path::displaySynchronised && updateRequestsFollowDisplay() &&
        (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)) {
        QWindow* window = hostWindow();
        if (window != nullptr && (!m_pacer || m_pacer->parent() != window)) {
            requestDisplayFrame();
        }
    }
    return false;
}

} // namespace jg
