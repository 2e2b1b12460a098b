#pragma once

#include <QWidget>

class QPainter;

namespace jg {

class DynamicColor;
class SpringAnimation;
class VoiceRecorder;

// The running clock of the recording panel: "00:42", "1:00:00" from one
// hour on, in 28 px medium digits of one width, grey while paused. Each new
// second rolls in: the digits that changed rise out of their place as the
// new ones rise in from below.
class RecordingClock : public QWidget {
    Q_OBJECT

public:
    static constexpr int height = 34;

    explicit RecordingClock(const VoiceRecorder& recorder, QWidget* parent = nullptr);

    QString text() const;
    // How far the last change has rolled in: 0 the old text, 1 the new.
    double rolled() const;
    const DynamicColor& color() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void paintDigits(QPainter& painter, bool rolling);

    const VoiceRecorder& m_recorder;
    // What was shown before the last change, for the digits rolling out.
    QString m_previous;
    QString m_shown;
    SpringAnimation* m_roll;
};

} // namespace jg
