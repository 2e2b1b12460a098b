#pragma once

#include <functional>
#include <optional>
#include <QString>
#include <QStringList>

namespace jg {

class JournalError;

// Turning a file the user picked into the photo file an entry stores. Common
// web formats are kept byte for byte; every other image (HEIC, TIFF, BMP, …) is
// decoded upright and written as JPEG. Stateless; callable from any thread.
namespace AttachmentImage {

// Pixel size of an image as displayed: quarter-turn orientations are applied.
struct PixelSize {
    qint64 width = 0;
    qint64 height = 0;

    bool operator==(const PixelSize&) const = default;
};

// What prepare() made of a source file.
struct Prepared {
    QString url;           // the file to store: the source itself or the converted copy
    QString fileExtension; // lower case, without the dot
    QString contentType;
    std::optional<qint64> width;
    std::optional<qint64> height;
    bool converted = false;

    bool operator==(const Prepared&) const = default;
};

// Image types stored without conversion, keyed by the format the image reader
// identifies from the file's content (never from its name).
struct KeptType {
    const char* format;
    const char* fileExtension;
    const char* contentType;
};
inline constexpr KeptType keptTypes[] = {
    {"jpeg", "jpg", "image/jpeg"},
    {"png", "png", "image/png"},
    {"gif", "gif", "image/gif"},
    {"webp", "webp", "image/webp"},
};

// Lossy compression quality of every conversion to JPEG.
inline constexpr double jpegQuality = 0.85;

// Largest image (width × height) that is decoded. A file claiming more is
// refused before any pixel memory is allocated, so a hostile header cannot
// exhaust memory.
inline constexpr qint64 maximumPixelCount = 100'000'000;

// Prepares `sourcePath` for storing. For a kind other than "image" the source
// is kept as it is, with its lower-cased extension ("bin" when it has none or
// an unusable one). For "image" the content must be an image ("Not an image: "
// + name); kept types are measured from their header only, others are
// converted into `workingFolder`/"converted.jpg" ("Could not read the image "
// + name, "Could not convert " + name + " to JPEG"). Throws JournalError::storage.
Prepared prepare(const QString& sourcePath, const QString& kind, const QString& workingFolder);

// The displayed pixel size of the image in `path`, read from its header; absent
// when the file is not a readable image or does not say its size.
std::optional<PixelSize> pixelSize(const QString& path);

// Whether the error is prepare()'s refusal of a file that is no readable
// image (as opposed to a failure of the library or the disk).
bool isRefusal(const JournalError& error);

} // namespace AttachmentImage

// Names of attachment files: what a valid name is, and the next free one.
namespace AttachmentName {

// At most 128 characters of A-Z, a-z, 0-9, ".", "_" and "-"; not empty, not
// starting with "." and without "..".
bool isValid(const QString& name);

// Numbers in existing names beyond this are not continued from: a name like
// image-9223372036854775807.jpg would otherwise leave no next number.
inline constexpr qint64 largestContinuedNumber = 1'000'000'000;

// kind + "-" + a number + "." + fileExtension, numbered after the highest
// number among the existing names of that prefix (gaps are never filled),
// skipping candidates that equal an existing name without regard to case or
// that `taken` reports (a file already on disk). With a `librarySuffix` the
// name is kind + "-" + number + "-" + suffix + "." + fileExtension: two
// libraries adding photos to one entry never make the same name, so neither
// ever names the other's photo. Numbers of both forms are continued from.
QString next(const QString& kind, const QString& fileExtension, const QStringList& existing,
             const std::function<bool(const QString&)>& taken, const QString& librarySuffix = QString());

} // namespace AttachmentName

// Media types of attachment files by extension.
namespace AttachmentContentType {

// Case-insensitive; "application/octet-stream" for anything unknown.
QString forExtension(const QString& fileExtension);
// The type of the name's extension (the text after its last ".").
QString forFileName(const QString& fileName);

} // namespace AttachmentContentType

} // namespace jg
