#pragma once

#include "JournalCore/Media/MediaCodecs.h"

#include <functional>
#include <QByteArray>
#include <QString>

namespace jg {

// The FFmpeg side of SineTone: throws std::runtime_error naming the failed step.
namespace ToneCodec {

void encode(const MediaCodecs::Tone& tone, const std::function<void(const QByteArray& packet)>& onPacket);
void writeM4A(const QString& path, const MediaCodecs::Tone& tone);

} // namespace ToneCodec

} // namespace jg
