#pragma once

#include "JournalGlimm/Home/LookFollower.h"
#include "JournalGlimm/Home/RingInputs.h"
#include "JournalGlimm/Mascot/FrameDate.h"

#include <memory>
#include <optional>
#include <QWidget>

namespace jg {

class FrameTimeline;
class VoiceRecorder;
class WindowVisibilityReader;

// The rings around the record button while a recording runs or is paused:
// a breathing ring, a ring that swells with the voice, a ripple at the start
// and sparkles drifting outward. Drawn frame by frame at 30 frames a second
// (10 under reduce motion); after a pause the sparkles fade out and, 0.35 s
// later, the drawing freezes. Takes no clicks; skipped by screen readers.
//
// The record button makes a new one for each recording, so its state
// (pause time, fade) starts fresh every time.
class RecordRings : public QWidget {
    Q_OBJECT

public:
    static constexpr int side = 300;
    static constexpr double frameInterval = 1.0 / 30;
    static constexpr double stillFrameInterval = 0.1;
    // Sparkles fade over this after a pause or resume; the drawing stops a
    // little later.
    static constexpr double sparkleFadeSeconds = 0.3;
    static constexpr double freezeAfterPauseSeconds = 0.35;

    RecordRings(const VoiceRecorder& recorder, std::shared_ptr<ModelClock> clock, bool isPaused,
                DecorationLevel decoration, QWidget* parent = nullptr);
    ~RecordRings() override;

    bool isPaused() const { return m_isPaused; }
    void setPaused(bool paused);
    DecorationLevel decoration() const { return m_decoration; }
    void setDecoration(DecorationLevel decoration);

    // What the frame at `date` draws.
    RingInputs inputs(const FrameDate& date) const;
    const FrameTimeline& timeline() const { return *m_timeline; }
    bool fadeFinished() const { return m_fadeFinished; }
    bool windowVisible() const { return m_windowVisible; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startFreezeWait();
    void cancelFreezeWait();
    void updateSchedule();

    const VoiceRecorder& m_recorder;
    FrameTimeline* m_timeline;
    WindowVisibilityReader* m_visibility;
    bool m_isPaused;
    DecorationLevel m_decoration;
    bool m_windowVisible = true;
    // When isPaused last changed; long ago until it does.
    ModelClock::Instant m_pauseChangedAt;
    bool m_fadeFinished = false;
    std::optional<quint64> m_freezeWake;
    LookFollower m_look;
};

} // namespace jg
