#include "JournalGlimm/Playback/AudioPlayerController.h"

#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Playback/AudioPlayerSinkBackend.h"
#include "JournalGlimm/Recording/AudioExport.h"

#include <algorithm>
#include <cmath>
#include <QFileInfo>

namespace jg {

namespace {

// A position this close to the end counts as the end: playing starts over.
constexpr double endSlackSeconds = 0.05;
// A position this close to the start counts as the start.
constexpr double startSlackSeconds = 0.01;

} // namespace

AudioPlayerController::AudioPlayerController(QObject* parent)
    : AudioPlayerController(std::make_unique<AudioPlayerSinkBackend>(), &AudioExport::duration, parent)
{
}

AudioPlayerController::AudioPlayerController(std::unique_ptr<AudioPlayerBackend> backend, Probe probe,
                                             QObject* parent)
    : QObject(parent), m_backend(std::move(backend)), m_probe(std::move(probe))
{
    m_tick.setInterval(tickMilliseconds);
    connect(&m_tick, &QTimer::timeout, this, &AudioPlayerController::tick);
    m_backend->setFailureHandler([this](const QString&) { engineFailed(); });
}

AudioPlayerController::~AudioPlayerController() = default;

void AudioPlayerController::load(const std::optional<QString>& path)
{
    if (path == m_loadedURL) {
        return;
    }
    stop();
    m_loadedURL = path;
    if (!path || !QFileInfo(*path).isFile()) {
        empty(false);
        return;
    }
    const std::optional<double> length = m_probe(*path);
    if (!length) {
        empty(true);
        log(QStringLiteral("audio not playable: ") + QFileInfo(*path).fileName());
        return;
    }
    assign(m_unplayable, false, &AudioPlayerController::unplayableChanged);
    m_backend->open(*path);
    m_backend->setRate(m_rate);
    assign(m_isLoaded, true, &AudioPlayerController::isLoadedChanged);
    assign(m_duration, *length, &AudioPlayerController::durationChanged);
    assign(m_currentTime, 0, &AudioPlayerController::currentTimeChanged);
}

void AudioPlayerController::empty(bool unplayable)
{
    m_backend->close();
    assign(m_isLoaded, false, &AudioPlayerController::isLoadedChanged);
    assign(m_unplayable, unplayable, &AudioPlayerController::unplayableChanged);
    assign(m_duration, 0, &AudioPlayerController::durationChanged);
    assign(m_currentTime, 0, &AudioPlayerController::currentTimeChanged);
}

// The engine gave up on a file the check let through: the same state as a
// load that could not open it. The file stays the loaded one, so loading it
// again does not retry until it is unloaded.
void AudioPlayerController::engineFailed()
{
    if (!m_isLoaded || !m_loadedURL) {
        return;
    }
    stop();
    empty(true);
    log(QStringLiteral("audio not playable: ") + QFileInfo(*m_loadedURL).fileName());
}

void AudioPlayerController::play()
{
    if (!m_isLoaded) {
        return;
    }
    m_backend->setRate(m_rate);
    if (m_backend->position() >= m_duration - endSlackSeconds) {
        m_backend->setPosition(0);
    }
    if (!m_backend->play()) {
        return;
    }
    assign(m_isPlaying, true, &AudioPlayerController::isPlayingChanged);
    m_tick.start();
}

void AudioPlayerController::pause()
{
    if (m_isLoaded) {
        m_backend->pause();
    }
    assign(m_isPlaying, false, &AudioPlayerController::isPlayingChanged);
    m_tick.stop();
    assign(m_currentTime, m_isLoaded ? m_backend->position() : 0, &AudioPlayerController::currentTimeChanged);
}

void AudioPlayerController::stop()
{
    if (m_isLoaded) {
        m_backend->stop();
    }
    assign(m_isPlaying, false, &AudioPlayerController::isPlayingChanged);
    m_tick.stop();
    assign(m_currentTime, 0, &AudioPlayerController::currentTimeChanged);
}

void AudioPlayerController::unload()
{
    stop();
    m_backend->close();
    m_loadedURL.reset();
    assign(m_isLoaded, false, &AudioPlayerController::isLoadedChanged);
    assign(m_duration, 0, &AudioPlayerController::durationChanged);
}

void AudioPlayerController::seek(double seconds)
{
    if (!m_isLoaded) {
        return;
    }
    // Not a number counts as the start, like any position before it.
    const double wanted = std::isnan(seconds) ? 0 : seconds;
    m_backend->setPosition(std::min(std::max(wanted, 0.0), m_duration));
    assign(m_currentTime, m_backend->position(), &AudioPlayerController::currentTimeChanged);
}

void AudioPlayerController::setRate(float rate)
{
    assign(m_rate, rate, &AudioPlayerController::rateChanged);
    if (m_isLoaded) {
        m_backend->setRate(rate);
    }
}

void AudioPlayerController::tick()
{
    if (!m_isLoaded) {
        m_tick.stop();
        return;
    }
    const double position = m_backend->position();
    assign(m_currentTime, position, &AudioPlayerController::currentTimeChanged);
    if (m_backend->isPlaying()) {
        return;
    }
    // Played to the end, or stopped from outside: a finished recording
    // shows its start again.
    m_tick.stop();
    assign(m_isPlaying, false, &AudioPlayerController::isPlayingChanged);
    if (position <= startSlackSeconds || position >= m_duration - endSlackSeconds) {
        assign(m_currentTime, 0, &AudioPlayerController::currentTimeChanged);
    }
}

} // namespace jg
