#pragma once

#include "JournalCore/Media/MediaCodecs.h"

#include <functional>
#include <QByteArray>
#include <QString>

namespace jg {

// A steady sine tone encoded as AAC-LC with the application's one encoder
// set-up: the voice note of the import self-test's exports, and the audio
// the tests feed to every part that reads recordings. Throws
// JournalError::storage when the encoder, the muxer or the file fails.
namespace SineTone {

// Seconds, rate, channels, frequency, bit rate and peak level in full scale
// (1.0); one second of 440 Hz at 48 kHz mono, 64 kbit/s, 0.4 unless set.
using Tone = MediaCodecs::Tone;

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
