/*
 * Recognises HEIF files by their first bytes, reads their size and decodes their primary image
 * into a QImage through libheif. Sizing and decoding both go through openHeif, which returns the
 * context and primary image handle as one owning value, so early returns release them. Decoding
 * keeps two failures apart: nothing when the file cannot be opened as HEIF, a null image when it
 * opens but is too large or will not decode.
 */
#include "JournalMedia/HeifCodec.h"

#include <libheif/heif.h>
#include <memory>
#include <mutex>
#include <QFile>

namespace jg {

namespace {

// libheif refuses images wider or taller than this before decoding anything.
constexpr int heifMaximumSide = 32768;

// The once_flag makes concurrent first callers wait until heif_init has finished, so this may be
// called from any thread before using libheif.
void initialiseHeifOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

struct HeifContextDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HeifHandleDeleter {
    void operator()(const heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct HeifImageDeleter {
    void operator()(const heif_image* image) const { heif_image_release(image); }
};
using HeifContext = std::unique_ptr<heif_context, HeifContextDeleter>;
using HeifHandle = std::unique_ptr<const heif_image_handle, HeifHandleDeleter>;
using HeifImage = std::unique_ptr<const heif_image, HeifImageDeleter>;

// An opened HEIF file and its primary image. The context must outlive nothing
// here: libheif keeps it alive through the handle.
struct HeifSource {
    HeifContext context;
    HeifHandle primary;

    // Width and height after the file's own rotation and mirroring.
    QSize size() const
    {
        // A nonpositive side gives an invalid QSize, which decode() catches with isEmpty().
        const int width = heif_image_handle_get_width(primary.get());
        const int height = heif_image_handle_get_height(primary.get());
        return width > 0 && height > 0 ? QSize(width, height) : QSize();
    }
};

std::optional<HeifSource> openHeif(const QString& path)
{
    initialiseHeifOnce();
    HeifContext context(heif_context_alloc());
    if (!context) {
        return std::nullopt;
    }
    heif_context_set_maximum_image_size_limit(context.get(), heifMaximumSide);
    const QByteArray encodedPath = QFile::encodeName(path);
    if (heif_context_read_from_file(context.get(), encodedPath.constData(), nullptr).code != heif_error_Ok) {
        return std::nullopt;
    }
    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &handle).code != heif_error_Ok || !handle) {
        return std::nullopt;
    }
    return HeifSource{std::move(context), HeifHandle(handle)};
}

// Divides instead of multiplying, so huge sides cannot overflow. With a limit of 12000000 and a
// height of 3000 the quotient is 4000: a width of 4000 passes, 4001 does not. The height is tested
// first, which keeps zero out of the division.
bool exceedsPixels(qint64 width, qint64 height, qint64 maximumPixels)
{
    return width <= 0 || height <= 0 || width > maximumPixels / height;
}

} // namespace

bool HeifCodec::isHeif(QByteArrayView head)
{
    // The brand that tells HEIF from other ftyp files ends at byte 12.
    if (head.size() < 12) {
        return false;
    }
    initialiseHeifOnce();
    const heif_filetype_result result =
        heif_check_filetype(reinterpret_cast<const uint8_t*>(head.data()), int(head.size()));
    // A HEIF file libheif cannot decode still counts as HEIF here; decode() reports that failure
    // later.
    return result == heif_filetype_yes_supported || result == heif_filetype_yes_unsupported;
}

std::optional<QSize> HeifCodec::size(const QString& path)
{
    const auto source = openHeif(path);
    if (!source) {
        return std::nullopt;
    }
    return source->size();
}

// Decodes the primary image upright (libheif applies the file's rotation and
// mirroring unless told not to).
std::optional<QImage> HeifCodec::decode(const QString& path, qint64 maximumPixels)
{
    const auto source = openHeif(path);
    if (!source) {
        return std::nullopt;
    }
    const QSize size = source->size();
    // Checked on the header's size, before libheif allocates any pixels.
    if (size.isEmpty() || exceedsPixels(size.width(), size.height(), maximumPixels)) {
        return QImage();
    }
    heif_image* decoded = nullptr;
    if (heif_decode_image(source->primary.get(), &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                          nullptr)
                .code != heif_error_Ok ||
        !decoded) {
        return QImage();
    }
    const HeifImage image(decoded);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    // The decoded image states its own size, so the limit is applied again before copying. Rows
    // may be padded, hence the stride handed to QImage.
    if (!pixels || exceedsPixels(width, height, maximumPixels)) {
        return QImage();
    }
    // Copied, because the pixels belong to the libheif image released here.
    return QImage(pixels, width, height, stride, QImage::Format_RGBA8888).copy();
}

} // namespace jg
