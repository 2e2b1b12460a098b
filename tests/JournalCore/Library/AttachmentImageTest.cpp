/*
 * Checks how a file is made ready to be an attachment: which image formats keep their bytes, which
 * are re-encoded as JPEG, what size is reported, and how names, media types and digests come
 * about. The image tests share a fixture with a fresh temporary folder per test; sources are
 * written to its root and prepare() gets the `work` subfolder, so whatever turns up in `work` was
 * put there by a conversion. Table-driven tests run their cases in one loop and stream the case's
 * name, because a failing check would otherwise not say which input it was. The naming and
 * media-type tests work on strings alone and need no fixture.
 */
#include "JournalCore/Library/AttachmentImage.h"

#include "JournalCore/Files/FileDigest.h"
#include "JournalCore/Support/JournalError.h"
#include "support/ImageFixtures.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

namespace jg {

namespace {

using ImageFixtures::encoded;
using ImageFixtures::isClose;
using ImageFixtures::jpegWithOrientation;
using ImageFixtures::leftRedRightBlue;
using ImageFixtures::lowerColour;
using ImageFixtures::tiffWithTransformation;
using ImageFixtures::tinyGif;
using ImageFixtures::upperColour;
using ImageFixtures::writeHeic;

// Runs `action` and returns the text of the JournalError it throws.
template <typename Action> QString storageErrorOf(Action&& action)
{
    try {
        action();
    } catch (const JournalError& error) {
        // A non-fatal check, so a wrong kind is reported and the text is still returned for the
        // caller's own comparison.
        EXPECT_EQ(error.kind(), JournalError::Kind::storage);
        return error.text();
    }
    // Reached only when `action` returns normally. An exception of another type isn't caught here
    // and fails the test through the framework.
    ADD_FAILURE() << "no error thrown";
    return {};
}

// A file that cannot be opened gives an empty array, the same as an empty file, so a comparison
// with non-empty expected bytes also notices a missing file.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Applies the orientation tag, so the result is the picture as a viewer shows it. A failed read
// gives a null image of size 0 × 0, which the callers' size checks catch.
QImage readImage(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read();
}

class AttachmentImageTest : public ::testing::Test {
protected:
    // Writes beside `work`, never into it, so that the checks for an empty working folder aren't
    // disturbed by the test's own input.
    QString sourceFile(const QString& name, const QByteArray& bytes)
    {
        return ImageFixtures::writeFile(dir.filePath(name), bytes);
    }
    QString workingFolder() const { return dir.filePath("work"); }

    // A fatal failure here keeps the test body from running without its working folder.
    void SetUp() override { ASSERT_TRUE(QDir(dir.path()).mkdir("work")); }

