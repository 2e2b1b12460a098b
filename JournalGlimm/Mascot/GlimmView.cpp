#include "JournalGlimm/Mascot/GlimmView.h"

#include "JournalGlimm/Mascot/FrameTimeline.h"
#include "JournalGlimm/Mascot/GlimmColors.h"
#include "JournalGlimm/Mascot/GlimmRenderer.h"
#include "JournalGlimm/Mascot/WindowVisibilityReader.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Style/AccessibleDecoration.h"
#include "JournalGlimm/Style/OneThreadPainting.h"
#include "JournalGlimm/Style/PainterPixels.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"

#include <algorithm>
#include <QBackingStore>
#include <QMetaObject>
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
// How long everything under the view stays still before a picture of it is
// kept: a hover's fade or a button's spring is over by then.
constexpr qint64 stillBeneathMilliseconds = 250;

// The events after which a widget under the view may look different. Its
// own repaints are told apart by where they land (paintChangesBeneath).
bool mayChangeLook(QEvent::Type type)
{
    switch (type) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ZOrderChange:
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
    case QEvent::ParentChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::EnabledChange:
    case QEvent::ActivationChange:
    case QEvent::WindowStateChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::LocaleChange:
    case QEvent::LanguageChange:
    case QEvent::DynamicPropertyChange:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::DragEnter:
    case QEvent::DragLeave:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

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
    m_sinceBeneathChanged.start();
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
    // A page that changes the mascot's inputs often changes itself too.
    beneathChanged();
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
    if (m_background.isNull() && m_sinceBeneathChanged.hasExpired(stillBeneathMilliseconds)) {
        // Once the whole rectangle, so that Qt paints all that lies beneath
        // and the view can keep it; tried again a moment later when it could
        // not (a view under an effect, a window at a fractional scale).
        m_sinceBeneathChanged.start();
        m_keepBackground = true;
        update();
        return;
    }
    // The page under the figure is repainted too unless a picture of it is
    // kept: the fewer pixels a frame touches, the less an idle window costs.
    // One rectangle for both frames keeps the clip of everything repainted a
    // plain rectangle, which copies cached pictures without cutting them
    // into spans.
    const bool dark = StyleEnvironment::isDark(this);
    update(boundsOf(frameInputs(m_timeline->frameDate()), config(), dark).united(m_paintedBounds));
}

void GlimmView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    paintBeneath(painter, *event);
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

void GlimmView::paintBeneath(QPainter& painter, const QPaintEvent& event)
{
    if (!m_background.isNull()) {
        if (m_backgroundOrigin != mapTo(window(), QPoint(0, 0))) {
            // Moved with an ancestor that told nothing: Qt paints beneath
            // again from the next frame on.
            QMetaObject::invokeMethod(this, &GlimmView::beneathChanged, Qt::QueuedConnection);
        }
        // Qt painted nothing under an opaque view: the kept pixels go back
        // as they were, translucent ones included.
        const double ratio = m_background.devicePixelRatio();
        const QRect area = event.rect();
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRectF(area), m_background,
                          QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
        painter.restore();
        return;
    }
    if (!m_keepBackground || graphicsEffect() != nullptr || !(QRegion(rect()) - event.region()).isEmpty()) {
        return;
    }
    m_keepBackground = false;
    keepBackground(painter);
}

void GlimmView::keepBackground(QPainter& painter)
{
    // Only the window's own painting has just drawn all that lies beneath
    // into these pixels; a picture of the view alone has nothing under it.
    QImage* const image = PainterPixels::image(painter);
    QBackingStore* const store = backingStore();
    if (image == nullptr || store == nullptr || store->paintDevice() != image) {
        return;
    }
    const std::optional<QRect> pixels = PainterPixels::devicePixels(painter.deviceTransform(), rect());
    if (!pixels || !image->rect().contains(*pixels)) {
        return;
    }
    m_background = image->copy(*pixels);
    m_background.setDevicePixelRatio(image->devicePixelRatio());
    m_backgroundOrigin = mapTo(window(), QPoint(0, 0));
    watchBeneath();
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GlimmView::watchBeneath()
{
    for (const QPointer<QWidget>& widget : std::as_const(m_beneath)) {
        if (widget) {
            widget->removeEventFilter(this);
        }
    }
    m_beneath.clear();
    const auto watch = [this](QWidget* widget) {
        widget->installEventFilter(this);
        m_beneath.append(widget);
    };
    // Each ancestor paints beneath the view, and so do the children stacked
    // under the branch that holds the view, with all of theirs.
    QWidget* branch = this;
    for (QWidget* ancestor = parentWidget(); ancestor != nullptr; ancestor = ancestor->parentWidget()) {
        watch(ancestor);
        const QRect area(mapTo(ancestor, QPoint(0, 0)), size());
        for (QObject* child : ancestor->children()) {
            if (child == branch) {
                break;
            }
            auto* sibling = qobject_cast<QWidget*>(child);
            if (sibling == nullptr || sibling->isWindow() || !sibling->geometry().intersects(area)) {
                continue;
            }
            watch(sibling);
            for (QWidget* descendant : sibling->findChildren<QWidget*>()) {
                if (!descendant->isWindow()) {
                    watch(descendant);
                }
            }
        }
        if (ancestor->isWindow()) {
            break;
        }
        branch = ancestor;
    }
}

void GlimmView::beneathChanged()
{
    m_beneathChangePosted = false;
    m_keepBackground = false;
    m_sinceBeneathChanged.start();
    if (m_background.isNull()) {
        return;
    }
    m_background = QImage();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    update();
}

bool GlimmView::paintChangesBeneath(const QWidget& widget, const QPaintEvent& event) const
{
    // Qt paints a widget under an opaque view only around it, and under a
    // view without a picture also where the frame changed. A repaint that
    // reaches the view's edge from outside comes from a change of the
    // widget's own, which most likely goes on under the view.
    const QWidget* const top = window();
    const QPoint offset = mapFrom(top, widget.mapTo(top, QPoint(0, 0)));
    const QRegion outside = event.region().translated(offset) - rect();
    return outside.intersects(rect().adjusted(-1, -1, 1, 1));
}

bool GlimmView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        // Told while Qt paints: the picture stays for the rest of this pass,
        // in which Qt has left the view's rectangle to it.
        if (!m_beneathChangePosted && watched->isWidgetType() &&
            paintChangesBeneath(*static_cast<QWidget*>(watched), *static_cast<QPaintEvent*>(event))) {
            m_beneathChangePosted = true;
            QMetaObject::invokeMethod(this, &GlimmView::beneathChanged, Qt::QueuedConnection);
        }
    } else if (mayChangeLook(event->type())) {
        beneathChanged();
    }
    return QWidget::eventFilter(watched, event);
}

bool GlimmView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ParentChange:
    case QEvent::ZOrderChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::ScreenChangeInternal:
        beneathChanged();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void GlimmView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window coming back from the task bar is not a new appearance.
    if (!event->spontaneous()) {
        beneathChanged();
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
        beneathChanged();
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
        connect(look, &SystemLook::isDarkChanged, this, [this] {
            beneathChanged();
            update();
        });
    }
}

} // namespace jg
