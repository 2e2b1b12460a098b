#pragma once

#include "JournalGlimm/Recording/RecordingActions.h"

#include <functional>
#include <QString>
#include <QWidget>

class QAbstractButton;

namespace jg {

class BarCapsule;
class RecordingSession;

// The slim strip in the record colour across the top of an entry or the
// calendar while a recording runs or is paused: the running clock and the
// recorder's state, which lead back to the home page and its recording
// panel, then Pause or Resume, Discard and "Stop & Save".
class RecordingBar final : public QWidget {
    Q_OBJECT

public:
    static constexpr double leadingPadding = 14;
    static constexpr double trailingPadding = 10;
    static constexpr double verticalPadding = 5;
    static constexpr double spacing = 6;
    static constexpr double minimumGap = 8;
    static constexpr double textSize = 12;
    static constexpr double dotSide = 8;
    static constexpr double pausedDotOpacity = 0.5;
    static constexpr double separatorOpacity = 0.6;
    static constexpr double backTextOpacity = 0.85;
    static constexpr double chevronSide = 10;

    // What the back button shows.
    struct Back {
        double dotOpacity = 1;
        QString clock;
        QString state;

        bool operator==(const Back&) const = default;
    };

    // `onBack` runs when the back button is pressed: the main window leaves
    // the calendar there and then clears the selection, which brings the
    // home page with its recording panel.
    RecordingBar(RecordingSession& session, RecordingActions actions, std::function<void()> onBack,
                 QWidget* parent = nullptr);

    Back back() const;
    QAbstractButton* backButton() const { return m_back; }
    BarCapsule* pauseCapsule() const { return m_pause; }
    BarCapsule* discardCapsule() const { return m_discard; }
    BarCapsule* stopCapsule() const { return m_stop; }

    // Re-reads the recorder.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void goBack();
    // Stops and saves; a recording that already ended stays ended.
    void stopAndSave();

    RecordingSession& m_session;
    RecordingActions m_actions;
    std::function<void()> m_onBack;
    QAbstractButton* m_back;
    BarCapsule* m_pause;
    BarCapsule* m_discard;
    BarCapsule* m_stop;
};

} // namespace jg
