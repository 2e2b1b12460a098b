/*
 * Paints the recorder's recent levels as a row of bars, oldest at the left and newest at the
 * right. Each paint copies the end of the meter's ring into a fixed array, turns it into two
 * paths, one for bars and one for quiet marks, and fills both with one gradient. Signals from the
 * recorder and the system look lead to refresh(), which sets the frame schedule and the strip's
 * opacity. Going into or out of pause animates that opacity; other changes apply it at once unless
 * an animation is running.
 */
#include "JournalGlimm/Panels/HUDLevelStrip.h"

#include "JournalGlimm/Mascot/FrameTimeline.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Style/ContinuousCorners.h"
#include "JournalGlimm/Style/Palette.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"

#include <QLinearGradient>
#include <QPainter>

namespace jg {

// Here k counts back from the newest level, which sits just before the head, and k = 0 fills the
// last slot. Slots for which nothing has been written yet keep -1, so a short recording grows in
// from the right.
HUDLevelStrip::Bars HUDLevelStrip::snapshot(const Ring& ring, int head, int written)
{
    constexpr int size = LevelMeter::barsKept;
    Bars values{};
    for (int k = barsShown - 1; k >= 0; --k) {
        float value = -1;
        // With the head at 0 and k = 0 the index is -1; the remainder wraps it to size - 1, the
        // ring's last element.
        if (k < written) {
            // A non-negative remainder, however far behind the head k reaches.
            value = ring[std::size_t(((head - 1 - k) % size + size) % size)];
        }
        values[std::size_t(barsShown - 1 - k)] = value;
    }
    return values;
}

HUDLevelStrip::Bars HUDLevelStrip::snapshot(const VoiceRecorder& recorder)
{
    const LevelMeter& meter = recorder.meter();
    return snapshot(meter.levelHistory(), meter.levelHistoryHead(), meter.barCount());
}

HUDLevelStrip::Shapes HUDLevelStrip::shapes(const Bars& values, const QSizeF& size)
{
    const double middle = size.height() / 2;
    Shapes shapes;
    for (std::size_t index = 0; index < values.size(); ++index) {
        const double x = barPitch * double(index);
        // The -1 of an unwritten slot is raised to 0 here, so it gets a quiet mark just as a
        // silent level does.
        const double height = size.height() * std::max(0.0, double(values[index]));
        if (height < quietHeight) {
            shapes.quiet.addPath(ContinuousCorners::roundedRect(QRectF(x, middle - 1, barWidth, 2), 1));
        } else {
            shapes.bars.addPath(
                ContinuousCorners::roundedRect(QRectF(x, middle - height / 2, barWidth, height), 1.25));
        }
    }
    return shapes;
}

void HUDLevelStrip::draw(const Bars& values, QPainter& painter, const QSizeF& size, bool dark)
{
    QLinearGradient shading(QPointF(0, size.height() / 2), QPointF(size.width(), size.height() / 2));
    shading.setColorAt(0, Palette::withOpacity(Palette::warm().resolve(dark), warmOpacity));
    shading.setColorAt(1, Palette::record().resolve(dark));
    const Shapes parts = shapes(values, size);
    painter.fillPath(parts.bars, shading);
    // Multiplying keeps the opacity the caller set, so quiet marks dim along with the bars while
    // paused. The changed opacity stays on the painter, so the bars have to be filled first.
    painter.setOpacity(painter.opacity() * quietOpacity);
    painter.fillPath(parts.quiet, shading);
}

HUDLevelStrip::HUDLevelStrip(const VoiceRecorder& recorder, std::shared_ptr<ModelClock> clock,
                             QWidget* parent)
    : QWidget(parent), m_recorder(&recorder), m_timeline(new FrameTimeline(this, std::move(clock)))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dimming.setDuration(int(dimSeconds * 1000));
    m_dimming.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_dimming, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toDouble();
        update();
    });
    connect(&recorder, &VoiceRecorder::stateChanged, this, &HUDLevelStrip::refresh);
    connect(&recorder, &VoiceRecorder::hearsNothingChanged, this, &HUDLevelStrip::refresh);
    if (const SystemLook* look = StyleEnvironment::systemLook()) {
        connect(look, &SystemLook::reducesMotionChanged, this, &HUDLevelStrip::refresh);
    }
    // Set before refresh(), so a strip made while the recorder is already paused appears dimmed at
    // once instead of animating.
    m_wasPaused = recorder.state() == VoiceRecorder::State::paused;
    m_opacity = targetOpacity();
    refresh();
}

double HUDLevelStrip::targetOpacity() const
{
    if (!m_recorder) {
        return 1;
    }
    // Paused is tested first and so wins over hearing nothing.
    if (m_recorder->state() == VoiceRecorder::State::paused) {
        return pausedOpacity;
    }
    return m_recorder->hearsNothing() ? silentOpacity : 1;
}

void HUDLevelStrip::refresh()
{
    const bool recording = m_recorder && m_recorder->state() == VoiceRecorder::State::recording;
    m_timeline->setSchedule(StyleEnvironment::reducesMotion() ? reducedFrameInterval : frameInterval,
                            !recording);
    const bool paused = m_recorder && m_recorder->state() == VoiceRecorder::State::paused;
    const double target = targetOpacity();
    if (paused != m_wasPaused) {
        // Pausing and resuming dim and brighten smoothly.
        m_wasPaused = paused;
        m_dimming.stop();
        // Starting from the opacity drawn now lets a quick resume turn a half-finished dimming
        // around without a jump.
        m_dimming.setStartValue(m_opacity);
        m_dimming.setEndValue(target);
        m_dimming.start();
    } else if (m_dimming.state() != QAbstractAnimation::Running) {
        m_opacity = target;
    }
    update();
}

void HUDLevelStrip::paintEvent(QPaintEvent*)
{
    if (!m_recorder) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    draw(snapshot(*m_recorder), painter, QSizeF(size()), StyleEnvironment::isDark(this));
}

} // namespace jg
