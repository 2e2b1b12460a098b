#pragma once

#include "JournalGlimm/EntryPage/AudioPlayerBackend.h"

#include <memory>
#include <optional>
#include <QObject>

class QAudioOutput;
class QMediaPlayer;

namespace jg {

// Playback through Qt Multimedia (GStreamer on Linux). The media player is
// made at the first open, so a process that never plays anything never
// starts the media framework; the audio output is attached at the first
// play, and only when the system has an output device (without one, some
// backends crash and none can play: play() then fails quietly). Qt 6.4's
// GStreamer pipeline changes the speed without keeping the pitch.
class AudioPlayerMediaBackend final : public QObject, public AudioPlayerBackend {
    Q_OBJECT

public:
    explicit AudioPlayerMediaBackend(QObject* parent = nullptr);
    ~AudioPlayerMediaBackend() override;

    void open(const QString& path) override;
    void close() override;
    bool play() override;
    void pause() override;
    void stop() override;
    bool isPlaying() const override;
    double position() const override;
    void setPosition(double seconds) override;
    void setRate(float rate) override;

private:
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_output = nullptr;
    // The engine seeks in the background: until it reports a position again,
    // the position asked for is the one to show.
    std::optional<double> m_requestedPosition;
};

} // namespace jg
