#include "JournalGlimm/Mascot/GlimmView.h"

#include "JournalGlimm/Mascot/FrameTimeline.h"
#include "JournalGlimm/Mascot/GlimmColors.h"
#include "JournalGlimm/Mascot/GlimmRenderer.h"
#include "JournalGlimm/Mascot/WindowVisibilityReader.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Style/AccessibleDecoration.h"
#include "JournalGlimm/Style/OneThreadPainting.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"

#include <algorithm>
#include <QPainter>
#include <QPaintEvent>
#include <QShowEvent>

namespace jg {

namespace {

using namespace std::chrono_literals;

// "Long ago": a view shown for the first time has long settled its state.
constexpr ModelClock::Instant distantPast = -std::chrono::duration_cast<ModelClock::Instant>(1'000'000'000s);
// A celebration shown with its view starts a quarter second later.
constexpr auto celebrationDelay = std::chrono::duration_cast<ModelClock::Instant>(250ms);
// The wave of a single greeting: up in 0.4 s, held, down in 0.4 s.
constexpr double greetingWaveHold = 1.2333333333333334;

// A state counts as settled 0.05 s after the renderer's blend into it ends.
double holdSeconds(GlimmState previous, GlimmState state)
{
    if (previous == GlimmState::resting) {
        return 0.55;
    }
    return state == GlimmState::error ? 0.65 : 0.75;
}

double clampedToUnit(double x)
{
    return std::clamp(x, 0.0, 1.0);
}

} // namespace

GlimmView::GlimmView(const Inputs& inputs, std::shared_ptr<ModelClock> clock, QWidget* parent)
    : QWidget(parent), m_inputs(inputs), m_timeline(new FrameTimeline(this, std::move(clock))),
      m_visibility(new WindowVisibilityReader(this)), m_changedAt(distantPast), m_leanChangedAt(distantPast),
      m_waveChangedAt(distantPast)
{
    // The mascot is decoration: assistive technology skips it.
    AccessibleDecoration::hide(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    m_timeline->setRepaint([this] { repaintFrame(); });
    connect(m_visibility, &WindowVisibilityReader::isVisibleChanged, this, [this](bool visible) {
        m_windowVisible = visible;
        updateClock();
    });
    followSystemLook();
    updateClock();
}

GlimmView::~GlimmView()
{
    cancelSettling();
}

ModelClock& GlimmView::clock() const
{
    return m_timeline->clock();
}

void GlimmView::setInputs(const Inputs& inputs)
{
    const ModelClock::Instant now = clock().continuousNow();
    const bool newState = inputs.state != m_inputs.state;
    if (newState) {
        m_previous = m_inputs.state;
        m_changedAt = now;
        // Not settled until the new state's own hold is over, even when it
        // is the state that settled last.
        m_settledState.reset();
    }
    if (inputs.leaning != m_inputs.leaning) {
        m_leanChangedAt = now;
    }
    if (inputs.waving != m_inputs.waving) {
        m_waveChangedAt = now;
    }
    m_inputs = inputs;
    if (newState) {
        cancelSettling();
        if (isVisible()) {
            startSettling();
        }
    }
    updateClock();
    update();
}

GlimmConfig GlimmView::config() const
{
    return {.anchor = m_inputs.anchor,
            .orbitCenter = m_inputs.orbitCenter,
            .orbitRadius = m_inputs.orbitRadius,
            .writingDrift = m_inputs.writingDrift,
            .focus = m_inputs.focus,
            .restOffset = m_inputs.restOffset,
            .scale = m_inputs.scale,
            .glow = m_inputs.glow,
            .compact = m_inputs.compact,
            .character = m_inputs.character,
            .decoration = m_inputs.decoration};
}

GlimmFrame GlimmView::frameInputs(const FrameDate& date) const
{
    if (m_inputs.still || StyleEnvironment::reducesMotion()) {
        return {.state = m_inputs.state,
                .previous = m_inputs.state,
                .time = 0,
                .sinceChange = 10.0,
                .orbitTime = 0,
                .level = clampedToUnit(m_inputs.level),
                .lean = m_inputs.leaning ? 1.0 : 0.0,
                .wave = m_inputs.waving ? 1.0 : 0.0,
                .reduceMotion = true};
    }
    const double time = secondsBetween(GlimmRenderer::epoch(date.instant), date.instant);
    double level = m_inputs.level;
    double orbitTime = time;
    if (const VoiceRecorder* recorder = m_inputs.recorder.data()) {
        // Read at frame time without following their changes: a running
        // recording changes the picture only through the frame clock.
        level = recorder->levelSnapshot(date.wall).soft;
        const LevelMeter& meter = recorder->meter();
        orbitTime = meter.activeBase();
        if (const std::optional<QDateTime>& runStartedAt = meter.runStartedAt()) {
            orbitTime += std::max(0.0, double(runStartedAt->msecsTo(date.wall)) / 1000);
        }
    }
    const double leanBlend = GlimmRenderer::smoothstep(secondsBetween(m_leanChangedAt, date.instant) / 0.3);
    return {.state = m_inputs.state,
            .previous = m_previous,
            .time = time,
            .sinceChange = secondsBetween(m_changedAt, date.instant),
            .orbitTime = orbitTime,
            .level = clampedToUnit(level),
            .lean = m_inputs.leaning ? leanBlend : 1 - leanBlend,
            .wave = waveBlend(date.instant),
            .reduceMotion = false};
}

double GlimmView::waveBlend(ModelClock::Instant at) const
{
    const double since = secondsBetween(m_waveChangedAt, at);
    const double rise = GlimmRenderer::smoothstep(since / 0.4);
    if (m_inputs.waving && m_inputs.decoration != DecorationLevel::playful) {
        // A single greeting wave, even though `waving` stays on.
        return since < greetingWaveHold ? rise
                                        : 1 - GlimmRenderer::smoothstep((since - greetingWaveHold) / 0.4);
    }
    return m_inputs.waving ? rise : 1 - rise;
}

void GlimmView::drawFrame(QPainter& painter, const QSizeF& size, const GlimmFrame& frame,
                          const GlimmConfig& config, bool dark)
{
    const GlimmStyle& style = GlimmStyle::of(config.character);
    const GlimmColors colors(dark, style);
    const QPointF anchor(size.width() * config.anchor.x(), size.height() * config.anchor.y());
    GlimmRenderer(frame, config, anchor, colors, style).draw(painter);
}

QRectF GlimmView::frameBounds(const QSizeF& size, const GlimmFrame& frame, const GlimmConfig& config,
                              bool dark)
{
    const GlimmStyle& style = GlimmStyle::of(config.character);
    const GlimmColors colors(dark, style);
    const QPointF anchor(size.width() * config.anchor.x(), size.height() * config.anchor.y());
    return GlimmRenderer(frame, config, anchor, colors, style).bounds();
}

QRect GlimmView::boundsOf(const GlimmFrame& frame, const GlimmConfig& config, bool dark) const
{
    return frameBounds(size(), frame, config, dark).toAlignedRect().intersected(rect());
}

void GlimmView::repaintFrame()
{
    // The page under the figure is repainted too: the fewer pixels a frame
    // touches, the less an idle window costs. One rectangle for both frames
    // keeps the clip of everything repainted a plain rectangle, which copies
    // cached pictures without cutting them into spans.
    const bool dark = StyleEnvironment::isDark(this);
    update(boundsOf(frameInputs(m_timeline->frameDate()), config(), dark).united(m_paintedBounds));
}

void GlimmView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const GlimmFrame frame = frameInputs(m_timeline->frameDate());
    const GlimmConfig config = this->config();
    const bool dark = StyleEnvironment::isDark(this);
    const QRect bounds = boundsOf(frame, config, dark);
    const auto draw = [&](QPainter& onto) {
        drawFrame(onto, size(), frame, config, dark);
    };
    if (!OneThreadPainting::paint(painter, bounds.intersected(event->rect()), draw)) {
        draw(painter);
    }
    m_paintedBounds = bounds;
}

void GlimmView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window coming back from the task bar is not a new appearance.
    if (!event->spontaneous()) {
        appear();
        startSettling();
    }
    followSystemLook();
    updateClock();
}

void GlimmView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        cancelSettling();
    }
    updateClock();
}

