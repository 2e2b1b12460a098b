#pragma once

#include "JournalGlimm/Playback/AudioPlayerBackend.h"

#include <functional>
#include <optional>
#include <QObject>

class QAudioOutput;
class QMediaDevices;
class QMediaPlayer;

namespace jg {

// Playback through Qt Multimedia (GStreamer on Linux). The media player is
// made at the first open, so a process that never plays anything never
// starts the media framework.
//
// The player always has its audio output before it gets a file: GStreamer
// builds its pipeline when the source is set, and a source set before the
// output fails ("Internal data stream error") and never plays, even once an
// output is attached. The output is only made on a device the system lists
// (without one, some media backends crash and none can play). So without a
// device an opened file waits, held here and not yet given to the player,
// and each play() looks for a device again: one that appears later (the
// audio server started after the application) is used then. Whichever
// device the output is on, it moves to the new default when that one goes.
//
// A failure the engine reports later (a file that reads but does not decode)
// is logged and goes to the failure handler. Qt 6.4's GStreamer pipeline
// changes the speed without keeping the pitch.
class AudioPlayerMediaBackend final : public QObject, public AudioPlayerBackend {
    Q_OBJECT

public:
    // Whether the system lists an audio output device.
    using OutputCheck = std::function<bool()>;

    explicit AudioPlayerMediaBackend(QObject* parent = nullptr);
    // Asks `hasOutputDevice` instead of the system's device list (tests).
    explicit AudioPlayerMediaBackend(OutputCheck hasOutputDevice, QObject* parent = nullptr);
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
    void makePlayer();
    bool attachOutput();
    void giveFileToPlayer();
    void followDefaultOutput();
    void engineFailed(const QString& reason);

    OutputCheck m_hasOutputDevice;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_output = nullptr;
    QMediaDevices* m_devices = nullptr;
    // The open file; the player has it as its source once playerHasFile.
    std::optional<QString> m_path;
    bool m_playerHasFile = false;
    // Counts opens and closes: a failure reported for an earlier file is
    // dropped.
    quint64 m_generation = 0;
    float m_rate = 1;
    // The engine seeks in the background, and only once a file has loaded:
    // until it reports a position again, the position asked for is the one
    // to show.
    std::optional<double> m_requestedPosition;
    bool m_seekWhenLoaded = false;
};

} // namespace jg
