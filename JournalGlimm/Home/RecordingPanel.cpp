/*
 * Lays out the wave, clock, controls, hint and long-recording notice in one column and keeps the
 * controls in step with the recorder. The recorder's signals only start a zero-interval timer; its
 * timeout runs refresh(), which works out the chip and buttons afresh from the recorder instead of
 * tracking changes. Clicks go the other way: pausing calls the session, while stopping and
 * discarding go through callbacks handed in at construction. The session is held by reference, so
 * it must outlive the panel.
 */
#include "JournalGlimm/Home/RecordingPanel.h"

#include "JournalGlimm/Foundation/ModelClock.h"
#include "JournalGlimm/Home/CapsuleButton.h"
#include "JournalGlimm/Home/HomeHint.h"
#include "JournalGlimm/Home/LongRecordingChip.h"
#include "JournalGlimm/Home/RecordingClock.h"
#include "JournalGlimm/Home/VoiceWaveView.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Recording/RecordingSession.h"
#include "JournalGlimm/Style/ChipView.h"
#include "JournalGlimm/Style/Palette.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace jg {

// The comparison is strict: a recording of exactly 10 s is discarded at once, one of 10.1 s asks
// first.
bool RecordingPanel::discardAsks(double elapsed)
{
    return elapsed > discardWithoutAskingSeconds;
}

// shared_from_this() needs a clock that a shared_ptr already owns, otherwise it throws. The
// widgets are created without a parent; putting them in the panel's layout makes the panel their
// parent and owner, and the same happens to the hint passed in.
RecordingPanel::RecordingPanel(RecordingSession& session, ModelClock& clock, RecordingActions actions,
                               HomeHint* hint, std::function<void()> confirmDiscard, QWidget* parent)
    : QWidget(parent), m_session(session), m_actions(std::move(actions)),
      m_confirmDiscard(std::move(confirmDiscard)),
      m_wave(new VoiceWaveView(session.recorder(), clock.shared_from_this())),
      m_clock(new RecordingClock(session.recorder())),
      m_pausedChip(new ChipView(L10n::string(QStringLiteral("Paused")), ChipView::Tone::gray)),
      m_pause(new CapsuleButton(L10n::string(QStringLiteral("Pause")), QStringLiteral("pause.fill"),
                                Palette::ink())),
      m_stopAndSave(new CapsuleButton(L10n::string(QStringLiteral("Stop & Save")),
                                      QStringLiteral("stop.fill"), Palette::ink())),
      m_discard(new CapsuleButton(L10n::string(QStringLiteral("Discard")), QStringLiteral("trash"),
                                  Palette::recordText())),
      m_hint(hint), m_longRecording(new LongRecordingChip(session.recorder()))
{
    m_wave->setFixedSize(waveSize);
    m_stopAndSave->setToolTip(L10n::string(QStringLiteral("Save what was recorded as an entry")));
    m_discard->setToolTip(L10n::string(QStringLiteral("Throw this recording away without saving")));

    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(0, 8, 0, 0);
    controls->setSpacing(8);
    controls->addStretch();
    // The casts give the braced list one element type; without them the loop could not deduce it
    // from the differing pointer classes.
    for (QWidget* item : {static_cast<QWidget*>(m_pausedChip), static_cast<QWidget*>(m_pause),
                          static_cast<QWidget*>(m_stopAndSave), static_cast<QWidget*>(m_discard)}) {
        controls->addWidget(item, 0, Qt::AlignVCenter);
    }
    controls->addStretch();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_wave, 0, Qt::AlignHCenter);
    column->addWidget(m_clock, 0, Qt::AlignHCenter);
    column->addLayout(controls);
    column->addSpacing(6);
    column->addWidget(m_hint, 0, Qt::AlignHCenter);
    column->addWidget(m_longRecording, 0, Qt::AlignHCenter);
    column->addStretch();

    connect(m_pause, &QAbstractButton::clicked, this, [this] { m_session.togglePause(); });
    // "Stop & Save" only ever stops: should the recording have stopped by
    // itself since it was shown, the click does nothing rather than start a
    // new recording.
    connect(m_stopAndSave, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so an action that was not supplied makes the
        // click do nothing.
        if (m_actions.stop) {
            m_actions.stop();
        }
    });
    connect(m_discard, &QAbstractButton::clicked, this, &RecordingPanel::discard);

    // State and pause reason may change in the same turn of the event loop. Each signal restarts
    // this one timer, so refresh() runs once, after both have their new values.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &RecordingPanel::refresh);
    const VoiceRecorder& recorder = session.recorder();
    connect(&recorder, &VoiceRecorder::stateChanged, &m_refresh, qOverload<>(&QTimer::start));
    connect(&recorder, &VoiceRecorder::pauseReasonChanged, &m_refresh, qOverload<>(&QTimer::start));
    // Called directly so that the controls are right before the event loop first turns.
    refresh();
}

void RecordingPanel::refresh()
{
    // Drops a pending timeout, which would only repeat the work of a direct call.
    m_refresh.stop();
    const VoiceRecorder& recorder = m_session.recorder();
    const bool paused = recorder.state() == VoiceRecorder::State::paused;
    const std::optional<VoiceRecorder::PauseReason> reason = recorder.pauseReason();
    // An empty reason equals neither value, so a pause without a reason shows the chip, not "Stop
    // & Save".
    const bool pausedBySystem = paused && (reason == VoiceRecorder::PauseReason::sleep ||
                                           reason == VoiceRecorder::PauseReason::deviceLost);
    m_pausedChip->setVisible(paused && !pausedBySystem);
    m_pause->setTitle(L10n::string(paused ? QStringLiteral("Resume") : QStringLiteral("Pause")));
    m_pause->setSystemImage(paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"));
    m_stopAndSave->setVisible(pausedBySystem);
}

void RecordingPanel::discard()
{
    // Decided by what was recorded at the moment of the click.
    const VoiceRecorder& recorder = m_session.recorder();
    if (discardAsks(recorder.elapsed())) {
        if (m_confirmDiscard) {
            m_confirmDiscard();
        }
        // Returns whether or not a question could be raised: without a confirm callback, a long
        // recording is kept.
        return;
    }
    if (m_actions.discard) {
        m_actions.discard();
    }
}

} // namespace jg
