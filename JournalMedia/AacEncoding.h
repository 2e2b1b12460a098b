#pragma once

#include "JournalCore/Media/MediaCodecs.h"
#include "JournalMedia/LibavHandles.h"

#include <QString>
#include <QtGlobal>

namespace jg {

// libavcodec's native "aac" encoder, set up the one way this application
// encodes: AAC-LC from planar float samples, taken in frames of frame_size
// (1024) samples, with time stamps counted in samples (time base 1/rate).
namespace AacEncoding {

using Encoder = LibavHandles::Codec;

using Configuration = MediaCodecs::Configuration;

// The encoder could not be opened: what() names the step ("no aac encoder",
// "allocation", "open") and status() gives libav's error code.
using OpenFailed = MediaCodecs::Failed;

// Opens the encoder for `channels` channels at `sampleRate` Hz and `bitRate`
// bits per second. Throws OpenFailed.
Encoder openEncoder(int sampleRate, int channels, qint64 bitRate, Configuration configuration);

// libav's own words for an error code ("Invalid argument").
QString errorText(int status);

} // namespace AacEncoding

} // namespace jg
