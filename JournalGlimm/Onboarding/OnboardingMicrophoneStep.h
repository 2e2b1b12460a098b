#pragma once

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace jg {

class AppModel;
class OnboardingConfirmation;
class OnboardingEmblem;
class PrimaryCapsule;

// The last onboarding step: why the microphone is needed, the action block
// of the flow's microphone state (ask or not now, the waiting row, ready, or
// off with the way to the sound settings), and the note for a skipped
// sign-in. The sheet builds it afresh when the microphone state changes.
class OnboardingMicrophoneStep final : public QWidget {
    Q_OBJECT

public:
    static constexpr int titleGap = 2;
    static constexpr int lineGap = 6;
    static constexpr int blockGap = 24;
    static constexpr int blockSpacing = 12;
    static constexpr int askingRowHeight = 30;
    static constexpr int askingRowSpacing = 8;
    static constexpr int deniedTextWidth = 420;
    static constexpr int bottomSpacerMinimum = 12;

    OnboardingMicrophoneStep(AppModel& model, OnboardingEmblem* emblem, QWidget* parent = nullptr);

    // "Allow microphone" or "Start"; absent while asking.
    PrimaryCapsule* primary() const { return m_primary; }
    QAbstractButton* notNowButton() const { return m_notNow; }
    QAbstractButton* openSettingsButton() const { return m_openSettings; }
    QWidget* askingRow() const { return m_asking; }
    OnboardingConfirmation* readyLabel() const { return m_ready; }
    QLabel* deniedText() const { return m_denied; }
    QLabel* signInNote() const { return m_note; }
    // The items of the action block, in order.
    QList<QWidget*> blockItems() const { return m_items; }

private:
    void addItem(QWidget* item);
    void addStart(AppModel& model);

    QWidget* m_block;
    PrimaryCapsule* m_primary = nullptr;
    QAbstractButton* m_notNow = nullptr;
    QAbstractButton* m_openSettings = nullptr;
    QWidget* m_asking = nullptr;
    OnboardingConfirmation* m_ready = nullptr;
    QLabel* m_denied = nullptr;
    QLabel* m_note = nullptr;
    QList<QWidget*> m_items;
};

} // namespace jg