void GlimmView::appear()
{
    const ModelClock::Instant now = clock().continuousNow();
    if (m_inputs.state == GlimmState::done) {
        m_previous = GlimmState::idle;
        m_changedAt = now + celebrationDelay;
    }
    if (m_inputs.waving) {
        m_waveChangedAt = now;
    }
}

void GlimmView::startSettling()
{
    cancelSettling();
    const GlimmState startedFor = m_inputs.state;
    const double hold = holdSeconds(m_previous, startedFor);
    const double since = secondsBetween(m_changedAt, clock().continuousNow());
    const auto settle = [this, startedFor] {
        m_settledState = startedFor;
        updateClock();
    };
    if (since >= hold) {
        settle();
        return;
    }
    // The whole hold, not what is left of it: a state entered a moment ago
    // still gets its full blend.
    m_settleWake = clock().scheduleWake(hold, [this, settle] {
        m_settleWake.reset();
        settle();
    });
}

void GlimmView::cancelSettling()
{
    if (m_settleWake) {
        clock().cancelWake(*m_settleWake);
        m_settleWake.reset();
    }
}

void GlimmView::updateClock()
{
    const bool settled = isSettled();
    const bool paused = m_inputs.still || StyleEnvironment::reducesMotion() || !m_windowVisible ||
                        !isVisible() || (m_inputs.state == GlimmState::error && settled);
    const double automatic = m_inputs.state == GlimmState::resting && settled ? 1.0 / 12 : 1.0 / 30;
    m_timeline->setSchedule(m_inputs.frameInterval.value_or(automatic), paused);
}

void GlimmView::followSystemLook()
{
    const SystemLook* look = StyleEnvironment::systemLook();
    if (look == m_look) {
        return;
    }
    if (m_look) {
        disconnect(m_look, nullptr, this, nullptr);
    }
    m_look = look;
    if (look != nullptr) {
        connect(look, &SystemLook::reducesMotionChanged, this, [this] {
            updateClock();
            update();
        });
        connect(look, &SystemLook::isDarkChanged, this, qOverload<>(&QWidget::update));
    }
}

} // namespace jg
