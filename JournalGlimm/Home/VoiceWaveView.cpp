/*
 * Shows the recorder's wave with an opacity that fades between states. Recorder signals lead to
 * recorderChanged(), which picks a target opacity and starts a fade; each step of the fade asks
 * for a repaint. Separately, updateSchedule() sets the frame timeline's rate and whether it is
 * paused, from the recorder's state, the visibility and the reduce-motion setting. paintEvent()
 * brings the two together, drawing a snapshot at the timeline's frame date with the opacity
 * reached so far. The recorder is held by reference and must outlive the view.
 */
#include "JournalGlimm/Home/VoiceWaveView.h"

#include "JournalGlimm/Home/WaveRenderer.h"
#include "JournalGlimm/Mascot/FrameTimeline.h"
#include "JournalGlimm/Mascot/WindowVisibilityReader.h"
#include "JournalGlimm/Style/AccessibleDecoration.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/SpringAnimation.h"
#include "JournalGlimm/Style/StyleEnvironment.h"

#include <QPainter>

namespace jg {

namespace {

constexpr double stateFadeSeconds = 0.25;
constexpr double silenceFadeSeconds = 0.4;

// Recording and paused count as one group here, so recorderChanged() needs its separate test for
// moving between them.
bool waveIsActive(VoiceRecorder::State state)
{
    return state == VoiceRecorder::State::recording || state == VoiceRecorder::State::paused;
}

} // namespace

double VoiceWaveView::opacity(VoiceRecorder::State state, bool hearsNothing)
{
    switch (state) {
    case VoiceRecorder::State::recording:
        return hearsNothing ? 0.7 : 1;
    case VoiceRecorder::State::paused:
        return 0.4;
    case VoiceRecorder::State::idle:
    case VoiceRecorder::State::finishing:
        break;
    }
    return 0;
}

bool VoiceWaveView::timelinePaused(VoiceRecorder::State state, bool windowVisible)
{
    return state != VoiceRecorder::State::recording || !windowVisible;
}

VoiceWaveView::VoiceWaveView(const VoiceRecorder& recorder, std::shared_ptr<ModelClock> clock,
                             QWidget* parent)
    : QWidget(parent), m_recorder(recorder), m_timeline(new FrameTimeline(this, std::move(clock))),
      m_visibility(new WindowVisibilityReader(this)), m_opacity(new SpringAnimation(this)),
      m_state(recorder.state()), m_hearsNothing(recorder.hearsNothing())
{
    // A moving decoration: screen readers skip it.
    AccessibleDecoration::hide(this);
    // Mouse events pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // The animation starts at 0, so without this jump a view created during a recording would have
    // no opacity until the next change.
    m_opacity->jumpTo(opacity(m_state, m_hearsNothing));
    connect(m_opacity, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&recorder, &VoiceRecorder::stateChanged, this, &VoiceWaveView::recorderChanged);
    connect(&recorder, &VoiceRecorder::hearsNothingChanged, this, &VoiceWaveView::recorderChanged);
    connect(m_visibility, &WindowVisibilityReader::isVisibleChanged, this, [this](bool visible) {
        m_windowVisible = visible;
        updateSchedule();
    });
    m_look.follow(this, [this] { updateSchedule(); });
    updateSchedule();
}

VoiceWaveView::~VoiceWaveView() = default;

double VoiceWaveView::targetOpacity() const
{
    return m_opacity->endValue().toDouble();
}

double VoiceWaveView::shownOpacity() const
{
    return m_opacity->value();
}

void VoiceWaveView::recorderChanged()
{
    const VoiceRecorder::State state = m_recorder.state();
    const bool hearsNothing = m_recorder.hearsNothing();
    // A change of the recorder's state fades quicker than one of silence.
    const bool stateChanged =
        waveIsActive(state) != waveIsActive(m_state) ||
        (state == VoiceRecorder::State::paused) != (m_state == VoiceRecorder::State::paused);
    // Pausing takes 0.25 s, 1 to 0.4; falling silent while recording takes 0.4 s, 1 to 0.7.
    const double seconds = stateChanged ? stateFadeSeconds : silenceFadeSeconds;
    // Stored only now, because the comparison above needs the previous state.
    m_state = state;
    m_hearsNothing = hearsNothing;
    const double target = opacity(state, hearsNothing);
    // Compared with the fade's target, not the opacity shown, so a signal that changes nothing
    // does not restart a running fade. Silence reported during a pause, for example, leaves the
    // target at 0.4.
    if (target != targetOpacity()) {
        m_opacity->easeTo(target, seconds);
    }
    // Needed even when the opacity stays the same, since the timeline's pause depends on the
    // state.
    updateSchedule();
}

void VoiceWaveView::paintEvent(QPaintEvent*)
{
    const double shown = shownOpacity();
    // Nothing would be seen at zero opacity, so no snapshot is taken. During a fade-out the wave
    // is still drawn until 0 is reached.
    if (shown <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setOpacity(shown);
    const bool dark = StyleEnvironment::isDark(this);
    const WaveRenderer::Colors colors{Palette::record().resolve(dark), Palette::warm().resolve(dark),
                                      Palette::accentText().resolve(dark)};
    // The time comes from the timeline, not from a clock read here, so repaints caused by a fade
    // use the timeline's frame as well.
    const FrameDate& date = m_timeline->frameDate();
    const WaveSnapshot snapshot = WaveSnapshot::of(m_recorder, date.wall, StyleEnvironment::reducesMotion());
    WaveRenderer::paint(painter, WaveRenderer::shapes(snapshot, size()), colors);
}

void VoiceWaveView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_look.follow(this, [this] { updateSchedule(); });
    // isVisible() is part of the schedule, so both showing and hiding the view must work it out
    // again.
    updateSchedule();
}

void VoiceWaveView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateSchedule();
}

void VoiceWaveView::updateSchedule()
{
    const bool reduceMotion = StyleEnvironment::reducesMotion();
    // Frames come every 1/30 s, or every 0.1 s under reduce motion. Both visibility tests matter:
    // the view can be hidden inside a visible window, or shown in a window that cannot be seen.
    m_timeline->setSchedule(reduceMotion ? stillFrameInterval : frameInterval,
                            timelinePaused(m_recorder.state(), m_windowVisible && isVisible()));
}

} // namespace jg
