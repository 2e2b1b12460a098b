#pragma once

#include "JournalCore/Media/MediaCodecs.h"

#include <optional>
#include <QString>

namespace jg {

// The FFmpeg side of audio export (see MediaCodecs for each function). Only
// audio containers and codecs are read, and only through the file protocol.
namespace AudioCodecs {

void setLog(void (*log)(const QString& line));
void beginWork();
std::optional<MediaCodecs::Written> remux(const QString& source, const QString& target, bool adts);
std::optional<MediaCodecs::Written> reencode(const QString& source, const QString& target, bool adts);
bool readsBack(const QString& path, const MediaCodecs::Written& expected);
std::optional<double> containerDuration(const QString& path, bool needsDecoder);

} // namespace AudioCodecs

} // namespace jg
