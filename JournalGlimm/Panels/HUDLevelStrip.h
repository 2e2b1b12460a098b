#pragma once

#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Recording/LevelMeter.h"

#include <array>
#include <memory>
#include <QPainterPath>
#include <QPointer>
#include <QSizeF>
#include <QVariantAnimation>
#include <QWidget>

class QPainter;

namespace jg {

class FrameTimeline;
class VoiceRecorder;

// The recording panel's strip of level bars: the newest 24 bars of the
// recorder's ring, oldest on the left, drawn in a gradient from pale warm to
// the recording red. Bars not recorded yet, and quiet ones, show as a dim
// dash on the centre line. Redrawn 20 times a second while recording (5 with
// reduced motion), not at all while paused or stopped; the strip keeps no
// history of its own and reads the recorder's ring on every frame. It takes
// no clicks.
class HUDLevelStrip final : public QWidget {
    Q_OBJECT

public:
    static constexpr int barsShown = 24;
    static constexpr double barPitch = 4.5;
    static constexpr double barWidth = 2.5;
    // Bars lower than this draw as the dash.
    static constexpr double quietHeight = 3;
    static constexpr double frameInterval = 0.05;
    static constexpr double reducedFrameInterval = 0.2;
    static constexpr double pausedOpacity = 0.4;
    static constexpr double silentOpacity = 0.7;
    static constexpr double dimSeconds = 0.25;
    static constexpr double quietOpacity = 0.45;
    static constexpr double warmOpacity = 0.45;

    // Bar values, oldest first; −1 where no bar exists yet.
    using Bars = std::array<float, barsShown>;
    using Ring = std::array<float, LevelMeter::barsKept>;

    // The 24 values to draw from a ring whose next bar goes at `head`, after
    // `written` bars since the recording began.
    static Bars snapshot(const Ring& ring, int head, int written);
    static Bars snapshot(const VoiceRecorder& recorder);

    // What draw() fills: the bars and, at lower opacity, the dashes.
    struct Shapes {
        QPainterPath bars;
        QPainterPath quiet;
    };
    static Shapes shapes(const Bars& values, const QSizeF& size);
    static void draw(const Bars& values, QPainter& painter, const QSizeF& size, bool dark);

    HUDLevelStrip(const VoiceRecorder& recorder, std::shared_ptr<ModelClock> clock,
                  QWidget* parent = nullptr);

    // Dimmed while paused, a little while nothing is heard.
    double targetOpacity() const;
    double opacity() const { return m_opacity; }
    const FrameTimeline& timeline() const { return *m_timeline; }

    // Re-reads the recorder's state: the frame schedule and the dimming.
    void refresh();

    QSize sizeHint() const override { return {106, 26}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<const VoiceRecorder> m_recorder;
    FrameTimeline* m_timeline;
    QVariantAnimation m_dimming;
    double m_opacity = 1;
    bool m_wasPaused = false;
};

} // namespace jg
