#pragma once

#include <functional>
#include <QString>

namespace jg {

// What the audio player needs of a playback engine, one file at a time. The
// player checks a file before it hands it over, so open() takes audio that is
// known to be readable. Calls are synchronous; an engine that works in the
// background answers from what it last knew or was last told. The
// application decodes the file and writes to the audio server
// (AudioPlayerSinkBackend); tests use a fake.
// GUI thread only.
class AudioPlayerBackend {
public:
    // `reason` is for the log.
    using FailureHandler = std::function<void(const QString& reason)>;

    virtual ~AudioPlayerBackend() = default;

    // Told when the engine finds, after open() or while playing, that it
    // cannot play the open file after all (a file that reads but does not
    // decode). Reported from the event loop, never from inside a call on the
    // engine, and only for the file open at that moment.
    void setFailureHandler(FailureHandler handler) { m_failureHandler = std::move(handler); }

    // Takes the file for playback, paused at its start; a file already open
    // is let go first.
    virtual void open(const QString& path) = 0;
    // Stops and lets the file go.
    virtual void close() = 0;

    // Starts or resumes playback; false when it cannot start (no output
    // device, nothing open).
    virtual bool play() = 0;
    // Keeps the position.
    virtual void pause() = 0;
    // Stops and goes back to the start.
    virtual void stop() = 0;
    // Playback runs: false again once the file has played to its end.
    virtual bool isPlaying() const = 0;

    // Seconds from the start.
    virtual double position() const = 0;
    virtual void setPosition(double seconds) = 0;
    // Playback speed, 1 for normal; the engine decides whether the pitch is
    // kept.
    virtual void setRate(float rate) = 0;

protected:
    void reportFailure(const QString& reason) const
    {
        if (m_failureHandler) {
            m_failureHandler(reason);
        }
    }

private:
    FailureHandler m_failureHandler;
};

} // namespace jg
