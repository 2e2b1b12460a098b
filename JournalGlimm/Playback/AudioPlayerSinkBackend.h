#pragma once

#include "JournalGlimm/Playback/AudioPlayerBackend.h"
#include "JournalGlimm/Recording/AudioSystem.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <QObject>
#include <QTimer>
#include <vector>

namespace jg {

class AudioFileDecoder;

// Playback on the audio server's output stream: the file is decoded here
// (AudioFileDecoder) and written to an output stream of the audio module
// (AudioSystem::Output) a little ahead of what plays. Sound starts as soon as the server has the first
// buffer, and the position is the server's own count of what it played, so it only moves forward while
// playing.
//
// Each play() opens a new stream at the position kept, on the output device
// that is the default then; pause() keeps the position the server reached
// and closes the stream, and so does playing to the end. A new position
// while playing restarts the stream there; a new speed goes on in the same
// stream, with what it already holds played out at the speed before.
// Without an output device play() refuses, and the next play() looks again.
//
// A file whose packets the decoder refuses, found when it is opened or while
// it plays, goes to the failure handler.
class AudioPlayerSinkBackend final : public QObject, public AudioPlayerBackend {
    Q_OBJECT

public:
    // Whether the system lists an audio output device.
    using OutputCheck = std::function<bool()>;

    // What the stream holds ahead of what plays: enough to ride out a busy
    // GUI thread, little enough that a new position is heard at once.
    static constexpr int bufferMilliseconds = 200;
    // How often the stream is topped up.
    static constexpr int feedMilliseconds = 20;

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

    // The output stream while playing (tests).
    const AudioSystem::Output* stream() const { return m_stream.get(); }

private:
    bool startStream();
    void closeStream();
    void feed();
    // Seconds of the file the open stream has played.
    double streamPosition() const;
    bool streamFinished() const;
    void engineFailed(const QString& reason);

    OutputCheck m_hasOutputDevice;
    std::unique_ptr<AudioFileDecoder> m_decoder;
    std::unique_ptr<AudioSystem::Output> m_stream;
    QTimer m_feed;
    std::vector<float> m_chunk;
    // The file's position where the open stream began, or where playback
    // rests while no stream is open.
    double m_origin = 0;
    // Frames handed to the open stream, silence at the end excluded.
    qint64 m_framesWritten = 0;
    // Where the file stood after each write to the open stream, so that a
    // count of played frames reads as a position whatever the speeds.
    struct Mark {
        qint64 frames = 0;
        double seconds = 0;
    };
    std::deque<Mark> m_marks;
    bool m_paddedEnd = false;
    // The decoder's next samples are those at m_origin.
    bool m_decoderAtOrigin = false;
    // The furthest position reported while this stream plays.
    mutable double m_reported = 0;
    float m_rate = 1;
    // Counts opens and closes: a failure found for an earlier file is dropped.
    quint64 m_generation = 0;
    // Counts streams opened and closed: a failure told late for a stream
    // already closed is dropped.
    quint64 m_streamSerial = 0;
};

} // namespace jg
