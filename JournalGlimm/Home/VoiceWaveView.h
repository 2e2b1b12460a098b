#pragma once

#include "JournalGlimm/Home/LookFollower.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"

#include <memory>
#include <QWidget>

namespace jg {

class FrameTimeline;
class ModelClock;
class SpringAnimation;
class WindowVisibilityReader;

// The live wave of the recording panel: one bar per 0.1 s of recording
// scrolling in from the right and a line that trembles with the voice (one
// bar that widens with the level under reduce motion). Drawn frame by frame
// while recording and visible; frozen at 40 % while paused, dimmed to 70 %
// while the recorder hears nothing. Takes no clicks; skipped by screen
// readers.
class VoiceWaveView : public QWidget {
    Q_OBJECT

public:
    static constexpr double frameInterval = 1.0 / 30;
    static constexpr double stillFrameInterval = 0.1;

    // The wave's opacity for the recorder's state: 0 when not recording,
    // 0.4 paused, 0.7 while it hears nothing, else 1.
    static double opacity(VoiceRecorder::State state, bool hearsNothing);
    // Whether the frames stop: unless recording in a visible window.
    static bool timelinePaused(VoiceRecorder::State state, bool windowVisible);

    VoiceWaveView(const VoiceRecorder& recorder, std::shared_ptr<ModelClock> clock,
                  QWidget* parent = nullptr);
    ~VoiceWaveView() override;

    const FrameTimeline& timeline() const { return *m_timeline; }
    // The opacity the wave is moving to, and the one drawn now.
    double targetOpacity() const;
    double shownOpacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void recorderChanged();
    void updateSchedule();

    const VoiceRecorder& m_recorder;
    FrameTimeline* m_timeline;
    WindowVisibilityReader* m_visibility;
    SpringAnimation* m_opacity;
    bool m_windowVisible = true;
    // What the last opacity change was made for, to pick its duration.
    VoiceRecorder::State m_state;
    bool m_hearsNothing;
    LookFollower m_look;
};

} // namespace jg
