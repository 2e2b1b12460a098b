#pragma once

#include <optional>
#include <QAbstractButton>
#include <QPointer>
#include <QSlider>
#include <QString>
#include <QToolButton>
#include <QWidget>

namespace jg {

class AudioPlayerController;

// The playback bar of a voice entry on its page: a round play/pause button,
// a position slider, the elapsed and total time and a speed menu on one
// capsule. When the entry's recording exists but cannot be played, a short
// note takes its place that says so and that the text is still there.
//
// The card holds no state of its own: it redraws from the shared player's
// observed fields and only calls the player (play, pause, seek, rate). The
// page loads the player, not the card.
class AudioPlayerCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int controlsHeight = 34;
    static constexpr int buttonSide = 24;
    static constexpr int spacing = 10;
    static constexpr int noteRadius = 14;
    // Insets of the controls (left, top, right, bottom) and of the note.
    static constexpr QMargins controlsPadding{6, 5, 10, 5};
    static constexpr QMargins notePadding{12, 7, 12, 7};
    static constexpr int noteSpacing = 8;
    static constexpr int noteSymbolSide = 11;
    static constexpr double unavailableOpacity = 0.5;

    // `available`: the entry's audio file exists; `fileName`: the stored
    // audio file's name, read only for its extension in the note.
    AudioPlayerCard(AudioPlayerController& player, bool available, std::optional<QString> fileName,
                    QWidget* parent = nullptr);

    bool isAvailable() const { return m_available; }
    void setAvailable(bool available);
    void setFileName(const std::optional<QString>& fileName);

    // "1×", "1.5×", "2×": the speed as the menu names it, never translated;
    // every speed other than 1 and 2 reads "1.5×".
    static QString speedLabel(float rate);
    // "0:07 / 1:32".
    static QString timeText(double currentTime, double duration);
    // The note for an unplayable recording: its extension in capitals when
    // it has one.
    static QString unplayableMessage(const std::optional<QString>& fileName);

    // Which face shows: the note for an available but unplayable recording,
    // else the controls.
    bool showsNote() const;

    // Re-reads the player and repaints.
    void refresh();

    QAbstractButton* playButton() const { return m_play; }
    QSlider* slider() const { return m_slider; }
    QToolButton* speedButton() const { return m_speed; }
    QWidget* timeLabel() const { return m_time; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void togglePlayback();
    void sliderMoved(int milliseconds);
    int noteTextWidth(int width) const;

    AudioPlayerController& m_player;
    bool m_available;
    std::optional<QString> m_fileName;
    QWidget* m_controls;
    QAbstractButton* m_play;
    QSlider* m_slider;
    QWidget* m_time;
    QToolButton* m_speed;
    // The slider is being set from the player, not by the user.
    bool m_settingSlider = false;
};

} // namespace jg
