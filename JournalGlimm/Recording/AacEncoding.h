#pragma once

#include "JournalGlimm/Recording/LibavHandles.h"

#include <QString>
#include <QtGlobal>
#include <stdexcept>

namespace jg {

// libavcodec's native "aac" encoder, set up the one way this application
// encodes: AAC-LC from planar float samples, taken in frames of frame_size
// (1024) samples, with time stamps counted in samples (time base 1/rate).
namespace AacEncoding {

using Encoder = LibavHandles::Codec;

// Where a player finds the stream's decoder configuration: in the header of
// every frame (ADTS, which the caller writes) or once, in a container's track.
enum class Configuration { inEveryFrame, inContainer };

// The encoder could not be opened: what() names the step ("no aac encoder",
// "allocation", "open") and status() gives libav's error code.
class OpenFailed : public std::runtime_error {
public:
    OpenFailed(const char* step, int status) : std::runtime_error(step), m_status(status) {}
    int status() const { return m_status; }

private:
    int m_status;
};

// Opens the encoder for `channels` channels at `sampleRate` Hz and `bitRate`
// bits per second. Throws OpenFailed.
Encoder openEncoder(int sampleRate, int channels, qint64 bitRate, Configuration configuration);

// libav's own words for an error code ("Invalid argument").
QString errorText(int status);

} // namespace AacEncoding

} // namespace jg
