#include "JournalCore/Library/AttachmentImage.h"

#include "JournalCore/Media/MediaModule.h"
#include "JournalCore/Support/JournalError.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

namespace jg {

namespace {

// The image reader refuses to allocate more than this for one image; enough
// for the largest image we decode at 8 bytes per pixel.
constexpr int readerAllocationLimitMegabytes =
    int(AttachmentImage::maximumPixelCount * 8 / (1024 * 1024)) + 1;
constexpr const char* convertedFileName = "converted.jpg";

QString lastPathComponent(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The text after the last "." of the path's last component; empty for a name
// without one, ending in one, or whose only "." starts it (".profile").
QString pathExtension(const QString& path)
{
    const QString name = lastPathComponent(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0) {
        return {};
    }
    return name.mid(dot + 1);
}

QString baseNameWithoutExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot <= 0 ? name : name.left(dot);
}

// How the refusals of a file begin; isRefusal() knows them by these.
const QString notAnImagePrefix = QStringLiteral("Not an image: ");
const QString couldNotReadPrefix = QStringLiteral("Could not read the image ");
const QString couldNotConvertPrefix = QStringLiteral("Could not convert ");

JournalError notAnImage(const QString& source)
{
    return JournalError::storage(notAnImagePrefix + lastPathComponent(source));
}

JournalError couldNotRead(const QString& source)
{
    return JournalError::storage(couldNotReadPrefix + lastPathComponent(source));
}

JournalError couldNotConvert(const QString& source)
{
    return JournalError::storage(couldNotConvertPrefix + lastPathComponent(source) +
                                 QStringLiteral(" to JPEG"));
}

bool exceedsPixelCap(qint64 width, qint64 height)
{
    return width <= 0 || height <= 0 || width > AttachmentImage::maximumPixelCount / height;
}

const AttachmentImage::KeptType* keptType(const QByteArray& format)
{
    for (const auto& kept : AttachmentImage::keptTypes) {
        if (format == kept.format) {
            return &kept;
        }
    }
    return nullptr;
}

// ---- HEIF (HEIC, AVIF) through the media module's libheif ----

bool isHeifFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray head = file.read(64);
    // HEIF is an ISO base media file, which opens with its "ftyp" box: other
    // images are told apart without loading the decoders.
    if (head.size() < 12 || head.mid(4, 4) != "ftyp") {
        return false;
    }
    return MediaModule::codecs().isHeif(head);
}

// ---- Everything else through the Qt image readers ----

void raiseReaderAllocationLimitOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (QImageReader::allocationLimit() < readerAllocationLimitMegabytes) {
            QImageReader::setAllocationLimit(readerAllocationLimitMegabytes);
        }
    });
}

// Formats the Qt readers know that we do not treat as photos: vector drawings
// have no pixel size of their own.
bool isRefusedFormat(const QByteArray& format)
{
    return format == "svg" || format == "svgz";
}

// A reader on the file that identifies the format from the content and never
// from the name. Null when the content is not an image we read.
std::unique_ptr<QImageReader> openReader(const QString& path)
{
    raiseReaderAllocationLimitOnce();
    auto reader = std::make_unique<QImageReader>(path);
    reader->setDecideFormatFromContent(true);
    // canRead() settles the format; format() is empty before it.
    if (!reader->canRead() || reader->format().isEmpty() || isRefusedFormat(reader->format())) {
        return nullptr;
    }
    return reader;
}

// The header's size, turned for quarter-turn orientations (EXIF 5 to 8), which
// all carry the 90° rotation bit.
std::optional<AttachmentImage::PixelSize> displayedSize(QImageReader& reader)
{
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty()) {
        return std::nullopt;
    }
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) {
        return AttachmentImage::PixelSize{stored.height(), stored.width()};
    }
    return AttachmentImage::PixelSize{stored.width(), stored.height()};
}

QImage decodeUpright(QImageReader& reader, const std::optional<AttachmentImage::PixelSize>& size)
{
    if (size && exceedsPixelCap(size->width, size->height)) {
        return {};
    }
    reader.setAutoTransform(true);
    return reader.read();
}

// JPEG has no transparency: transparent parts are laid on white rather than
// left to turn black.
QImage flattened(const QImage& image)
{
    if (!image.hasAlphaChannel()) {
        return image;
    }
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, image);
    painter.end();
    return opaque;
}

void writeJpeg(const QImage& image, const QString& destination, const QString& source)
{
    QFile file(destination);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw couldNotConvert(source);
    }
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(int(AttachmentImage::jpegQuality * 100 + 0.5));
    const bool written = writer.write(flattened(image));
    const bool flushed = written && file.flush() && file.error() == QFileDevice::NoError;
    file.close();
    if (!flushed) {
        file.remove();
        throw couldNotConvert(source);
    }
}

AttachmentImage::Prepared convertedResult(const QImage& image, const QString& source,
                                          const QString& workingFolder)
{
    const QString destination = QDir(workingFolder).filePath(QString::fromLatin1(convertedFileName));
    writeJpeg(image, destination, source);
    return {destination,   QStringLiteral("jpg"), QStringLiteral("image/jpeg"),
            image.width(), image.height(),        true};
}

AttachmentImage::Prepared prepareOtherKind(const QString& sourcePath)
{
    QString extension = pathExtension(sourcePath).toLower();
    if (extension.isEmpty() || !AttachmentName::isValid(extension)) {
        extension = QStringLiteral("bin");
    }
    return {sourcePath,   extension,    AttachmentContentType::forExtension(extension),
            std::nullopt, std::nullopt, false};
}

