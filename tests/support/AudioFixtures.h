#pragma once

#include "JournalGlimm/Recording/SineTone.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace jg {

// Real AAC-LC audio made inside the test with the application's own tone
// encoder, so no test needs a microphone or a stored sample. The tone
// functions throw the encoder's JournalError, the others std::runtime_error.
namespace AudioFixtures {

// For ADTS the rate must be one of its rates, e.g. 48000, 44100, 16000.
using Tone = SineTone::Tone;

// A sine tone encoded as AAC-LC in ADTS frames (7-byte headers, no CRC), the
// form the recorder writes its segments in. The encoder's priming and padding
// frames are included, so the stream is a little longer than `seconds`.
QByteArray adtsTone(const Tone& tone = {});

// Writes adtsTone(tone) to `path`; returns the bytes written.
QByteArray writeADTS(const QString& path, const Tone& tone = {});

// The same tone muxed into an M4A file (one AAC track) at `path`.
void writeM4A(const QString& path, const Tone& tone = {});

// Byte offsets at which each ADTS frame of `adts` begins, read from the
// headers (the data is trusted to be well-formed).
QList<qint64> frameOffsets(const QByteArray& adts);

// The first `bytes` bytes of the file at `path` are kept, the rest is cut
// away, as a crash in the middle of a write would leave it.
void truncateFile(const QString& path, qint64 bytes);

// One synthetic ADTS frame of `length` bytes: a header with the given
// sampling-frequency index, protection absent unless `withCRC`, then zero
// bytes. `length` is written into the header as given, so it may lie.
QByteArray syntheticFrame(int length, int sampleRateIndex = 3, bool withCRC = false);

} // namespace AudioFixtures

} // namespace jg