    // Deletes the folder and everything in it when the fixture object of a test is destroyed.
    QTemporaryDir dir;
};

} // namespace

TEST_F(AttachmentImageTest, KeptFormatsAreStoredByteForByteWithTheirHeaderSize)
{
    const QImage picture = leftRedRightBlue(40, 20);
    // The extension and media type are the expected ones and follow the detected format:
    // "photo.jpeg" gives "jpg", and the PNG bytes in "really-a-png.jpg" give "png".
    const struct {
        const char* name;
        QByteArray bytes;
        const char* extension;
        const char* contentType;
        qint64 width;
        qint64 height;
    } cases[] = {
        {"Beach.PNG", encoded(picture, "png"), "png", "image/png", 40, 20},
        {"photo.jpeg", encoded(picture, "jpeg"), "jpg", "image/jpeg", 40, 20},
        {"anim.gif", tinyGif(), "gif", "image/gif", 2, 3},
        {"sticker.webp", encoded(picture, "webp"), "webp", "image/webp", 40, 20},
        // The content decides, never the name.
        {"really-a-png.jpg", encoded(picture, "png"), "png", "image/png", 40, 20},
        {"no-extension", encoded(picture, "jpeg"), "jpg", "image/jpeg", 40, 20},
    };
    for (const auto& c : cases) {
        // Guards the fixture itself: if nothing could be encoded, the checks below would say
        // nothing about prepare().
        ASSERT_FALSE(c.bytes.isEmpty()) << c.name;
        const QString source = sourceFile(QString::fromLatin1(c.name), c.bytes);

        const auto prepared = AttachmentImage::prepare(source, "image", workingFolder());

        // For a kept format the returned path is the source itself and `converted` is false; the
        // copy into a library is left to the caller.
        EXPECT_EQ(prepared,
                  (AttachmentImage::Prepared{source, c.extension, c.contentType, c.width, c.height, false}))
            << c.name;
        EXPECT_EQ(bytesOf(source), c.bytes) << c.name;
    }
    // Checked once after all the cases, since none of them may leave a file behind.
    EXPECT_TRUE(QDir(workingFolder()).isEmpty());
}

TEST_F(AttachmentImageTest, QuarterTurnOrientationsSwapTheDisplayedSizeOfAKeptJpeg)
{
    // Orientations 1 to 4 only mirror the picture or turn it by half, so 40 × 20 stays. 5 to 8
    // include a quarter turn, which swaps the sides to 20 × 40. The pixels in the file are 40 × 20
    // in all eight cases; only the tag differs.
    const QImage picture = leftRedRightBlue(40, 20);
    const struct {
        int orientation;
        qint64 width;
        qint64 height;
    } cases[] = {{1, 40, 20}, {2, 40, 20}, {3, 40, 20}, {4, 40, 20},
                 {5, 20, 40}, {6, 20, 40}, {7, 20, 40}, {8, 20, 40}};
    for (const auto& c : cases) {
        const QByteArray bytes = jpegWithOrientation(picture, c.orientation);
        const QString source = sourceFile(QStringLiteral("turned-%1.jpg").arg(c.orientation), bytes);

        // pixelSize() and prepare() must agree on the displayed size, so both are held against the
        // same expected values.
        EXPECT_EQ(AttachmentImage::pixelSize(source), (AttachmentImage::PixelSize{c.width, c.height}))
            << c.orientation;
        const auto prepared = AttachmentImage::prepare(source, "image", workingFolder());
        EXPECT_FALSE(prepared.converted) << c.orientation;
        EXPECT_EQ(prepared.url, source);
        EXPECT_EQ(prepared.width, c.width) << c.orientation;
        EXPECT_EQ(prepared.height, c.height) << c.orientation;
        EXPECT_EQ(bytesOf(source), bytes) << "the orientation tag stays in the stored bytes";
    }
}

TEST_F(AttachmentImageTest, OtherImageFormatsBecomeAnUprightJpegInTheWorkingFolder)
{
    const QImage picture = leftRedRightBlue(40, 20);
    // The colours are those expected in the upper and lower half after turning. With a 270 degree
    // turn the red left half ends at the bottom, so `upper` is blue there.
    const struct {
        const char* name;
        QByteArray bytes;
        qint64 width;
        qint64 height;
        QColor upper;
        QColor lower;
    } cases[] = {
        {"scan.bmp", encoded(picture, "bmp"), 40, 20, Qt::red, Qt::blue},
        {"scan.tiff", encoded(picture, "tiff"), 40, 20, Qt::red, Qt::blue},
        // Turned a quarter clockwise for display: the red left half ends on top.
        {"turned.tif", tiffWithTransformation(picture, QImageIOHandler::TransformationRotate90), 20, 40,
         Qt::red, Qt::blue},
        {"turned-back.tif", tiffWithTransformation(picture, QImageIOHandler::TransformationRotate270), 20, 40,
         Qt::blue, Qt::red},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.bytes.isEmpty()) << c.name;
        const QString source = sourceFile(QString::fromLatin1(c.name), c.bytes);

        EXPECT_EQ(AttachmentImage::pixelSize(source), (AttachmentImage::PixelSize{c.width, c.height}))
            << c.name;
        const auto prepared = AttachmentImage::prepare(source, "image", workingFolder());

        // The converted file has a fixed name, so each case replaces the result of the one before.
        // Two conversions that must both be kept, or that run at once, need separate working
        // folders.
        const QString converted = QDir(workingFolder()).filePath("converted.jpg");
        EXPECT_EQ(prepared,
                  (AttachmentImage::Prepared{converted, "jpg", "image/jpeg", c.width, c.height, true}))
            << c.name;
        EXPECT_EQ(QImageReader::imageFormat(converted), "jpeg") << c.name;
        const QImage stored = readImage(converted);
        EXPECT_EQ(stored.size(), QSize(int(c.width), int(c.height))) << c.name;
        // Only the turned pictures have one colour per half from top to bottom. In the 40 × 20
        // ones red and blue lie side by side, so an upper or lower colour would mean nothing.
        if (c.height > c.width) {
            // JPEG is lossy, so colours are compared for closeness and not for equality.
            EXPECT_TRUE(isClose(upperColour(stored), c.upper)) << c.name;
            EXPECT_TRUE(isClose(lowerColour(stored), c.lower)) << c.name;
        }
        EXPECT_EQ(bytesOf(source), c.bytes) << "the source is never changed";
    }
}

