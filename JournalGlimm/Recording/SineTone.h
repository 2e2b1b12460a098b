#pragma once

#include <functional>
#include <QByteArray>
#include <QString>

namespace jg {

// A steady sine tone encoded as AAC-LC with the application's one encoder
// set-up: the voice note of the import self-test's exports, and the audio
// the tests feed to every part that reads recordings. Throws
// JournalError::storage when the encoder, the muxer or the file fails.
namespace SineTone {

struct Tone {
    double seconds = 1.0;
    int sampleRate = 48000;
    int channels = 1;
    double frequency = 440.0;
    qint64 bitRate = 64000;
    // Peak level in full scale (1.0).
    double amplitude = 0.4;
};

// Encodes round(seconds × rate) samples, sample n being
// amplitude × sin(n × 2π × frequency / rate) in double precision stored as
// float, and hands each raw AAC packet to `onPacket` in order. The
// encoder's priming and padding frames are included.
void encode(const Tone& tone, const std::function<void(const QByteArray& packet)>& onPacket);

// The tone muxed into an M4A file (one AAC track, the "ipod" muxer) at
// `path`, replacing any file there.
void writeM4A(const QString& path, const Tone& tone);

} // namespace SineTone

} // namespace jg
