#pragma once

#include "JournalGlimm/Recording/AudioSystem.h"

#include <deque>
#include <memory>
#include <mutex>
#include <QObject>
#include <QTimer>
#include <vector>

namespace jg {

class AudioFileDecoder;

// The working half of AudioPlayerSinkBackend, on a thread of its own: it
// decodes and stretches the open file (AudioFileDecoder) and writes it to an
// output stream of the audio module (AudioSystem::Output) that holds more
// than a second ahead of what plays. Nothing here waits for the GUI thread, so a
// busy window is not heard, and a stall of this thread itself is not heard
// while it lasts less than what the stream holds.
//
// Each play() opens a new stream at the position kept; pause() keeps the
// position the server reached and closes the stream, and so does playing
// to the end. A new speed goes on in the same stream, heard once what it
// already holds has played out at the speed before.
//
// Every operation runs on the feeder's thread; progress() may be read from
// any thread.
class AudioStreamFeeder final : public QObject {
    Q_OBJECT

public:
    // The latency asked of the server for a stream. PulseAudio gives the
    // stream itself about half of it and leaves the rest to the device, so
    // the stream holds a little over a second ahead of what plays.
    static constexpr int latencyMilliseconds = 2200;
    // How often the stream is topped up.
    static constexpr int feedMilliseconds = 20;

    // What the GUI thread reads while this thread plays: published after
    // each change and each top-up.
    struct Progress {
        // The output stream while one is open (for identity only: it is used
        // on the feeder's thread alone).
        const AudioSystem::Output* stream = nullptr;
        // A stream plays and has not reached the end of the file.
        bool playing = false;
        // Seconds of the file played; only moves forward while one stream
        // plays.
        double position = 0;
        // Seconds of sound written to the stream and not yet played.
        double secondsAhead = 0;
    };

    explicit AudioStreamFeeder(QObject* parent = nullptr);
    ~AudioStreamFeeder() override;

    // Takes the file, paused at its start, decoding ahead so that a file
    // without playable audio is found now; `generation` is told with every
    // failure of this file. False when there is nothing to play from.
    bool open(const QString& path, quint64 generation);
    void close();

    // Starts a new stream at the position kept; false when none opens.
    bool play();
    void pause();
    void stop();
    void setPosition(double seconds);
    void setRate(float rate);

    // Any thread.
    Progress progress() const;

signals:
    // The open file cannot be played after all (it does not decode); queued
    // to whoever listens on another thread.
    void failed(quint64 generation, const QString& reason);

private:
    bool startStream();
    void closeStream();
    void feed();
    void writeFromDecoder(qsizetype room);
    // Seconds of the file the open stream has played.
    double streamPosition() const;
    bool streamFinished() const;
    void publish();

    std::unique_ptr<AudioFileDecoder> m_decoder;
    std::unique_ptr<AudioSystem::Output> m_stream;
    QTimer m_feed;
    std::vector<float> m_chunk;
    quint64 m_generation = 0;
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
    double m_reported = 0;
    float m_rate = 1;
    // Counts streams opened and closed: a failure told late for a stream
    // already closed is dropped.
    quint64 m_streamSerial = 0;

    mutable std::mutex m_progressMutex;
    Progress m_progress;
};

} // namespace jg