TEST_F(AttachmentImageTest, HeicBecomesAnUprightJpegWithItsDisplayedSize)
{
    const QImage picture = leftRedRightBlue(64, 32);
    const QString source = dir.filePath("IMG_0001.HEIC");
    // Orientation 6 is a quarter turn clockwise, so the 64 × 32 picture must show as 32 × 64 with
    // red on top. Without an encoder the test is skipped and not failed, as the fixture can't be
    // made.
    if (!writeHeic(picture, 6, source)) {
        GTEST_SKIP() << "this machine's libheif has no HEVC encoder to make a HEIC fixture";
    }

    EXPECT_EQ(AttachmentImage::pixelSize(source), (AttachmentImage::PixelSize{32, 64}));
    const auto prepared = AttachmentImage::prepare(source, "image", workingFolder());

    const QString converted = QDir(workingFolder()).filePath("converted.jpg");
    EXPECT_EQ(prepared, (AttachmentImage::Prepared{converted, "jpg", "image/jpeg", 32, 64, true}));
    const QImage stored = readImage(converted);
    // Fatal, so that the colours are sampled only from an image that was really read and has the
    // right shape.
    ASSERT_EQ(stored.size(), QSize(32, 64));
    EXPECT_TRUE(isClose(upperColour(stored), Qt::red)) << upperColour(stored).name().toStdString();
    EXPECT_TRUE(isClose(lowerColour(stored), Qt::blue)) << lowerColour(stored).name().toStdString();
}

TEST_F(AttachmentImageTest, FilesThatAreNoImageAreRefusedAndHaveNoPixelSize)
{
    // Four of the five names have an image suffix, yet the content alone decides.
    // "half-a-header.png" holds 6 of the 8 bytes of a PNG signature, and an SVG is refused just
    // like plain text.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"notes.txt", "Dear diary, today I bought milk.\n"},
        {"empty.png", ""},
        {"drawing.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>"},
        {"zeros.jpg", QByteArray(512, '\0')},
        {"half-a-header.png", encoded(leftRedRightBlue(4, 4), "png").left(6)},
    };
    for (const auto& c : cases) {
        const QString source = sourceFile(QString::fromLatin1(c.name), c.bytes);

        // The error names the file without its folder. pixelSize() reports the same inputs by
        // returning no value and doesn't throw.
        EXPECT_EQ(storageErrorOf([&] { AttachmentImage::prepare(source, "image", workingFolder()); }),
                  QStringLiteral("Not an image: ") + QString::fromLatin1(c.name));
        EXPECT_EQ(AttachmentImage::pixelSize(source), std::nullopt) << c.name;
    }
    EXPECT_TRUE(QDir(workingFolder()).isEmpty());
}

TEST_F(AttachmentImageTest, AHugeImageHeaderIsRefusedBeforeAnyPixelIsDecoded)
{
    // A 54-byte BMP that claims 20,000 × 20,000 pixels and carries none.
    QByteArray bmp("BM");
    // BMP numbers are stored with the lowest byte first: 20000 is 0x4E20 and is appended as 20 4E
    // 00 00.
    const auto le32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i) {
            bmp.append(char((v >> (8 * i)) & 0xFF));
        }
    };
    const auto le16 = [&](quint16 v) {
        bmp.append(char(v & 0xFF));
        bmp.append(char(v >> 8));
    };
    le32(54), le32(0), le32(54);                           // file header: size, reserved, pixel offset
    le32(40), le32(20000), le32(20000), le16(1), le16(24); // info header: size, width, height, planes, depth
    // The six remaining fields of the info header, 24 bytes of zeros. Together with the 14 bytes
    // of file header and the 16 bytes written above they make up the 54 bytes that the header
    // claims as file size and pixel offset.
    for (int i = 0; i < 6; ++i) {
        le32(0);
    }
    const QString source = sourceFile("huge.bmp", bmp);

    // The message differs from "Not an image", since the header is recognised as a BMP and only
    // the reading is refused. Decoded at 4 bytes a pixel, the claimed size would take 1.6 GB.
    EXPECT_EQ(storageErrorOf([&] { AttachmentImage::prepare(source, "image", workingFolder()); }),
              "Could not read the image huge.bmp");
    EXPECT_TRUE(QDir(workingFolder()).isEmpty());
}

