#pragma once

#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Lock/LockScreenInputs.h"
#include "JournalGlimm/Settings/PreferenceEnums.h"
#include "JournalGlimm/Style/PaperCard.h"

#include <QString>

class QLabel;

namespace jg {

class Fade;
class LockEmblem;
class LockRecordingLine;
class LockUnlockButton;

// The card in the middle of the lock screen: the emblem, "Journal Glimm is
// locked", the unlock button, the sentence of a failed attempt, a hint on
// how to unlock and, while a recording runs behind the lock, its line. It
// shows what the lock, the look settings and the recorder say, and its
// button asks the lock for an attempt.
class LockCard final : public PaperCard {
    Q_OBJECT

public:
    static constexpr PaperCard::Look cardLook{14, true, PaperElevation::page};
    static constexpr int cardWidth = 380;
    static constexpr int horizontalPadding = 30;
    static constexpr int topPadding = 12;
    static constexpr int bottomPadding = 26;
    static constexpr double titleSize = 24;
    static constexpr int titleTop = 6;
    static constexpr int buttonTop = 18;
    static constexpr int errorTop = 12;
    static constexpr int hintTop = 12;
    static constexpr int hintTopAfterError = 6;
    static constexpr int recordingTop = 20;
    static constexpr double errorFadeSeconds = 0.15;
    static constexpr double recordingFadeSeconds = 0.2;

    // The unlock button's symbol for what can unlock.
    static QString unlockSymbol(AppLock::Biometry biometry);

    explicit LockCard(const LockScreenInputs& inputs, QWidget* parent = nullptr);

    // The decoration in force (the run's override, else the stored one).
    DecorationLevel decoration() const;

    LockEmblem* emblem() const { return m_emblem; }
    QLabel* title() const { return m_title; }
    LockUnlockButton* unlockButton() const { return m_unlock; }
    // The failed attempt's line, shown while the lock has an error; its text
    // stays while it fades out.
    QWidget* errorLine() const { return m_errorLine; }
    QString errorText() const;
    QLabel* hint() const { return m_hint; }
    // The room above the hint: less while an error line stands over it.
    int hintTopPadding() const;
    // The recording line and the place that holds it, shown while a
    // recording runs, is paused or is being saved.
    QWidget* recordingPlace() const { return m_recordingPlace; }
    LockRecordingLine* recordingLine() const { return m_recordingLine; }

    // Re-reads the lock, the settings and the recorder.
    void refresh();

private:
    void followError(bool animated);
    void followRecording(bool animated);

    LockScreenInputs m_inputs;
    LockEmblem* m_emblem;
    QLabel* m_title;
    LockUnlockButton* m_unlock;
    QWidget* m_errorLine;
    QLabel* m_hint;
    QWidget* m_recordingPlace;
    LockRecordingLine* m_recordingLine;
    Fade* m_errorFade = nullptr;
    Fade* m_recordingFade = nullptr;
    bool m_refreshed = false;
};

} // namespace jg
