#pragma once

#include <QWidget>

namespace jg {

class DynamicColor;
class VoiceRecorder;

// The running clock of the recording panel: "00:42", "1:00:00" from one
// hour on, in 28 px medium digits of one width, grey while paused.
class RecordingClock : public QWidget {
    Q_OBJECT

public:
    static constexpr int height = 34;

    explicit RecordingClock(const VoiceRecorder& recorder, QWidget* parent = nullptr);

    QString text() const;
    const DynamicColor& color() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    const VoiceRecorder& m_recorder;
};

} // namespace jg