AttachmentImage::Prepared prepareHeif(const QString& sourcePath, const QString& workingFolder)
{
    const std::optional<QImage> image =
        MediaModule::codecs().decodeHeif(sourcePath, AttachmentImage::maximumPixelCount);
    if (!image) {
        throw notAnImage(sourcePath);
    }
    if (image->isNull()) {
        throw couldNotRead(sourcePath);
    }
    return convertedResult(*image, sourcePath, workingFolder);
}

AttachmentImage::Prepared prepareQtImage(const QString& sourcePath, const QString& workingFolder)
{
    const auto reader = openReader(sourcePath);
    if (!reader) {
        throw notAnImage(sourcePath);
    }
    const auto size = displayedSize(*reader);
    if (const auto* kept = keptType(reader->format())) {
        // Stored byte for byte, orientation tag included; only the header was read.
        return {sourcePath,
                QString::fromLatin1(kept->fileExtension),
                QString::fromLatin1(kept->contentType),
                size ? std::optional<qint64>(size->width) : std::nullopt,
                size ? std::optional<qint64>(size->height) : std::nullopt,
                false};
    }
    const QImage image = decodeUpright(*reader, size);
    if (image.isNull()) {
        throw couldNotRead(sourcePath);
    }
    return convertedResult(image, sourcePath, workingFolder);
}

} // namespace

namespace AttachmentImage {

Prepared prepare(const QString& sourcePath, const QString& kind, const QString& workingFolder)
{
    if (kind != QLatin1String("image")) {
        return prepareOtherKind(sourcePath);
    }
    if (isHeifFile(sourcePath)) {
        return prepareHeif(sourcePath, workingFolder);
    }
    return prepareQtImage(sourcePath, workingFolder);
}

std::optional<PixelSize> pixelSize(const QString& path)
{
    try {
        if (isHeifFile(path)) {
            const std::optional<QSize> size = MediaModule::codecs().heifSize(path);
            if (!size || size->isEmpty()) {
                return std::nullopt;
            }
            return PixelSize{size->width(), size->height()};
        }
    } catch (const JournalError&) {
        // Without its decoder (the loader logged why) the size is unknown.
        return std::nullopt;
    }
    const auto reader = openReader(path);
    return reader ? displayedSize(*reader) : std::nullopt;
}

bool isRefusal(const JournalError& error)
{
    if (error.kind() != JournalError::Kind::storage) {
        return false;
    }
    const QString& text = error.text();
    return text.startsWith(notAnImagePrefix) || text.startsWith(couldNotReadPrefix) ||
           (text.startsWith(couldNotConvertPrefix) && text.endsWith(QLatin1String(" to JPEG")));
}

} // namespace AttachmentImage

namespace AttachmentName {

bool isValid(const QString& name)
{
    if (name.isEmpty() || name.size() > 128 || name.startsWith(u'.') || name.contains(QLatin1String(".."))) {
        return false;
    }
    return std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
               u == u'.' || u == u'_' || u == u'-';
    });
}

namespace {

// The number after the prefix in a name without its extension: plain ASCII
// digits, at most largestContinuedNumber, followed by nothing or by "-" and a
// library's mark. Anything else is not a number we continue from.
std::optional<qint64> numberAfterPrefix(const QString& name, const QString& prefix)
{
    QString digits = baseNameWithoutExtension(name).mid(prefix.size());
    if (const qsizetype dash = digits.indexOf(u'-'); dash > 0 && dash + 1 < digits.size()) {
        digits.truncate(dash);
    }
    if (digits.isEmpty() || digits.size() > 10) {
        return std::nullopt;
    }
    qint64 value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value > largestContinuedNumber) {
        return std::nullopt;
    }
    return value;
}

} // namespace

QString next(const QString& kind, const QString& fileExtension, const QStringList& existing,
             const std::function<bool(const QString&)>& taken, const QString& librarySuffix)
{
    const QString mark = librarySuffix.isEmpty() ? QString() : u'-' + librarySuffix;
    const QString prefix = kind + u'-';
    qint64 highest = 0;
    for (const QString& name : existing) {
        if (!name.startsWith(prefix)) {
            continue;
        }
        if (const auto number = numberAfterPrefix(name, prefix)) {
            highest = std::max(highest, *number);
        }
    }
    const auto recorded = [&](const QString& candidate) {
        return std::any_of(existing.cbegin(), existing.cend(), [&](const QString& name) {
            return name.compare(candidate, Qt::CaseInsensitive) == 0;
        });
    };
    for (qint64 number = highest + 1;; ++number) {
        const QString candidate = prefix + QString::number(number) + mark + u'.' + fileExtension;
        if (!recorded(candidate) && !(taken && taken(candidate))) {
            return candidate;
        }
    }
}

} // namespace AttachmentName

namespace AttachmentContentType {

QString forExtension(const QString& fileExtension)
{
    static const struct {
        const char* extension;
        const char* contentType;
    } table[] = {
        {"jpg", "image/jpeg"},  {"jpeg", "image/jpeg"}, {"png", "image/png"},   {"gif", "image/gif"},
        {"webp", "image/webp"}, {"heic", "image/heic"}, {"heif", "image/heic"},
    };
    const QString lower = fileExtension.toLower();
    for (const auto& row : table) {
        if (lower == QLatin1String(row.extension)) {
            return QString::fromLatin1(row.contentType);
        }
    }
    return QStringLiteral("application/octet-stream");
}

QString forFileName(const QString& fileName)
{
    return forExtension(pathExtension(fileName));
}

} // namespace AttachmentContentType

} // namespace jg
