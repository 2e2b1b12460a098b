#pragma once

#include "JournalGlimm/Mascot/FrameDate.h"
#include "JournalGlimm/Mascot/FrameSchedule.h"

#include <functional>
#include <memory>
#include <optional>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;
class QWindow;

namespace jg {

class DisplayFramePacer;

// The frame clock of a continuously drawn view (the mascot, the home page's
// voice wave and recording rings, the level strip). Each frame reads the date
// from the injected clock, keeps it as frameDate() and asks the host widget to
// repaint; the host draws its content for that date, so time-based pictures
// simply continue after a pause or a slow frame.
//
// Intervals below 0.05 s follow the display: the host window's update
// requests (QWindow::requestUpdate, shared with the window's other
// timelines through its DisplayFramePacer), never two frames closer than the
// interval, where the platform ties those requests to the screen's refresh;
// where it does not, a precise timer at the interval, one wake-up a frame.
// Longer intervals tick a precise timer. A paused timeline draws one frame
// at the moment it pauses and then nothing until the schedule changes. GUI
// thread only.
class FrameTimeline : public QObject {
    Q_OBJECT

public:
    enum class Path { fixedStep, displaySynchronised };

    static constexpr double displaySynchronisedBelow = 0.05;
    // No Linux desktop tells applications that it wants animations slowed to
    // save power, so timelines always run in the normal mode; the slower rule
    // stays in FrameSchedule::step for a desktop that one day does.
    static constexpr bool followsLowFrequencyMode = false;

    // Frames for `host`, which becomes the timeline's parent. The timeline
    // starts with a one-frame paused schedule; the owner sets the real one.
    FrameTimeline(QWidget* host, std::shared_ptr<ModelClock> clock);
    ~FrameTimeline() override;

    // A schedule that differs from the current one starts at once with a
    // frame at the current date; an equal one changes nothing.
    void setSchedule(double interval, bool paused);
    const FrameSchedule& schedule() const { return m_schedule; }
    TimelineMode mode() const { return TimelineMode::normal; }
    Path path() const;
    // Whether further frames will come without a new schedule.
    bool isRunning() const;

    // Whether this platform answers update requests in step with the
    // display; tests may say, or none to ask the platform again.
    static bool updateRequestsFollowDisplay();
    static void setUpdateRequestsFollowDisplay(std::optional<bool> follow);

    // The date of the frame on screen, and how many frames were made so far.
    const FrameDate& frameDate() const { return m_frameDate; }
    quint64 frameCount() const { return m_frameCount; }
    ModelClock& clock() const { return *m_clock; }
    const std::shared_ptr<ModelClock>& sharedClock() const { return m_clock; }

    // How a new frame asks the host to repaint, for a host that knows which
    // part of itself a frame changes; the whole host when none is set.
    void setRepaint(std::function<void()> repaint) { m_repaint = std::move(repaint); }

signals:
    // A new frame date, after the host was asked to repaint.
    void frameChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start();
    void makeFrame();
    void requestDisplayFrame();
    void displayFrame();
    void stopWaitingForDisplay();
    QWindow* hostWindow() const;

    QWidget* m_host;
    std::shared_ptr<ModelClock> m_clock;
    FrameSchedule m_schedule{1.0 / 30, true};
    QTimer m_timer;
    // Until the next display frame is worth asking for.
    QTimer m_displayWait;
    // The frame requests of the window that paces the display-synchronised
    // path; it lives as long as that window.
    QPointer<DisplayFramePacer> m_pacer;
    // Real time since the last frame: the pace is the display's or the
    // timer's, whatever the injected clock says.
    QElapsedTimer m_sinceFrame;
    // How long the window takes to answer a display request, as expected
    // from its last answers.
    QElapsedTimer m_sinceDisplayRequest;
    double m_displayAnswer = 0;
    FrameDate m_frameDate;
    quint64 m_frameCount = 0;
    std::function<void()> m_repaint;
};

} // namespace jg
