/*
 * Drives a QMediaPlayer that seeks and fails in its own time, behind calls that answer at once.
 * open() stores the path and hands it to the player only when an output exists; otherwise play()
 * tries again. A wanted position is kept here until the player reports one, and position() prefers
 * it meanwhile. m_playerHasFile guards the calls that need a source, and m_generation ties each
 * queued failure to the file it came from.
 */
#include "JournalGlimm/Playback/AudioPlayerMediaBackend.h"

#include "JournalCore/Support/Log.h"

#include <cmath>
#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace jg {

AudioPlayerMediaBackend::AudioPlayerMediaBackend(QObject* parent)
    : AudioPlayerMediaBackend([] { return !QMediaDevices::audioOutputs().isEmpty(); }, parent)
{
}

AudioPlayerMediaBackend::AudioPlayerMediaBackend(OutputCheck hasOutputDevice, QObject* parent)
    : QObject(parent), m_hasOutputDevice(std::move(hasOutputDevice))
{
}

AudioPlayerMediaBackend::~AudioPlayerMediaBackend() = default;

void AudioPlayerMediaBackend::makePlayer()
{
    m_player = new QMediaPlayer(this);
    connect(m_player, &QMediaPlayer::positionChanged, this, [this] {
        // A position reported while a seek still waits for loading, such as 0, must not wipe out
        // the one asked for.
        if (!m_seekWhenLoaded) {
            m_requestedPosition.reset();
        }
    });
    connect(m_player, &QMediaPlayer::seekableChanged, this, [this](bool seekable) {
        if (seekable && m_seekWhenLoaded) {
            // Cleared before the seek, so that the position change it causes can drop the request.
            // 1.25 seconds goes to the player as 1250 milliseconds.
            m_seekWhenLoaded = false;
            if (m_requestedPosition) {
                m_player->setPosition(qint64(std::llround(*m_requestedPosition * 1000)));
            }
        }
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& error) { engineFailed(error); });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::InvalidMedia) {
            engineFailed(QStringLiteral("not playable media"));
        }
    });
    m_devices = new QMediaDevices(this);
    connect(m_devices, &QMediaDevices::audioOutputsChanged, this,
            &AudioPlayerMediaBackend::followDefaultOutput);
}

void AudioPlayerMediaBackend::open(const QString& path)
{
    if (m_player == nullptr) {
        makePlayer();
    }
    ++m_generation;
    m_path = path;
    m_playerHasFile = false;
    m_requestedPosition.reset();
    m_seekWhenLoaded = false;
    if (attachOutput()) {
        giveFileToPlayer();
    } else {
        // Whatever the player held before must not play in its place.
        m_player->setSource(QUrl());
    }
}

void AudioPlayerMediaBackend::close()
{
    ++m_generation;
    m_path.reset();
    m_playerHasFile = false;
    m_requestedPosition.reset();
    m_seekWhenLoaded = false;
    // No player exists before the first open(), and close() may well come first, as when a load
    // finds no file.
    if (m_player != nullptr) {
        m_player->stop();
        m_player->setSource(QUrl());
    }
}

bool AudioPlayerMediaBackend::play()
{
    if (m_player == nullptr || !m_path) {
        return false;
    }
    if (!attachOutput()) {
        log(QStringLiteral("audio playback: no audio output device"));
        return false;
    }
    // A file held back for want of a device goes to the player here, after attachOutput() has
    // given it the output.
    if (!m_playerHasFile) {
        giveFileToPlayer();
    }
    m_player->play();
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

void AudioPlayerMediaBackend::pause()
{
    if (m_playerHasFile) {
        m_player->pause();
    }
}

void AudioPlayerMediaBackend::stop()
{
    // Forgetting the request keeps a waiting seek from moving the player off the start later, and
    // lets position() stop answering with the old target.
    m_requestedPosition.reset();
    m_seekWhenLoaded = false;
    if (m_playerHasFile) {
        m_player->stop();
    }
}

bool AudioPlayerMediaBackend::isPlaying() const
{
    return m_playerHasFile && m_player->playbackState() == QMediaPlayer::PlayingState;
}

double AudioPlayerMediaBackend::position() const
{
    if (m_requestedPosition) {
        return *m_requestedPosition;
    }
    return m_playerHasFile ? double(m_player->position()) / 1000 : 0;
}

void AudioPlayerMediaBackend::setPosition(double seconds)
{
    if (!m_path) {
        return;
    }
    // Stored even when the player can seek at once, so a position() call right after this one
    // gives the new place, not the player's old one.
    m_requestedPosition = seconds;
    if (m_playerHasFile && m_player->isSeekable()) {
        m_player->setPosition(qint64(std::llround(seconds * 1000)));
    } else {
        // The player takes a position only once it has loaded its file.
        m_seekWhenLoaded = true;
    }
}

void AudioPlayerMediaBackend::setRate(float rate)
{
    // Kept without a file too: giveFileToPlayer() applies it to the next source.
    m_rate = rate;
    if (m_playerHasFile) {
        m_player->setPlaybackRate(double(rate));
    }
}

bool AudioPlayerMediaBackend::attachOutput()
{
    // Once made, the output stays for the life of this object, even if its device goes;
    // followDefaultOutput() then moves it.
    if (m_output != nullptr) {
        return true;
    }
    // Asked anew each time: a device may have appeared since.
    if (!m_hasOutputDevice()) {
        return false;
    }
    m_output = new QAudioOutput(QMediaDevices::defaultAudioOutput(), this);
    m_player->setAudioOutput(m_output);
    return true;
}

void AudioPlayerMediaBackend::giveFileToPlayer()
{
    m_player->setSource(QUrl::fromLocalFile(*m_path));
    m_player->setPlaybackRate(double(m_rate));
    m_playerHasFile = true;
    if (m_requestedPosition) {
        m_seekWhenLoaded = true;
    }
}

void AudioPlayerMediaBackend::followDefaultOutput()
{
    if (m_output == nullptr) {
        return;
    }
    const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    const QAudioDevice fallback = QMediaDevices::defaultAudioOutput();
    // A new default alone moves nothing: while the device in use is still listed, playback stays
    // on it. With no default to go to, the output is left as it is.
    if (!outputs.contains(m_output->device()) && !fallback.isNull()) {
        log(QStringLiteral("audio playback: output moved to ") + fallback.description());
        m_output->setDevice(fallback);
    }
}

void AudioPlayerMediaBackend::engineFailed(const QString& reason)
{
    if (!m_playerHasFile) {
        return;
    }
    // Queued: the engine may report from inside setSource() or play(), and
    // the player must not change its state in the middle of a call on it.
    QMetaObject::invokeMethod(
        this,
        [this, reason, generation = m_generation] {
            // A report queued at generation 1 is dropped if close() has made it 2 by the time it
            // runs. The same check drops a second report about one bad file when the handler
            // closes it on the first.
            if (generation == m_generation && m_playerHasFile) {
                log(QStringLiteral("audio playback failed: ") + reason);
                reportFailure(reason);
            }
        },
        Qt::QueuedConnection);
}

} // namespace jg
