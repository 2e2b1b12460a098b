#pragma once

#include <optional>
#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>

namespace jg {

// HEIF (HEIC, AVIF) through libheif (see MediaCodecs for each function).
namespace HeifCodec {

bool isHeif(QByteArrayView head);
std::optional<QSize> size(const QString& path);
std::optional<QImage> decode(const QString& path, qint64 maximumPixels);

} // namespace HeifCodec

} // namespace jg
