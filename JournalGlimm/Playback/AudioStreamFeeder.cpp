#include "JournalGlimm/Playback/AudioStreamFeeder.h"

#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Playback/AudioFileDecoder.h"
#include "JournalGlimm/Recording/AudioModule.h"

#include <algorithm>
#include <exception>

namespace jg {

namespace {

constexpr qsizetype bytesPerSample = qsizetype(sizeof(float));

} // namespace

AudioStreamFeeder::AudioStreamFeeder(QObject* parent) : QObject(parent)
{
    // A child, so that it moves to the feeder's thread with it.
    m_feed.setParent(this);
    m_feed.setTimerType(Qt::PreciseTimer);
    m_feed.setInterval(feedMilliseconds);
    connect(&m_feed, &QTimer::timeout, this, &AudioStreamFeeder::feed);
}

AudioStreamFeeder::~AudioStreamFeeder()
{
    closeStream();
}

bool AudioStreamFeeder::open(const QString& path, quint64 generation)
{
    m_generation = generation;
    closeStream();
    m_decoder.reset();
    m_origin = 0;
    m_decoderAtOrigin = true;
    try {
        m_decoder = AudioFileDecoder::open(path);
    } catch (const std::exception& failure) {
        // The media module could not be loaded: nothing here can decode.
        emit failed(generation, QString::fromUtf8(failure.what()));
        publish();
        return false;
    }
    if (m_decoder) {
        m_decoder->setSpeed(double(m_rate));
    }
    // Decoded ahead now, at the speed kept, so a file that holds nothing
    // playable is found before anyone presses Play, and the first samples
    // are ready when they do.
    if (!m_decoder || !m_decoder->decodesAudio()) {
        emit failed(generation, QStringLiteral("no audio frame decodes"));
    }
    publish();
    return m_decoder != nullptr;
}

void AudioStreamFeeder::close()
{
    closeStream();
    m_decoder.reset();
    m_origin = 0;
    publish();
}

bool AudioStreamFeeder::play()
{
    if (!m_decoder) {
        return false;
    }
    if (m_stream) {
        m_origin = streamPosition();
        closeStream();
    }
    const bool started = startStream();
    publish();
    return started;
}

void AudioStreamFeeder::pause()
{
    if (m_stream) {
        m_origin = std::max(m_reported, streamPosition());
        closeStream();
    }
    publish();
}

void AudioStreamFeeder::stop()
{
    closeStream();
    m_origin = 0;
    m_decoderAtOrigin = false;
    publish();
}

void AudioStreamFeeder::setPosition(double seconds)
{
    if (!m_decoder) {
        return;
    }
    const bool playing = m_stream && !streamFinished();
    closeStream();
    m_origin = std::max(0.0, seconds);
    m_decoderAtOrigin = false;
    if (playing) {
        startStream();
    }
    publish();
}

void AudioStreamFeeder::setRate(float rate)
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

AudioStreamFeeder::Progress AudioStreamFeeder::progress() const
{
    const std::lock_guard lock(m_progressMutex);
    return m_progress;
}

bool AudioStreamFeeder::startStream()
{
    if (!m_decoderAtOrigin) {
        m_decoder->seek(m_origin);
    }
    m_decoderAtOrigin = false;
    m_decoder->setSpeed(double(m_rate));

    const qsizetype bufferBytes = qsizetype(m_decoder->sampleRate()) * m_decoder->channels() *
                                  bytesPerSample * latencyMilliseconds / 1000;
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
                    publish();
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
    // The server starts playing once the stream is full. The first second is
    // decoded after the caller has its answer, so it is not kept waiting.
    QMetaObject::invokeMethod(this, &AudioStreamFeeder::feed, Qt::QueuedConnection);
    m_feed.start();
    return true;
}

void AudioStreamFeeder::closeStream()
{
    m_feed.stop();
    m_stream.reset();
    ++m_streamSerial;
}

void AudioStreamFeeder::feed()
{
    if (!m_stream) {
        return;
    }
    if (streamFinished()) {
        // An open stream keeps the sound device awake: a recording played to
        // its end rests at its end without one, as a paused one does.
        m_origin = std::max(m_reported, streamPosition());
        closeStream();
        publish();
        return;
    }
    const qsizetype room = m_stream->bytesFree() / (m_decoder->channels() * bytesPerSample);
    if (room > 0) {
        writeFromDecoder(room);
    }
    if (m_decoder->failed()) {
        closeStream();
        publish();
        emit failed(m_generation, QStringLiteral("the audio does not decode"));
        return;
    }
    publish();
}

void AudioStreamFeeder::writeFromDecoder(qsizetype room)
{
    m_chunk.clear();
    const qsizetype frames = m_decoder->read(m_chunk, room);
    if (m_decoder->failed()) {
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

double AudioStreamFeeder::streamPosition() const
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

bool AudioStreamFeeder::streamFinished() const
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

void AudioStreamFeeder::publish()
{
    Progress now;
    now.stream = m_stream.get();
    now.playing = m_stream && !streamFinished();
    if (m_stream) {
        m_reported = std::max(m_reported, streamPosition());
        now.position = m_reported;
        now.secondsAhead = std::max(0.0, double(m_framesWritten) / m_decoder->sampleRate() -
                                             double(m_stream->playedMicroseconds()) / 1e6);
    } else {
        now.position = m_origin;
    }
    const std::lock_guard lock(m_progressMutex);
    m_progress = now;
}

} // namespace jg
