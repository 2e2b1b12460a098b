#pragma once

#include "JournalGlimm/Home/LookFollower.h"

#include <functional>
#include <optional>
#include <QAbstractButton>
#include <QImage>

namespace jg {

class SpringAnimation;
class VoiceRecorder;

// What a click on the record button asks for: the button's face at the
// moment of the press says it (the microphone starts, the stop square
// stops), whatever the recorder has done since.
enum class RecordIntent { start, stop };

// The round red face of the record button, 148 px across in a frame 1.3
// times that (room for its shadow): a gradient disc with an inner rim and,
// white on it, the microphone or, while a recording runs or is paused, the
// stop square. The icons swap with a spring (an ease under reduce motion);
// the face shrinks to 0.94 while pressed. Only the disc takes clicks.
class RecordButtonFace : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double diameter = 148;
    static constexpr int frameSide = 192; // 1.3 × 148, whole pixels
    static constexpr double pressedScale = 0.94;

    explicit RecordButtonFace(const VoiceRecorder& recorder, QWidget* parent = nullptr);
    ~RecordButtonFace() override;

    // Shows the stop square (true) or the microphone, swapping the icons
    // with their motion when `animated`; the intent of the next press
    // follows what is shown.
    void setShowsStop(bool showsStop, bool animated = true);
    bool showsStop() const { return m_showsStop; }
    RecordIntent shownIntent() const { return m_showsStop ? RecordIntent::stop : RecordIntent::start; }

    // Runs on every click with the intent shown when it was pressed.
    void setRecordAction(std::function<void(RecordIntent)> action) { m_action = std::move(action); }
    void setHoverAction(std::function<void(bool)> action) { m_hover = std::move(action); }

    // "Paused, 2 minutes, 5 seconds" while paused, the duration alone while
    // recording, nothing otherwise.
    QString accessibilityValue() const;
    // The scale the face is drawn at now.
    double scale() const;

protected:
    bool hitButton(const QPoint& position) const override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The face at `scale` with the icons `progress` of the way through their swap.
    void paint(QPainter& painter, bool dark, double scale, double progress) const;
    void paintFace(QPainter& painter, bool dark) const;
    void paintIcon(QPainter& painter, bool stop, double progress) const;

    const VoiceRecorder& m_recorder;
    bool m_showsStop = false;
    std::optional<RecordIntent> m_pressedIntent;
    std::function<void(RecordIntent)> m_action;
    std::function<void(bool)> m_hover;
    // 0…1 from the old icon to the new one; the press scale.
    SpringAnimation* m_iconSwap;
    SpringAnimation* m_pressScale;
    LookFollower m_look;
    // The face at rest, and what it was drawn for.
    struct FacePicture {
        qreal ratio = 0;
        bool dark = false;
        bool showsStop = false;
        QRgb record = 0;
        QRgb recordDeep = 0;
        bool operator==(const FacePicture&) const = default;
    };
    FacePicture m_pictureLook;
    QImage m_picture;
};

} // namespace jg
