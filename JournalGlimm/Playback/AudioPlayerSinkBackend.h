#pragma once

#include "JournalGlimm/Playback/AudioPlayerBackend.h"
#include "JournalGlimm/Recording/AudioSystem.h"

#include <functional>
#include <QObject>
#include <QThread>

namespace jg {

class AudioStreamFeeder;

// Playback on the audio server's output stream. The file is decoded,
// stretched and written to the stream on a thread of this player's own
// (AudioStreamFeeder), which keeps more than a second of sound ahead of
// what plays: the window's thread can be busy without a gap being heard. Sound
// starts as soon as the server has the first buffer, and the position is
// the server's own count of what it played, so it only moves forward while
// playing.
//
// Each play() opens a new stream at the position kept, on the output device
// that is the default then; pause() keeps the position the server reached
// and closes the stream, and so does playing to the end. A new position
// while playing restarts the stream there, heard at once; a new speed goes
// on in the same stream, heard once what the stream already holds (a
// little over a second) has played out at the speed before. Without an output device
// play() refuses, and the next play() looks again.
//
// The calls wait for the feeder's thread to carry them out, which never
// waits for this one; the position and whether it plays are read from
// what that thread last published.
//
// A file whose packets the decoder refuses, found when it is opened or while
// it plays, goes to the failure handler.
class AudioPlayerSinkBackend final : public QObject, public AudioPlayerBackend {
    Q_OBJECT

public:
    // Whether the system lists an audio output device.
    using OutputCheck = std::function<bool()>;

    explicit AudioPlayerSinkBackend(QObject* parent = nullptr);
    // Asks `hasOutputDevice` instead of the system's device list (tests).
    explicit AudioPlayerSinkBackend(OutputCheck hasOutputDevice, QObject* parent = nullptr);
    ~AudioPlayerSinkBackend() override;

    void open(const QString& path) override;
    void close() override;
    bool play() override;
    void pause() override;
    void stop() override;
    bool isPlaying() const override;
    double position() const override;
    void setPosition(double seconds) override;
    void setRate(float rate) override;

    // The output stream while playing, for identity only (tests).
    const AudioSystem::Output* stream() const;
    // Seconds of sound the stream holds ahead of what plays (tests).
    double secondsAhead() const;

private:
    // Runs `step` on the feeder's thread and waits for it.
    template <class Step> auto onFeeder(Step step);
    void engineFailed(quint64 generation, const QString& reason);

    OutputCheck m_hasOutputDevice;
    QThread m_thread;
    // Lives on m_thread, which deletes it as it ends; until the thread
    // first starts, on none.
    AudioStreamFeeder* m_feeder;
    bool m_hasFile = false;
    // Counts opens and closes: a failure found for an earlier file is dropped.
    quint64 m_generation = 0;
};

} // namespace jg
