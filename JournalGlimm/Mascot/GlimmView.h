#pragma once

#include "JournalGlimm/Mascot/FrameDate.h"
#include "JournalGlimm/Mascot/GlimmConfig.h"
#include "JournalGlimm/Mascot/GlimmFrame.h"

#include <memory>
#include <optional>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

class QPainter;

namespace jg {

class FrameTimeline;
class SystemLook;
class VoiceRecorder;
class WindowVisibilityReader;

// The companion mascot, drawn frame by frame as it acts out a GlimmState. A
// leaf that every page places with its own inputs; it takes no clicks and is
// hidden from assistive technology.
//
// The view remembers when its state, lean and wave last changed and decides
// when a new state has settled (its entry blend is over). Its frame clock
// runs at 30 frames a second while anything moves, 12 once a resting state
// has settled, and stops after one frame for a settled error, a still
// picture, reduce motion and a window that cannot be seen.
//
// A frame changes only the figure, so once the page under the view has been
// still for a moment the view keeps a picture of what lies beneath it and
// paints its whole rectangle itself: Qt then leaves the widgets under it
// alone at every frame. The picture is dropped, and Qt paints beneath again,
// as soon as anything there may change: a widget under the view repaints
// next to it, takes the pointer, the focus or a key, moves, shows, hides,
// or changes its palette or style; the view moves, resizes or changes
// appearance.
class GlimmView : public QWidget {
    Q_OBJECT

public:
    // What the caller gives; every page fills in all of them.
    struct Inputs {
        GlimmState state = GlimmState::idle;
        // Loudness 0…1, used while no recorder is given.
        double level = 0;
        // The figure's home point as fractions of the view's size.
        QPointF anchor{0.5, 0.5};
        QPointF orbitCenter{0, 0};
        QSizeF orbitRadius{110, 20};
        double writingDrift = 70;
        // The live level and recording clock, read at frame time.
        QPointer<const VoiceRecorder> recorder;
        // A point, relative to the anchor, to look at and lean toward.
        std::optional<QPointF> focus;
        QPointF restOffset{0, 0};
        bool leaning = false;
        bool waving = false;
        double scale = 1.4;
        bool glow = true;
        bool compact = false;
        GlimmCharacter character = GlimmCharacter::luna;
        // Never animate: a still picture.
        bool still = false;
        DecorationLevel decoration = DecorationLevel::playful;
        // Fixed seconds per frame; none chooses by state.
        std::optional<double> frameInterval;
    };

    // `clock` paces the animation and stamps the changes; the system clock
    // when none is given.
    explicit GlimmView(const Inputs& inputs, std::shared_ptr<ModelClock> clock = nullptr,
                       QWidget* parent = nullptr);
    ~GlimmView() override;

    const Inputs& inputs() const { return m_inputs; }
    // Takes new inputs: a new state restarts its settling and the 30 frames
    // a second of its entry; a change of lean or wave restamps its blend.
    void setInputs(const Inputs& inputs);

    // The snapshot a frame at `date` draws, and the wave's blend at `at`.
    GlimmFrame frameInputs(const FrameDate& date) const;
    double waveBlend(ModelClock::Instant at) const;
    // The caller's layout, as the renderer takes it.
    GlimmConfig config() const;

    // What the view remembers of its state changes.
    GlimmState previous() const { return m_previous; }
    std::optional<GlimmState> settledState() const { return m_settledState; }
    bool isSettled() const { return m_settledState == m_inputs.state; }
    bool windowVisible() const { return m_windowVisible; }
    // Whether frames paint over a picture of what lies beneath the view.
    bool keepsBackground() const { return !m_background.isNull(); }
    const FrameTimeline& timeline() const { return *m_timeline; }

    // Draws one frame into a canvas of `size`: the companion's look, its
    // colours for the appearance, and the figure at the anchor.
    static void drawFrame(QPainter& painter, const QSizeF& size, const GlimmFrame& frame,
                          const GlimmConfig& config, bool dark);
    // The part of that canvas the frame can paint.
    static QRectF frameBounds(const QSizeF& size, const GlimmFrame& frame, const GlimmConfig& config,
                              bool dark);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Paints the kept picture of what lies beneath where `event` repaints,
    // or keeps one when Qt has just painted all of it; the first step of
    // every paint of the view.
    void paintBeneath(QPainter& painter, const QPaintEvent& event);

private:
    ModelClock& clock() const;
    void appear();
    void startSettling();
    void cancelSettling();
    void updateClock();
    void followSystemLook();
    // A new frame repaints only where the figure was and where it is now.
    void repaintFrame();
    QRect boundsOf(const GlimmFrame& frame, const GlimmConfig& config, bool dark) const;
    void keepBackground(QPainter& painter);
    void watchBeneath();
    // Something under the view may look different: the picture goes, and
    // it is kept again once everything there has been still for a moment.
    void beneathChanged();
    bool paintChangesBeneath(const QWidget& widget, const QPaintEvent& event) const;

    Inputs m_inputs;
    FrameTimeline* m_timeline;
    WindowVisibilityReader* m_visibility;
    GlimmState m_previous = GlimmState::idle;
    ModelClock::Instant m_changedAt;
    std::optional<GlimmState> m_settledState;
    ModelClock::Instant m_leanChangedAt;
    ModelClock::Instant m_waveChangedAt;
    bool m_windowVisible = true;
    std::optional<quint64> m_settleWake;
    QPointer<const SystemLook> m_look;
    // Where the frame on screen was painted; empty before the first paint.
    QRect m_paintedBounds;
    // What lies beneath the view, in the device pixels of its window, and
    // where in the window the view was when it was kept.
    QImage m_background;
    QPoint m_backgroundOrigin;
    // The widgets whose painting lies beneath the view.
    QList<QPointer<QWidget>> m_beneath;
    QElapsedTimer m_sinceBeneathChanged;
    bool m_beneathChangePosted = false;
    // The next paint that covers the view keeps what lies beneath.
    bool m_keepBackground = false;
};

} // namespace jg
