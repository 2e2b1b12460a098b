#pragma once

#include "JournalGlimm/Recording/RecorderStatus.h"

#include <functional>
#include <optional>
#include <QString>
#include <QWidget>

class QPushButton;

namespace jg {

struct HomeContext;
class Fade;
class InterruptedHint;
class ModelClock;
class RecordingSession;

// The one line of guidance under the record button, in every recorder
// state: what a click on the button does now, unless something more urgent
// takes its place, in this order: a short-lived hint of the session, a
// recording the system paused (sleep, a lost microphone), a microphone that
// hears nothing. It speaks the urgent ones to screen-reader users: the
// silence warning once per recording, each system pause as it happens.
// Its box is 34 px high and at most 460 px wide; text wraps to two lines.
class HomeHint : public QWidget {
    Q_OBJECT

public:
    static constexpr int boxHeight = 34;
    static constexpr int widest = 460;

    // What the hint shows.
    struct Content {
        enum class Kind { transient, interrupted, silence, stateLine };
        Kind kind = Kind::stateLine;
        // The line of text; empty for an interrupted recording, which has
        // its own two lines.
        QString text;
        // For an interrupted recording: why it was paused.
        std::optional<RecorderStatus::PauseReason> reason;
        // For the silence warning: the link to the sound settings.
        bool offersSoundSettings = false;

        bool operator==(const Content&) const = default;
    };

    // The first case that holds decides.
    static Content contentFor(const std::optional<QString>& transientHint, RecorderStatus::State state,
                              std::optional<RecorderStatus::PauseReason> pauseReason, bool hearsNothing,
                              bool hearsNothingLong);

    explicit HomeHint(const HomeContext& home, QWidget* parent = nullptr);

    const Content& content() const { return m_content; }
    // The text lines drawn for a line of text: at most two, the second cut
    // short when the text needs more.
    QStringList shownLines() const;
    // Present while the content is an interrupted recording.
    InterruptedHint* interruptedHint() const { return m_interrupted; }
    QPushButton* soundSettingsButton() const { return m_soundSettings; }
    // The silence warning was spoken during this recording.
    bool announced() const { return m_announced; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void placeChildren();
    void hearsNothingChanged();
    void stateChanged();
    void pauseReasonChanged();
    QRectF silenceRow() const;

    const RecordingSession& m_recording;
    const RecorderStatus& m_recorder;
    ModelClock& m_clock;
    std::function<void()> m_openSoundSettings;
    Content m_content;
    bool m_announced = false;
    InterruptedHint* m_interrupted = nullptr;
    QPushButton* m_soundSettings;
    Fade* m_soundSettingsFade;
};

} // namespace jg
