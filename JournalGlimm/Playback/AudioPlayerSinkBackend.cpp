/*
 * Plays a file through a feeder object that lives on its own thread, so decoding and output stay
 * off the GUI thread. Commands cross over through onFeeder(), which waits for the step to finish;
 * questions about progress are read directly. Failures come back as a queued signal carrying the
 * generation of the open they belong to.
 */
#include "JournalGlimm/Playback/AudioPlayerSinkBackend.h"

#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Playback/AudioStreamFeeder.h"
#include "JournalGlimm/Recording/AudioModule.h"

#include <type_traits>

namespace jg {

// Runs `step` on the feeder's thread and returns its answer. The caller blocks until it is done,
// which is why steps may capture locals by reference. Calling this from the feeder's own thread
// would deadlock.
template <class Step> auto AudioPlayerSinkBackend::onFeeder(Step step)
{
    // Started at the first call, so a player that never plays costs no thread.
    if (!m_thread.isRunning()) {
        m_thread.start();
    }
    using Answer = decltype(step());
    if constexpr (std::is_void_v<Answer>) {
        QMetaObject::invokeMethod(m_feeder, std::move(step), Qt::BlockingQueuedConnection);
    } else {
        Answer answer{};
        QMetaObject::invokeMethod(
            m_feeder, [&] { answer = step(); }, Qt::BlockingQueuedConnection);
        return answer;
    }
}

AudioPlayerSinkBackend::AudioPlayerSinkBackend(QObject* parent)
    : AudioPlayerSinkBackend(
          [] { return AudioModule::answerOr(false, [](AudioSystem& audio) { return audio.hasOutput(); }); },
          parent)
{
}

AudioPlayerSinkBackend::AudioPlayerSinkBackend(OutputCheck hasOutputDevice, QObject* parent)
    : QObject(parent), m_hasOutputDevice(std::move(hasOutputDevice)), m_feeder(new AudioStreamFeeder)
{
    m_thread.setObjectName(QStringLiteral("audio playback"));
    m_feeder->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_feeder, &QObject::deleteLater);
    // Queued across the threads: the player hears of a failure from the
    // event loop, never in the middle of a call on the engine.
    connect(m_feeder, &AudioStreamFeeder::failed, this, &AudioPlayerSinkBackend::engineFailed);
}

AudioPlayerSinkBackend::~AudioPlayerSinkBackend()
{
    // A thread that never ran never emits finished, so deleteLater would not come and the feeder
    // is deleted here.
    if (!m_thread.isRunning()) {
        delete m_feeder;
        return;
    }
    // The feeder closes on its own thread while that still handles events. The wait matters
    // because a QThread must not be destroyed while running.
    onFeeder([this] { m_feeder->close(); });
    m_thread.quit();
    m_thread.wait();
}

void AudioPlayerSinkBackend::open(const QString& path)
{
    const quint64 generation = ++m_generation;
    m_hasFile = onFeeder([this, &path, generation] { return m_feeder->open(path, generation); });
}

void AudioPlayerSinkBackend::close()
{
    ++m_generation;
    m_hasFile = false;
    onFeeder([this] { m_feeder->close(); });
}

bool AudioPlayerSinkBackend::play()
{
    if (!m_hasFile) {
        return false;
    }
    if (!m_hasOutputDevice()) {
        onFeeder([this] { m_feeder->pause(); });
        log(QStringLiteral("audio playback: no audio output device"));
        return false;
    }
    return onFeeder([this] { return m_feeder->play(); });
}

void AudioPlayerSinkBackend::pause()
{
    onFeeder([this] { m_feeder->pause(); });
}

void AudioPlayerSinkBackend::stop()
{
    onFeeder([this] { m_feeder->stop(); });
}

bool AudioPlayerSinkBackend::isPlaying() const
{
    // Read without onFeeder(), so the controller's poll every 100 ms does not queue behind the
    // feeder's other work.
    return m_feeder->progress().playing;
}

double AudioPlayerSinkBackend::position() const
{
    return m_feeder->progress().position;
}

void AudioPlayerSinkBackend::setPosition(double seconds)
{
    onFeeder([this, seconds] { m_feeder->setPosition(seconds); });
}

void AudioPlayerSinkBackend::setRate(float rate)
{
    onFeeder([this, rate] { m_feeder->setRate(rate); });
}

const AudioSystem::Output* AudioPlayerSinkBackend::stream() const
{
    return m_feeder->progress().stream;
}

double AudioPlayerSinkBackend::secondsAhead() const
{
    return m_feeder->progress().secondsAhead;
}

void AudioPlayerSinkBackend::engineFailed(quint64 generation, const QString& reason)
{
    if (generation == m_generation) {
        log(QStringLiteral("audio playback failed: ") + reason);
        // Paused before the handler runs, since the handler may open another file, which a later
        // pause would hit.
        pause();
        reportFailure(reason);
    }
}

} // namespace jg
