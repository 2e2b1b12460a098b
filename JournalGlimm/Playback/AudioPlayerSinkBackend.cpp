#include "JournalGlimm/Playback/AudioPlayerSinkBackend.h"

#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Playback/AudioFileDecoder.h"
#include "JournalGlimm/Recording/AudioModule.h"

#include <algorithm>
#include <exception>

namespace jg {

namespace {

constexpr qsizetype bytesPerSample = qsizetype(sizeof(float));

} // namespace

AudioPlayerSinkBackend::AudioPlayerSinkBackend(QObject* parent)
    : AudioPlayerSinkBackend(
          [] { return AudioModule::answerOr(false, [](AudioSystem& audio) { return audio.hasOutput(); }); },
          parent)
{
}

AudioPlayerSinkBackend::AudioPlayerSinkBackend(OutputCheck hasOutputDevice, QObject* parent)
    : QObject(parent), m_hasOutputDevice(std::move(hasOutputDevice))
{
    m_feed.setTimerType(Qt::PreciseTimer);
    m_feed.setInterval(feedMilliseconds);
    connect(&m_feed, &QTimer::timeout, this, &AudioPlayerSinkBackend::feed);
}

AudioPlayerSinkBackend::~AudioPlayerSinkBackend()
{
    closeStream();
}

void AudioPlayerSinkBackend::open(const QString& path)
{
    ++m_generation;
    closeStream();
    m_origin = 0;
    try {
        m_decoder = AudioFileDecoder::open(path);
    } catch (const std::exception& failure) {
        // The media module could not be loaded: nothing here can decode.
        engineFailed(QString::fromUtf8(failure.what()));
        m_decoderAtOrigin = true;
        return;
    }
    if (m_decoder) {
        m_decoder->setSpeed(double(m_rate));
    }
    // Decoded ahead now, at the speed kept, so a file that holds nothing
    // playable is found before anyone presses Play, and the first samples
    // are ready when they do.
    if (!m_decoder || !m_decoder->decodesAudio()) {
        engineFailed(QStringLiteral("no audio frame decodes"));
    }
    m_decoderAtOrigin = true;
}

void AudioPlayerSinkBackend::close()
{
    ++m_generation;
    closeStream();
    m_decoder.reset();
    m_origin = 0;
}

bool AudioPlayerSinkBackend::play()
{
    if (!m_decoder) {
        return false;
    }
    if (m_stream) {
        m_origin = streamPosition();
        closeStream();
    }
    if (!m_hasOutputDevice()) {
        log(QStringLiteral("audio playback: no audio output device"));
        return false;
    }
    return startStream();
}

void AudioPlayerSinkBackend::pause()
{
    if (m_stream) {
        m_origin = std::max(m_reported, streamPosition());
        closeStream();
    }
}

void AudioPlayerSinkBackend::stop()
{
    closeStream();
    m_origin = 0;
    m_decoderAtOrigin = false;
}

bool AudioPlayerSinkBackend::isPlaying() const
{
    return m_stream && !streamFinished();
}

double AudioPlayerSinkBackend::position() const
{
    if (!m_stream) {
        return m_origin;
    }
    m_reported = std::max(m_reported, streamPosition());
    return m_reported;
}

void AudioPlayerSinkBackend::setPosition(double seconds)
{
    if (!m_decoder) {
        return;
    }
    const bool playing = isPlaying();
    closeStream();
    m_origin = std::max(0.0, seconds);
    m_decoderAtOrigin = false;
    if (playing) {
        startStream();
    }
}

void AudioPlayerSinkBackend::setRate(float rate)
{
    if (rate == m_rate || rate <= 0) {
        return;
    }
    m_rate = rate;
    // The stream plays on: the decoder's next samples follow on from those
    // written at the speed before.
    if (m_decoder) {
        m_decoder->setSpeed(double(rate));
    }
}

bool AudioPlayerSinkBackend::startStream()
{
    if (!m_decoderAtOrigin) {
        m_decoder->seek(m_origin);
    }
    m_decoderAtOrigin = false;
    m_decoder->setSpeed(double(m_rate));

    const qsizetype bufferBytes = qsizetype(m_decoder->sampleRate()) * m_decoder->channels() *
                                  bytesPerSample * bufferMilliseconds / 1000;
    // Queued: the failure is told from inside the stream's own signal, and
    // closing the stream there would destroy it while it is still at work.
    // A failure of a stream closed meanwhile is dropped.
    const quint64 stream = ++m_streamSerial;
    const auto onFailure = [this, stream] {
        QMetaObject::invokeMethod(
            this,
            [this, stream] {
                if (m_stream && stream == m_streamSerial) {
                    log(QStringLiteral("audio playback: the output stream stopped"));
                    m_origin = std::max(m_reported, streamPosition());
                    closeStream();
                }
            },
            Qt::QueuedConnection);
    };
    m_stream = AudioModule::answerOr(std::unique_ptr<AudioSystem::Output>(), [&](AudioSystem& audio) {
        return audio.openOutput(m_decoder->sampleRate(), m_decoder->channels(), bufferBytes, onFailure);
    });
    if (!m_stream) {
        log(QStringLiteral("audio playback: the output stream did not open"));
        return false;
    }
    m_framesWritten = 0;
    m_marks = {Mark{0, m_origin}};
    m_paddedEnd = false;
    m_reported = m_origin;
    // The first buffer at once: the server starts playing once it is full.
    feed();
    m_feed.start();
    return m_stream != nullptr;
}

void AudioPlayerSinkBackend::closeStream()
{
    m_feed.stop();
    m_stream.reset();
    ++m_streamSerial;
}

void AudioPlayerSinkBackend::feed()
{
    if (!m_stream) {
        return;
    }
    if (streamFinished()) {
        // An open stream keeps the sound device awake: a recording played to
        // its end rests at its end without one, as a paused one does.
        m_origin = std::max(m_reported, streamPosition());
        closeStream();
        return;
    }
    const qsizetype frameBytes = m_decoder->channels() * bytesPerSample;
    const qsizetype room = m_stream->bytesFree() / frameBytes;
    if (room <= 0) {
        return;
    }
    m_chunk.clear();
    const qsizetype frames = m_decoder->read(m_chunk, room);
    if (m_decoder->failed()) {
        engineFailed(QStringLiteral("the audio does not decode"));
        return;
    }
    if (m_decoder->atEnd() && !m_paddedEnd) {
        // The server starts a stream only once its buffer is full: silence
        // after the last samples lets a short rest of the file play out.
        m_chunk.resize(size_t(room * m_decoder->channels()), 0.0f);
        m_paddedEnd = true;
    }
    if (!m_chunk.empty()) {
        m_stream->write(reinterpret_cast<const char*>(m_chunk.data()),
                        qsizetype(m_chunk.size()) * bytesPerSample);
    }
    m_framesWritten += frames;
    if (frames > 0) {
        m_marks.push_back(Mark{m_framesWritten, m_decoder->position()});
    }
    // Marks wholly played are dropped; the last one played stays.
    const double played = double(m_stream->playedMicroseconds()) / 1e6 * m_decoder->sampleRate();
    while (m_marks.size() > 1 && double(m_marks[1].frames) <= played) {
        m_marks.pop_front();
    }
}

double AudioPlayerSinkBackend::streamPosition() const
{
    if (!m_stream || !m_decoder) {
        return m_origin;
    }
    const double played = std::min(double(m_stream->playedMicroseconds()) / 1e6 * m_decoder->sampleRate(),
                                   double(m_framesWritten));
    // Between the marks around the frame playing now.
    Mark before = m_marks.front();
    for (const Mark& mark : m_marks) {
        if (double(mark.frames) >= played) {
            const double span = double(mark.frames - before.frames);
            const double share = span > 0 ? (played - double(before.frames)) / span : 0;
            return before.seconds + std::max(0.0, share) * (mark.seconds - before.seconds);
        }
        before = mark;
    }
    return before.seconds;
}

bool AudioPlayerSinkBackend::streamFinished() const
{
    if (!m_stream || !m_decoder) {
        return true;
    }
    if (m_stream->isStopped()) {
        return true;
    }
    const double written = double(m_framesWritten) / m_decoder->sampleRate();
    return m_decoder->atEnd() && double(m_stream->playedMicroseconds()) / 1e6 >= written;
}

void AudioPlayerSinkBackend::engineFailed(const QString& reason)
{
    // Queued: the player must not change its state in the middle of a call
    // on the engine.
    QMetaObject::invokeMethod(
        this,
        [this, reason, generation = m_generation] {
            if (generation == m_generation) {
                log(QStringLiteral("audio playback failed: ") + reason);
                closeStream();
                reportFailure(reason);
            }
        },
        Qt::QueuedConnection);
}

} // namespace jg
