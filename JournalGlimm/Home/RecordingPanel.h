#pragma once

#include "JournalGlimm/Recording/RecordingActions.h"

#include <functional>
#include <QTimer>
#include <QWidget>

namespace jg {

class CapsuleButton;
class ChipView;
class HomeHint;
class LongRecordingChip;
class ModelClock;
class RecordingClock;
class RecordingSession;
class VoiceWaveView;

// What the home page shows under the record button while a recording runs
// or is paused: the live wave, the clock, the controls the big button does
// not offer (Pause or Resume, Discard, and "Stop & Save" after the system
// paused the recording), the hint, and a notice once the recording is long.
//
// The wave reaches waveOverlap px above the panel's top: the home page
// places the panel that much higher than its slot.
class RecordingPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize waveSize{440, 72};
    static constexpr int waveOverlap = 14;
    // Up to this much is thrown away without asking.
    static constexpr double discardWithoutAskingSeconds = 10;

    // Whether discarding a recording of `elapsed` seconds asks first.
    static bool discardAsks(double elapsed);

    // `hint` is the home page's line of guidance, which the panel takes
    // over. `confirmDiscard` raises the home page's question "Discard this
    // recording?", which discards only when the user agrees.
    RecordingPanel(RecordingSession& session, ModelClock& clock, RecordingActions actions, HomeHint* hint,
                   std::function<void()> confirmDiscard, QWidget* parent = nullptr);

    VoiceWaveView* wave() const { return m_wave; }
    RecordingClock* clock() const { return m_clock; }
    ChipView* pausedChip() const { return m_pausedChip; }
    CapsuleButton* pauseButton() const { return m_pause; }
    CapsuleButton* stopAndSaveButton() const { return m_stopAndSave; }
    CapsuleButton* discardButton() const { return m_discard; }
    HomeHint* hint() const { return m_hint; }
    LongRecordingChip* longRecordingChip() const { return m_longRecording; }

    // Shows the recorder's state now, instead of at the next turn of the
    // event loop.
    void refresh();

private:
    void discard();

    RecordingSession& m_session;
    RecordingActions m_actions;
    std::function<void()> m_confirmDiscard;
    VoiceWaveView* m_wave;
    RecordingClock* m_clock;
    ChipView* m_pausedChip;
    CapsuleButton* m_pause;
    CapsuleButton* m_stopAndSave;
    CapsuleButton* m_discard;
    HomeHint* m_hint;
    LongRecordingChip* m_longRecording;
    QTimer m_refresh;
};

} // namespace jg
