/*
 * Makes small pictures whose orientation is recorded beside unturned pixels, and the colour checks
 * that go with them. A test usually paints the two-coloured picture, encodes it with an
 * orientation, decodes it with the code under test and samples the result. After a quarter turn
 * the red and blue halves lie one above the other, so the upper and lower samples tell the
 * direction. Encoding helpers built on Qt's writer return an empty array when writing fails.
 */
#include "support/ImageFixtures.h"

#include <cstdlib>
#include <cstring>
#include <libheif/heif.h>
#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>

namespace jg::ImageFixtures {

QImage leftRedRightBlue(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter painter(&image);
    // The right half takes the odd column: a width of 5 gives 2 red columns and 3 blue ones.
    painter.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    return image;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) {
        return {};
    }
    return buffer.data();
}

// Splices a hand-made segment into a plain JPEG. Its length of 34 is 2 length bytes, 6 of
// identifier, 8 of header, 2 of entry count, 12 for the entry and 4 for the next-IFD offset; a
// change to the array must change it too. The orientation is a two-byte value at the front of a
// four-byte field, so two of the trailing zeros are padding.
QByteArray jpegWithOrientation(const QImage& image, int orientation)
{
    const QByteArray jpeg = encoded(image, "jpeg");
    // APP1 "Exif": a big-endian TIFF header and one IFD holding only the
    // orientation tag (0x0112, SHORT, count 1).
    const unsigned char exif[] = {
        0xFF, 0xE1, 0x00, 34,                           // marker and length (length bytes included)
        'E',  'x',  'i',  'f',  0x00, 0x00,             // Exif identifier
        'M',  'M',  0x00, 0x2A, 0x00, 0x00, 0x00, 0x08, // TIFF header, IFD at offset 8
        0x00, 0x01,                                     // one entry
        0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, static_cast<unsigned char>(orientation),
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // no next IFD
    };
    // Right after the start-of-image marker.
    return jpeg.left(2) + QByteArray(reinterpret_cast<const char*>(exif), sizeof exif) + jpeg.mid(2);
}

QByteArray tiffWithTransformation(const QImage& image, int transformation)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    // The number is a set of Qt transformation flags, not an Exif orientation: a clockwise quarter
    // turn is 4 here but 6 in Exif.
    writer.setTransformation(QImageIOHandler::Transformations(transformation));
    if (!writer.write(image)) {
        return {};
    }
    return buffer.data();
}

QByteArray tinyGif()
{
    static const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x02, 0x00, 0x03, 0x00, 0x80,
                                        0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04,
                                        0x00, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x02,
                                        0x00, 0x03, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
    // The size is passed because the data contains zero bytes, where a string length would stop.
    return QByteArray(reinterpret_cast<const char*>(gif), sizeof gif);
}

bool writeHeic(const QImage& source, int orientation, const QString& path)
{
    // Initialising first lets libheif load its plugins, which may supply the encoder asked for
    // next.
    heif_init(nullptr);
    if (!heif_have_encoder_for_format(heif_compression_HEVC)) {
        return false;
    }
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    heif_encoding_options* options = heif_encoding_options_alloc();
    bool written = false;
    // The chain stops at the first failure, leaving `written` false and the pointers not yet
    // reached null for the clean-up below.
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok &&
        heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image)
                .code == heif_error_Ok &&
        heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8).code ==
            heif_error_Ok) {
        heif_encoder_set_lossy_quality(encoder, 90);
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < rgb.height(); ++y) {
            // Rows are copied one by one because the two sides may pad differently: 5 pixels take
            // 15 bytes, but a QImage line takes 16.
            std::memcpy(plane + y * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
        }
        // libheif numbers its orientations as Exif does, so the value passes through with a cast.
        options->image_orientation = static_cast<heif_orientation>(orientation);
        written =
            heif_context_encode_image(context, image, encoder, options, nullptr).code == heif_error_Ok &&
            heif_context_write_to_file(context, QFile::encodeName(path).constData()).code == heif_error_Ok;
    }
    heif_encoding_options_free(options);
    // Shared by success and failure, so whatever may not have been created is tested before its
    // release.
    if (image) {
        heif_image_release(image);
    }
    if (encoder) {
        heif_encoder_release(encoder);
    }
    heif_context_free(context);
    return written;
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
    }
    return path;
}

QColor upperColour(const QImage& image)
{
    // In an image 100 pixels high this samples row 25, and lowerColour() row 75, both well away
    // from the blurred edge between the halves.
    return image.pixelColor(image.width() / 2, image.height() / 4);
}

QColor lowerColour(const QImage& image)
{
    return image.pixelColor(image.width() / 2, image.height() * 3 / 4);
}

bool isClose(const QColor& actual, const QColor& expected)
{
    // Each channel may be off by at most 39: against 255, a value of 216 passes and 215 does not.
    return std::abs(actual.red() - expected.red()) < 40 && std::abs(actual.green() - expected.green()) < 40 &&
           std::abs(actual.blue() - expected.blue()) < 40;
}

} // namespace jg::ImageFixtures
