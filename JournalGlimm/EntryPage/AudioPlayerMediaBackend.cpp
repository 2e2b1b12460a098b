/*
 * Drives one QMediaPlayer, converting between the caller's seconds and the player's milliseconds.
 * Until open() has made the player, the other calls do nothing or return false or zero. A seek
 * leaves its target in m_requestedPosition, which position() prefers until positionChanged,
 * open(), close() or stop() clears it.
 */
#include "JournalGlimm/EntryPage/AudioPlayerMediaBackend.h"

#include "JournalCore/Support/Log.h"

#include <cmath>
#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace jg {

AudioPlayerMediaBackend::AudioPlayerMediaBackend(QObject* parent) : QObject(parent) {}

AudioPlayerMediaBackend::~AudioPlayerMediaBackend() = default;

void AudioPlayerMediaBackend::open(const QString& path)
{
    if (m_player == nullptr) {
        m_player = new QMediaPlayer(this);
        connect(m_player, &QMediaPlayer::positionChanged, this, [this] { m_requestedPosition.reset(); });
        connect(m_player, &QMediaPlayer::errorOccurred, this,
                [this](QMediaPlayer::Error, const QString& error) {
                    log(QStringLiteral("audio playback failed: ") + error);
                });
    }
    m_requestedPosition.reset();
    m_player->setSource(QUrl::fromLocalFile(path));
}

void AudioPlayerMediaBackend::close()
{
    m_requestedPosition.reset();
    if (m_player != nullptr) {
        m_player->stop();
        m_player->setSource(QUrl());
    }
}

bool AudioPlayerMediaBackend::play()
{
    // close() keeps the player but empties its source, so the null check alone would miss a closed
    // file.
    if (m_player == nullptr || m_player->source().isEmpty()) {
        return false;
    }
    if (m_output == nullptr) {
        // Checked on each call until an output exists, so a device connected later is found by the
        // next play().
        if (QMediaDevices::audioOutputs().isEmpty()) {
            return false;
        }
        m_output = new QAudioOutput(this);
        m_player->setAudioOutput(m_output);
    }
    m_player->play();
    // Covers errors known by now; later ones reach only the log, through errorOccurred.
    return m_player->error() == QMediaPlayer::NoError;
}

void AudioPlayerMediaBackend::pause()
{
    if (m_player != nullptr) {
        m_player->pause();
    }
}

void AudioPlayerMediaBackend::stop()
{
    m_requestedPosition.reset();
    if (m_player != nullptr) {
        m_player->stop();
    }
}

bool AudioPlayerMediaBackend::isPlaying() const
{
    return m_player != nullptr && m_player->playbackState() == QMediaPlayer::PlayingState;
}

double AudioPlayerMediaBackend::position() const
{
    if (m_requestedPosition) {
        return *m_requestedPosition;
    }
    return m_player != nullptr ? double(m_player->position()) / 1000 : 0;
}

void AudioPlayerMediaBackend::setPosition(double seconds)
{
    if (m_player == nullptr) {
        return;
    }
    // Stored before the seek: a positionChanged emitted during setPosition() must find it there to
    // clear.
    m_requestedPosition = seconds;
    // Rounds to the nearest millisecond: 0.0296 s becomes 30, not 29.
    m_player->setPosition(qint64(std::llround(seconds * 1000)));
}

void AudioPlayerMediaBackend::setRate(float rate)
{
    // The rate is not stored here, so a call before the first open() has no effect.
    if (m_player != nullptr) {
        m_player->setPlaybackRate(double(rate));
    }
}

} // namespace jg
