#pragma once

#include "JournalGlimm/Recording/RecorderStatus.h"
#include "JournalGlimm/Recording/VoiceRecorderOptions.h"

#include <optional>
#include <QObject>
#include <QSet>
#include <QString>

namespace jg {

class VoiceRecorder;

// The recording side of the application's state: the recorder, the short
// texts of the record area (an error, a notice, a short-lived hint, the
// refused microphone), the
// floating panel's discard question, and the recordings being saved as
// entries. It follows the recorder's state a pass of the event loop after
// each change and says when a recording began from idle and when none runs
// any more, so that its owner (the model) brings or hides the floating
// panel. GUI thread only; a setter tells only when the value
// changes (ObservedProperty's rule); the model publishes these as properties.
class RecordingSession final : public QObject {
    Q_OBJECT

public:
    // Makes the recorder, recording as `options` say.
    explicit RecordingSession(VoiceRecorderOptions options, QObject* parent = nullptr);
    ~RecordingSession() override;

    RecordingSession(const RecordingSession&) = delete;
    RecordingSession& operator=(const RecordingSession&) = delete;

    VoiceRecorder& recorder() const { return *m_recorder; }
    // The recorder's state as views and menus show it.
    RecorderStatus& status() const { return *m_status; }

    bool hudConfirmingDiscard() const { return m_hudConfirmingDiscard; }
    void setHudConfirmingDiscard(bool value);
    bool micDenied() const { return m_micDenied; }
    void setMicDenied(bool value);
    const std::optional<QString>& recordingError() const { return m_recordingError; }
    void setRecordingError(const std::optional<QString>& value);
    const std::optional<QString>& recordingNotice() const { return m_recordingNotice; }
    void setRecordingNotice(const std::optional<QString>& value);
    const std::optional<QString>& transientHint() const { return m_transientHint; }
    void setTransientHint(const std::optional<QString>& value);

    // The notices a press of Record may raise, when the recording cannot start.
    enum class StartNotice { microphone, recordingError };
    // Says that the user's own attempt to record raised `notice` (or raised
    // it again): the page that shows it brings it into view.
    void noteStartRefused(StartNotice notice) { emit startRefused(notice); }

    // Pauses a recording, or resumes a paused one.
    void togglePause();
    // Closes the open segment and marks the recording interrupted, before the
    // process ends; waits until that is on disk.
    void finalizeForTermination();

    // The ids of the stopped recordings still being saved as entries.
    const QSet<QString>& savingRecordings() const { return m_savingRecordings; }
    void setSaving(const QString& id, bool saving);

    // From now on, every change of the recorder's state reaches the session
    // in a later pass of the event loop, as a task of its own would.
    void trackRecorderState();

signals:
    void hudConfirmingDiscardChanged();
    void micDeniedChanged();
    void recordingErrorChanged();
    void recordingNoticeChanged();
    void transientHintChanged();
    void startRefused(RecordingSession::StartNotice notice);
    // The recorder records or pauses, and was idle at the last change seen.
    void recordingBegan();
    // The recorder neither records nor pauses; the discard question is gone.
    void recordingEnded();

private:
    void recorderStateChanged();

    VoiceRecorder* m_recorder;
    RecorderStatus* m_status;
    bool m_hudConfirmingDiscard = false;
    bool m_micDenied = false;
    std::optional<QString> m_recordingError;
    std::optional<QString> m_recordingNotice;
    std::optional<QString> m_transientHint;
    QSet<QString> m_savingRecordings;
    RecorderStatus::State m_lastRecorderState = RecorderStatus::State::idle;
};

} // namespace jg
