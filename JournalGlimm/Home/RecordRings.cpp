/*
 * Draws the moving rings and decides when they need frames. The timeline gives the date of a
 * frame, inputs() turns it and the recorder's state into values, and the renderer paints them.
 * Pausing, decoration, visibility and reduce motion meet in updateSchedule(), which sets the frame
 * interval or stops the frames. After a pause, a wake on the timeline's clock ends the motion once
 * the sparkles have faded.
 */
#include "JournalGlimm/Home/RecordRings.h"

#include "JournalGlimm/Home/RingRenderer.h"
#include "JournalGlimm/Mascot/FrameTimeline.h"
#include "JournalGlimm/Mascot/WindowVisibilityReader.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Style/AccessibleDecoration.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <algorithm>
#include <QPainter>

namespace jg {

namespace {

using namespace std::chrono_literals;

// So far back that the fade in inputs() is already complete: rings made while recording start with
// full sparkles, rings made paused with none.
constexpr ModelClock::Instant distantPast = -std::chrono::duration_cast<ModelClock::Instant>(1'000'000'000s);
// Without a known start no ripple shows.
constexpr double sinceUnknownStart = 10;

} // namespace

RecordRings::RecordRings(const VoiceRecorder& recorder, std::shared_ptr<ModelClock> clock, bool isPaused,
                         DecorationLevel decoration, QWidget* parent)
    : QWidget(parent), m_recorder(recorder), m_timeline(new FrameTimeline(this, std::move(clock))),
      m_visibility(new WindowVisibilityReader(this)), m_isPaused(isPaused), m_decoration(decoration),
      m_pauseChangedAt(distantPast)
{
    // A moving decoration: screen readers skip it.
    AccessibleDecoration::hide(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(side, side);
    connect(m_visibility, &WindowVisibilityReader::isVisibleChanged, this, [this](bool visible) {
        m_windowVisible = visible;
        updateSchedule();
    });
    m_look.follow(this, [this] { updateSchedule(); });
    // Rings that appear already paused freeze after the same wait.
    if (m_isPaused) {
        startFreezeWait();
    }
    updateSchedule();
}

RecordRings::~RecordRings()
{
    // The wake's callback captures this, so it must not outlive the widget. The timeline is a
    // child and still exists here.
    cancelFreezeWait();
}

// A repeated value returns early, or it would start the fade over. With a pause at 0 s, a resume
// at 0.1 s and a pause at 0.2 s, a first wake left waiting would freeze the drawing at 0.35 s
// instead of 0.55 s.
void RecordRings::setPaused(bool paused)
{
    if (paused == m_isPaused) {
        return;
    }
    m_isPaused = paused;
    m_pauseChangedAt = m_timeline->clock().continuousNow();
    m_fadeFinished = false;
    // A resume cancels a freeze still waiting.
    cancelFreezeWait();
    if (paused) {
        startFreezeWait();
    }
    updateSchedule();
}

void RecordRings::setDecoration(DecorationLevel decoration)
{
    if (decoration == m_decoration) {
        return;
    }
    m_decoration = decoration;
    updateSchedule();
    // Asked for directly, since the timeline may be stopped.
    update();
}

RingInputs RecordRings::inputs(const FrameDate& date) const
{
    RingInputs inputs;
    inputs.time = secondsBetween(ModelClock::Instant{}, date.instant);
    inputs.level = m_isPaused ? 0 : m_recorder.levelSnapshot(date.wall).soft;
    const std::optional<QDateTime>& startedAt = m_recorder.startedAt();
    inputs.sinceStart = startedAt ? double(startedAt->msecsTo(date.wall)) / 1000 : sinceUnknownStart;
    const double fade =
        std::clamp(secondsBetween(m_pauseChangedAt, date.instant) / sparkleFadeSeconds, 0.0, 1.0);
    // 0.1 s after a change the fade is 0.1 / 0.3 ≈ 0.33, so sparkles are at 0.67 after a pause and
    // at 0.33 after a resume.
    inputs.sparkleAlpha = m_isPaused ? 1 - fade : fade;
    inputs.still = StyleEnvironment::reducesMotion();
    inputs.decoration = m_decoration;
    return inputs;
}

void RecordRings::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool dark = StyleEnvironment::isDark(this);
    const RingRenderer::Colors colors{Palette::record().resolve(dark), Palette::gold().resolve(dark)};
    RingRenderer::paint(painter, size(), RingRenderer::shapes(inputs(m_timeline->frameDate())), colors);
}

void RecordRings::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_look.follow(this, [this] { updateSchedule(); });
    // The widget isn't visible yet in its constructor, so the schedule set there is a stopped one;
    // frames can start from here.
    updateSchedule();
}

void RecordRings::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateSchedule();
}

void RecordRings::startFreezeWait()
{
    // The wait must stay longer than the 0.3 s fade, or sparkles would freeze half faded. The
    // callback drops the id first because a wake that has fired is no longer there to cancel.
    m_freezeWake = m_timeline->clock().scheduleWake(freezeAfterPauseSeconds, [this] {
        m_freezeWake.reset();
        m_fadeFinished = true;
        updateSchedule();
    });
}

void RecordRings::cancelFreezeWait()
{
    if (m_freezeWake) {
        m_timeline->clock().cancelWake(*m_freezeWake);
        m_freezeWake.reset();
    }
}

void RecordRings::updateSchedule()
{
    const bool reduceMotion = StyleEnvironment::reducesMotion();
    // Only paused rings freeze: at once under reduce motion or minimal decoration, otherwise when
    // the wake has fired.
    const bool frozen =
        m_isPaused && (reduceMotion || m_fadeFinished || m_decoration == DecorationLevel::minimal);
    const bool paused = !m_windowVisible || !isVisible() || frozen;
    m_timeline->setSchedule(reduceMotion ? stillFrameInterval : frameInterval, paused);
}

} // namespace jg