TEST_F(AttachmentImageTest, AConversionThatCannotWriteItsJpegSaysSo)
{
    // The source is a readable image, so the missing target folder is the only thing that can
    // fail. prepare() doesn't create that folder, and the error names the source, not the target.
    const QString source = sourceFile("scan.bmp", encoded(leftRedRightBlue(8, 8), "bmp"));

    EXPECT_EQ(
        storageErrorOf([&] { AttachmentImage::prepare(source, "image", dir.filePath("no-such-folder")); }),
        "Could not convert scan.bmp to JPEG");
}

TEST_F(AttachmentImageTest, OtherKindsKeepTheFileWithItsLowerCasedExtension)
{
    // Here the name decides and the content is never looked at: "holiday.JPG" holds plain text but
    // is typed image/jpeg. The extension falls back to "bin" when there is no dot, when the only
    // dot leads the name, when nothing follows the dot, or when a character such as `$` occurs in
    // it.
    const struct {
        const char* name;
        const char* extension;
        const char* contentType;
    } cases[] = {
        {"notes.TXT", "txt", "application/octet-stream"},     {"README", "bin", "application/octet-stream"},
        {"archive.tar.gz", "gz", "application/octet-stream"}, {"holiday.JPG", "jpg", "image/jpeg"},
        {".profile", "bin", "application/octet-stream"},      {"odd.ex$t", "bin", "application/octet-stream"},
        {"trailing.", "bin", "application/octet-stream"},
    };
    for (const auto& c : cases) {
        const QString source = sourceFile(QString::fromLatin1(c.name), "not a picture");

        EXPECT_EQ(AttachmentImage::prepare(source, "document", workingFolder()),
                  (AttachmentImage::Prepared{source, c.extension, c.contentType, std::nullopt, std::nullopt,
                                             false}))
            << c.name;
    }
}

TEST(AttachmentNameTest, NextNameContinuesAfterTheHighestNumberInUse)
{
    // The next number is one above the highest recorded number, then moves on while the name is
    // taken on disk. Recorded 1 and 3 give 4, so the gap at 2 isn't filled. The extension plays no
    // part in the count, and "image-5.tar.gz" doesn't count because "image-5.tar" is left once its
    // last extension is removed. Recorded numbers above 1000000000 are ignored, which keeps the
    // addition from overflowing.
    const struct {
        const char* label;
        QStringList existing;
        QStringList onDisk;
        const char* extension;
        const char* expected;
    } cases[] = {
        {"first photo", {}, {}, "jpg", "image-1.jpg"},
        {"after the highest, gaps stay", {"image-1.jpg", "image-3.png"}, {}, "png", "image-4.png"},
        {"only recorded names count", {}, {"image-2.jpg"}, "jpg", "image-1.jpg"},
        {"a file on disk is skipped", {}, {"image-1.jpg"}, "jpg", "image-2.jpg"},
        {"recorded without regard to case", {"Image-1.JPG"}, {}, "jpg", "image-2.jpg"},
        {"leading zeros read as the number", {"image-07.jpg"}, {}, "jpg", "image-8.jpg"},
        {"other kinds and words are ignored",
         {"video-9.mp4", "image-abc.jpg", "image-.jpg", "image--4.jpg"},
         {},
         "jpg",
         "image-1.jpg"},
        {"a name without extension counts", {"image-5"}, {}, "jpg", "image-6.jpg"},
        {"only the last extension goes", {"image-5.tar.gz"}, {}, "jpg", "image-1.jpg"},
        {"the largest continued number", {"image-1000000000.jpg"}, {}, "jpg", "image-1000000001.jpg"},
        {"numbers beyond it are ignored", {"image-1000000001.jpg", "image-2.jpg"}, {}, "jpg", "image-3.jpg"},
        {"the largest 64-bit number cannot overflow",
         {"image-9223372036854775807.jpg"},
         {},
         "jpg",
         "image-1.jpg"},
        {"and neither can longer ones", {"image-99999999999999999999999.jpg"}, {}, "jpg", "image-1.jpg"},
    };
    for (const auto& c : cases) {
        // Stands for the look at the disk. Only a candidate name is asked about, so an unrecorded
        // "image-2.jpg" doesn't keep "image-1.jpg" from being chosen.
        const auto taken = [&](const QString& name) {
            return c.onDisk.contains(name);
        };
        EXPECT_EQ(AttachmentName::next("image", c.extension, c.existing, taken), c.expected) << c.label;
    }
    // Another prefix is counted the same way. The empty last argument means that no name is
    // checked for being taken.
    EXPECT_EQ(AttachmentName::next("scan", "pdf", {"scan-2.pdf"}, {}), "scan-3.pdf");
    // With a library's mark, numbering continues over plain and marked names.
    EXPECT_EQ(AttachmentName::next("image", "png", {"image-2.jpg", "image-4-0a1b2c3d.png", "image-9-.png"},
                                   {}, "5f0c1a2e"),
              "image-5-5f0c1a2e.png");
    // The other way round: a marked name still counts when no mark is asked for.
    EXPECT_EQ(AttachmentName::next("image", "jpg", {"image-3-5f0c1a2e.jpg"}, {}), "image-4.jpg");
}

