#pragma once

#include <QWidget>

namespace jg {

class ChipView;
class Fade;
class VoiceRecorder;

// The notice under a recording that has grown long ("Long recording —
// writing it may take a few minutes"), from the recorder's warning length
// until the recording ends; hidden otherwise.
class LongRecordingChip : public QWidget {
    Q_OBJECT

public:
    // Whether the notice shows for the recorder now.
    static bool shows(const VoiceRecorder& recorder);

    explicit LongRecordingChip(const VoiceRecorder& recorder, QWidget* parent = nullptr);

    ChipView* chip() const { return m_chip; }

private:
    void refresh();

    const VoiceRecorder& m_recorder;
    ChipView* m_chip;
    Fade* m_fade;
};

} // namespace jg
