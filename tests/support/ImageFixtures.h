#pragma once

#include <optional>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

namespace jg::ImageFixtures {

// A picture whose left half is red and right half blue, so a test can tell
// which way it was turned.
QImage leftRedRightBlue(int width, int height);

// The image encoded by Qt's writer for `format` ("png", "jpeg", "bmp", …).
QByteArray encoded(const QImage& image, const char* format);

// A JPEG of the image carrying an Exif orientation tag (1 to 8); the pixels
// are stored unturned, as a camera does.
QByteArray jpegWithOrientation(const QImage& image, int orientation);

// A TIFF whose orientation tag asks for the given Qt transformation.
QByteArray tiffWithTransformation(const QImage& image, int transformation);

// A 2 × 3 pixel GIF (Qt cannot write GIF).
QByteArray tinyGif();

// Writes a HEIC of the image with the given orientation (1 to 8) to `path`.
// False when this machine's libheif has no HEVC encoder.
bool writeHeic(const QImage& image, int orientation, const QString& path);

// Writes bytes to a new file and returns its path.
QString writeFile(const QString& path, const QByteArray& bytes);

// The colour at the centre of the upper and lower quarter of an image.
QColor upperColour(const QImage& image);
QColor lowerColour(const QImage& image);

// Whether a decoded colour is close to a pure one (JPEG is lossy).
bool isClose(const QColor& actual, const QColor& expected);

} // namespace jg::ImageFixtures
