#pragma once

#include "JournalGlimm/Recording/AudioInput.h"

#include <functional>
#include <memory>
#include <optional>
#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QtGlobal>

class QObject;

namespace jg {

// The audio server's devices and streams. Qt Multimedia and what it brings
// (the PulseAudio client, sound-file and codec libraries) would be linked by
// every start, yet only a recording, a playback or a look at the devices
// needs them: they live in a module of our own (AudioModule), loaded at the
// first such use. Only types of Qt Core and the standard library cross this
// interface.
class AudioSystem {
public:
    // Raised whenever this interface changes; the loader refuses a module of
    // another version.
    static constexpr int interfaceVersion = 1;

    // Why a capture did not start, for the log.
    struct CaptureFailure {
        // The input's description; empty when the system has no input device.
        QString device;
        // The audio server's error.
        QString reason;
    };

    // Microphone audio from the input that is the default when it starts,
    // captured on a thread of its own. The owner's thread starts and stops it.
    class Capture {
    public:
        virtual ~Capture() = default;
        // Starts delivering to `callbacks` (see AudioSource::Callbacks for
        // where they run); nothing when it runs.
        virtual std::optional<CaptureFailure> start(AudioSource::Callbacks callbacks) = 0;
        // Stops delivering; when this returns no callback runs any more.
        // Safe to call when not started.
        virtual void stop() = 0;
    };

    // A stream of interleaved 32-bit float samples to the output device that
    // was the default when it opened. Used on the thread that opened it.
    class Output {
    public:
        virtual ~Output() = default;
        // Bytes the stream takes now.
        virtual qsizetype bytesFree() const = 0;
        virtual void write(const char* data, qsizetype size) = 0;
        // Microseconds of audio the server has played from this stream.
        virtual qint64 playedMicroseconds() const = 0;
        // The stream has ended, by a failure or by running dry.
        virtual bool isStopped() const = 0;
    };

    virtual ~AudioSystem() = default;

    // ---- Inputs ----
    // The ids of the connected inputs.
    virtual QList<QByteArray> inputs() const = 0;
    // The id of the default input; empty when there is none.
    virtual QByteArray defaultInput() const = 0;
    // Calls `listener` on `context`'s thread after each change of the list of
    // inputs or of the default one. Call on the application's thread; the
    // connection removes the listener.
    virtual QMetaObject::Connection addInputsListener(QObject* context, std::function<void()> listener) = 0;
    // A capture, not started.
    virtual std::unique_ptr<Capture> makeCapture() const = 0;

    // ---- Outputs ----
    // Whether the system lists an output device.
    virtual bool hasOutput() const = 0;
    // Opens a stream of `channels` channels at `sampleRate` Hz that holds
    // `bufferBytes` ahead of what plays; `onFailure` runs on this thread when
    // the server ends it with an error. Nothing when it does not open.
    virtual std::unique_ptr<Output> openOutput(int sampleRate, int channels, qsizetype bufferBytes,
                                               std::function<void()> onFailure) const = 0;
};

} // namespace jg
