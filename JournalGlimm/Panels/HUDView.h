#pragma once

#include "JournalGlimm/Recording/RecordingActions.h"
#include "JournalGlimm/Recording/VoiceRecorder.h"
#include "JournalGlimm/Style/DynamicColor.h"

#include <optional>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QParallelAnimationGroup;

namespace jg {

class ModelClock;
class RecordingSession;
class HUDButton;
class HUDLevelStrip;

// The content of the floating recording panel, 300 × 112 px: the running
// clock (a click opens the main window), a status line, the live level strip
// and the controls Pause or Resume, Discard and Stop & Save, which give way
// to an in-panel question before a longer recording is discarded. It holds
// no state of its own: it renders from the recording session's recorder and
// discard question, and every control calls the session or one of the
// model's recording actions.
class HUDView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 300;
    static constexpr int height = 112;
    static constexpr double sidePadding = 14;
    static constexpr double verticalPadding = 12;
    static constexpr double topRowHeight = 30;
    static constexpr double statusHeight = 18;
    static constexpr double statusTopGap = 2;
    static constexpr double bottomRowHeight = 24;
    static constexpr double rowSpacing = 6;
    static constexpr double dotSide = 9;
    static constexpr double dotSpacing = 7;
    static constexpr double pausedDotOpacity = 0.4;
    static constexpr double clockSize = 21;
    static constexpr double crossFadeSeconds = 0.15;

    // Where the parts stand in the card.
    struct Layout {
        QRectF card;
        QRectF clock; // the whole room the clock button may take
        QRectF strip;
        QRectF status;
        QRectF bottomRow;

        bool operator==(const Layout&) const = default;
    };
    static Layout layout();

    // The status in words: why a pause happened, else paused or recording.
    static QString statusText(VoiceRecorder::State state, std::optional<VoiceRecorder::PauseReason> reason);

    // The status line under the clock.
    struct StatusLine {
        QString text;
        std::optional<QString> symbol;
        const DynamicColor* color = nullptr;
        // The plain "RECORDING"/"PAUSED" line: small capitals, letter-spaced.
        bool caps = false;
    };
    static StatusLine statusLine(VoiceRecorder::State state, std::optional<VoiceRecorder::PauseReason> reason,
                                 bool hearsNothing);

    // How the controls row fits long titles, step by step: as designed;
    // Pause and Discard without their symbols; every button without its
    // symbol and with a smaller title.
    static constexpr int fitSteps = 3;
    // The width the controls row needs for these titles at `step`.
    static double controlsWidth(const QString& pause, const QString& discard, const QString& stop, int step);
    // The first step at which the titles fit the row (the last when none does).
    static int fitStep(const QString& pause, const QString& discard, const QString& stop);

    // The recorded time in words for screen readers ("4 minutes, 7 seconds";
    // hours from one hour on); leading zero units are left out.
    static QString spokenTime(int seconds);
    // What a screen reader says of the clock: the status, then the time.
    static QString clockValue(VoiceRecorder::State state, std::optional<VoiceRecorder::PauseReason> reason,
                              int seconds);

    HUDView(RecordingSession& session, ModelClock& clock, RecordingActions actions,
            QWidget* parent = nullptr);

    // The bottom row shows the discard question (else the controls).
    bool showsQuestion() const { return m_showsQuestion; }

    QAbstractButton* clockButton() const { return m_clock; }
    HUDButton* pauseButton() const { return m_pause; }
    HUDButton* discardButton() const { return m_discard; }
    HUDButton* stopButton() const { return m_stop; }
    HUDButton* cancelButton() const { return m_cancel; }
    HUDButton* confirmDiscardButton() const { return m_confirmDiscard; }
    HUDLevelStrip* levelStrip() const { return m_strip; }
    QWidget* controlsRow() const { return m_controlsRow; }
    QWidget* questionRow() const { return m_questionRow; }

    // Re-reads the recorder and the model and repaints.
    void refresh();

    QSize sizeHint() const override { return {width, height}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showBottomRow(bool question, bool animated);
    void fitControls();
    void stopAndSave();
    void paintStatus(QPainter& painter, bool dark);

    QPointer<RecordingSession> m_session;
    RecordingActions m_actions;
    QPointer<VoiceRecorder> m_recorder;
    QAbstractButton* m_clock;
    HUDLevelStrip* m_strip;
    QWidget* m_controlsRow;
    QWidget* m_questionRow;
    HUDButton* m_pause;
    HUDButton* m_discard;
    HUDButton* m_stop;
    HUDButton* m_cancel;
    HUDButton* m_confirmDiscard;
    bool m_showsQuestion = false;
    QPointer<QParallelAnimationGroup> m_crossFade;
};

} // namespace jg