TEST(AttachmentNameTest, ValidNamesAreShortPlainAsciiWithoutLeadingDotOrDoubleDots)
{
    // The longest length allowed; one more character makes the name invalid.
    const QString longest(128, u'a');
    // Both kinds of slash are refused, so a valid name can't point into another folder. The case
    // ending in a line break matters because a pattern ending in `$` can match just before a final
    // newline.
    const struct {
        QString name;
        bool valid;
    } cases[] = {
        {"image-1.jpg", true},
        {"IMG_0001.HEIC", true},
        {longest, true},
        {longest + u'a', false},
        {"", false},
        {".hidden.jpg", false},
        {"a..b.jpg", false},
        {"photo 1.jpg", false},
        {QStringLiteral("\u00e9.jpg"), false},
        {"dir/image.jpg", false},
        {"dir\\image.jpg", false},
        {"image.jpg\n", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AttachmentName::isValid(c.name), c.valid) << c.name.toStdString();
    }
}

TEST(AttachmentContentTypeTest, MediaTypesFollowTheLowerCasedExtension)
{
    // Letter case is ignored, and "heif" shares the type of "heic". "tiff" gets the general type,
    // as a TIFF added as an image becomes a JPEG before it is stored.
    const struct {
        const char* extension;
        const char* type;
    } cases[] = {
        {"jpg", "image/jpeg"},
        {"JPEG", "image/jpeg"},
        {"png", "image/png"},
        {"Gif", "image/gif"},
        {"webp", "image/webp"},
        {"heic", "image/heic"},
        {"HEIF", "image/heic"},
        {"tiff", "application/octet-stream"},
        {"", "application/octet-stream"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AttachmentContentType::forExtension(c.extension), c.type) << c.extension;
    }
    // The last extension counts, so "photo.heic.png" is a PNG. A bare "jpg" has no dot and
    // therefore no extension.
    EXPECT_EQ(AttachmentContentType::forFileName("image-1.JPG"), "image/jpeg");
    EXPECT_EQ(AttachmentContentType::forFileName("photo.heic.png"), "image/png");
    EXPECT_EQ(AttachmentContentType::forFileName("jpg"), "application/octet-stream");
}

TEST(FileDigestTest, DigestIsLowerCaseHexOfTheWholeFileAcrossChunks)
{
    QTemporaryDir dir;
    // The well-known SHA-256 of empty input: an empty file is valid and has a digest.
    EXPECT_EQ(FileDigest::sha256(ImageFixtures::writeFile(dir.filePath("empty"), {})),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    // Two and a half chunks, so chunk boundaries are crossed.
    QByteArray bytes(1024 * 1024 * 5 / 2, '\0');
    // The pattern repeats every 251 bytes, which doesn't divide a chunk of 1 MiB evenly. The
    // chunks thus start at different points of it, and swapping or repeating one would change the
    // digest.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        bytes[i] = char(i * 7 % 251);
    }
    const QString path = ImageFixtures::writeFile(dir.filePath("large"), bytes);
    // The reference is computed in one go from memory, independent of how the file is read.
    EXPECT_EQ(FileDigest::sha256(path),
              QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));

    // A file that cannot be opened must throw, as the digest of empty input would look like a
    // valid answer.
    EXPECT_THROW(FileDigest::sha256(dir.filePath("missing")), JournalError);
}

} // namespace jg
