// The thumbnail cache: its bounds, upright decoding, keys by content,
// forgetting and counting by prefix, and one decode for overlapping misses.
#include "JournalGlimm/Photos/ThumbnailCache.h"

#include "support/ImageFixtures.h"

#include <atomic>
#include <gtest/gtest.h>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

namespace jg {

namespace {

// A decoder that makes a plain picture of the asked size and counts its calls.
struct CountingDecoder {
    // Shared, so the copy held by the decoder counts into the same number the test reads; atomic,
    // because decoding runs on another thread.
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    int side = 4;

    // Ignores the path and the asked size, so tests can pass a path such as "/none" that is never
    // opened, and the picture's size is set by the test through side.
    ThumbnailCache::Decoder decoder() const
    {
        return [calls = calls, side = side](const QString&, int) {
            ++*calls;
            QImage image(side, side, QImage::Format_ARGB32);
            image.fill(Qt::gray);
            return image;
        };
    }
};

// Requests `key` and runs the event loop until its picture arrives.
QPixmap requestAndWait(ThumbnailCache& cache, const QString& path, const QString& key, int maxPixels = 400)
{
    // Empty until the callback runs, which tells "no answer yet" from an answer with a null
    // picture.
    std::optional<QPixmap> result;
    QObject receiver;
    cache.request(path, key, maxPixels, &receiver, [&](const QPixmap& picture) { result = picture; });
    // ASSERT can't be used in a function that returns a value; after a timeout the caller gets a
    // null picture.
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 30'000)) << qPrintable(key);
    return result.value_or(QPixmap());
}

// The keys differ in the file name alone; entry, size and content tag are the same for all
// numbers.
QString keyOf(int number)
{
    return ThumbnailCache::key(QStringLiteral("2025-03-14_080000_abcde"),
                               QStringLiteral("image-%1.jpg").arg(number), 400, QStringLiteral("c"));
}

} // namespace

TEST(ThumbnailCacheTest, StoringThe161stPictureEvictsTheOldestAndAHitDoesNotProtectIt)
{
    CountingDecoder counting;
    ThumbnailCache cache(nullptr, counting.decoder());
    // Fills the cache to its limit of 160 pictures, oldest first, waiting for each so that the
    // order of storing is certain.
    for (int number = 1; number <= 160; ++number) {
        requestAndWait(cache, QStringLiteral("/none"), keyOf(number));
    }
    ASSERT_EQ(cache.size(), 160);
    // A hit decodes nothing and does not move the key.
    requestAndWait(cache, QStringLiteral("/none"), keyOf(1));
    EXPECT_EQ(*counting.calls, 160);

    // Key 1 was asked for just before and still has to go: the order of storing decides, not the
    // last use.
    requestAndWait(cache, QStringLiteral("/none"), keyOf(161));
    EXPECT_EQ(cache.size(), 160);
    EXPECT_FALSE(cache.stored(keyOf(1)).has_value());
    EXPECT_TRUE(cache.stored(keyOf(2)).has_value());
    EXPECT_TRUE(cache.stored(keyOf(161)).has_value());
}

TEST(ThumbnailCacheTest, BytesOfPixelsAreBoundedOldestFirst)
{
    CountingDecoder counting;
    counting.side = 100; // 40,000 bytes each
    // With a limit of 100,000 bytes, two pictures make 80,000 and a third would make 120,000, so
    // the first is dropped. The count of pictures is far below its own limit here.
    ThumbnailCache cache(nullptr, counting.decoder(), nullptr, 100'000);
    for (int number = 1; number <= 3; ++number) {
        requestAndWait(cache, QStringLiteral("/none"), keyOf(number));
    }
    EXPECT_EQ(cache.size(), 2);
    EXPECT_EQ(cache.bytes(), 80'000);
    EXPECT_FALSE(cache.stored(keyOf(1)).has_value());
    EXPECT_TRUE(cache.stored(keyOf(3)).has_value());
}

TEST(ThumbnailCacheTest, TwoOverlappingMissesOfOneKeyDecodeOnceAndBothGetThePicture)
{
    auto calls = std::make_shared<std::atomic<int>>(0);
    // Keeps the first decode from finishing until both requests are made, so the two are certain
    // to overlap.
    auto gate = std::make_shared<QSemaphore>(0);
    ThumbnailCache cache(nullptr, [calls, gate](const QString&, int) {
        ++*calls;
        gate->acquire();
        QImage image(8, 6, QImage::Format_ARGB32);
        image.fill(Qt::red);
        return image;
    });
    QObject receiver;
    QList<QPixmap> delivered;
    const QString key = keyOf(1);
    cache.request(QStringLiteral("/none"), key, 400, &receiver,
                  [&](const QPixmap& p) { delivered.append(p); });
    cache.request(QStringLiteral("/none"), key, 400, &receiver,
                  [&](const QPixmap& p) { delivered.append(p); });
    // One permit more than the single expected decode needs: a second decode would then finish and
    // fail the count below instead of hanging at the gate.
    gate->release(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.size() == 2; }, 30'000));
    EXPECT_EQ(*calls, 1);
    EXPECT_EQ(delivered.at(0).size(), QSize(8, 6));
    EXPECT_EQ(delivered.at(1).size(), QSize(8, 6));
    EXPECT_EQ(cache.size(), 1);
}

TEST(ThumbnailCacheTest, APictureWhoseCameraTurnedItComesBackUprightAndWithinItsSize)
{
    QTemporaryDir folder;
    // Stored 400 × 200, left red and right blue; orientation 6 turns it a
    // quarter clockwise, so it shows 200 × 400 with red on top.
    const QString path = ImageFixtures::writeFile(
        folder.filePath("turned.jpg"),
        ImageFixtures::jpegWithOrientation(ImageFixtures::leftRedRightBlue(400, 200), 6));
    // No decoder is passed, so this reads the real file.
    ThumbnailCache cache;
    const QPixmap picture = requestAndWait(cache, path, keyOf(1), 100);
    ASSERT_FALSE(picture.isNull());
    // Upright, the picture is 200 × 400; its longer side is brought to 100 and the other follows,
    // giving 50 × 100. Without the turn it would be 100 × 50.
    EXPECT_EQ(picture.size(), QSize(50, 100));
    const QImage image = picture.toImage();
    // Compared loosely because JPEG doesn't keep colours exactly.
    EXPECT_TRUE(ImageFixtures::isClose(ImageFixtures::upperColour(image), Qt::red));
    EXPECT_TRUE(ImageFixtures::isClose(ImageFixtures::lowerColour(image), Qt::blue));
}

TEST(ThumbnailCacheTest, AFileThatIsNoPictureGivesNothingStoresNothingAndIsTriedAgain)
{
    QTemporaryDir folder;
    const QString path = ImageFixtures::writeFile(folder.filePath("notes.jpg"), "plain words");
    ThumbnailCache cache;
    // The callback still runs for a failed decode, with a null picture, so a caller isn't left
    // waiting.
    EXPECT_TRUE(requestAndWait(cache, path, keyOf(1)).isNull());
    EXPECT_EQ(cache.size(), 0);
    // Same path and same key, now with real picture data. The name still ends in .jpg while the
    // data is PNG, so the content has to decide how it is read.
    ImageFixtures::writeFile(path, ImageFixtures::encoded(ImageFixtures::leftRedRightBlue(20, 10), "png"));
    EXPECT_FALSE(requestAndWait(cache, path, keyOf(1)).isNull());
}

TEST(ThumbnailCacheTest, ForgetAndCountMatchWholeEntryAndFileNames)
{
    CountingDecoder counting;
    ThumbnailCache cache(nullptr, counting.decoder());
    const QString entry = QStringLiteral("2025-03-14_080000_abcde");
    const QString longer = entry + QStringLiteral("x");
    // The first two are one file at two sizes. The third has a file name that begins with the
    // first's, and the fourth an entry ID that begins with the first's, so plain prefix matching
    // without the separators would catch too much.
    const QStringList keys = {
        ThumbnailCache::key(entry, "a.jpg", 400, "d1"),
        ThumbnailCache::key(entry, "a.jpg", 2400, "d1"),
        ThumbnailCache::key(entry, "a.jpg.png", 400, "d2"),
        ThumbnailCache::key(longer, "a.jpg", 400, "d1"),
        ThumbnailCache::key("2025-01-01_080000_zzzzz", "a.jpg", 400, "d1"),
    };
    for (const QString& key : keys) {
        requestAndWait(cache, QStringLiteral("/none"), key);
    }
    EXPECT_EQ(cache.count(entry), 3) << "an entry whose id merely begins with it is not counted";

    // Forgets both sizes of a.jpg and leaves a.jpg.png, which is the one still counted for the
    // entry.
    cache.forget(entry, "a.jpg");
    EXPECT_EQ(cache.count(entry), 1);
    EXPECT_FALSE(cache.stored(keys[0]));
    EXPECT_FALSE(cache.stored(keys[1]));
    for (const QString& key : keys.mid(2)) {
        EXPECT_TRUE(cache.stored(key)) << qPrintable(key);
    }
}

TEST(ThumbnailCacheTest, KeysFollowTheContentSoNewBytesUnderAnOldNameDecodeAgain)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("image-1.png");
    ImageFixtures::writeFile(path, ImageFixtures::encoded(ImageFixtures::leftRedRightBlue(20, 10), "png"));
    AttachmentInfo info;
    info.fileName = QStringLiteral("image-1.png");
    // No digest is recorded in the info yet, so the tag has to come from the file on disk.
    const QString before = ThumbnailCache::contentTag(info, path);
    // Another photo under the same name, as a removal and a new add, or a
    // sync, leave it: another size.
    ImageFixtures::writeFile(path, ImageFixtures::encoded(ImageFixtures::leftRedRightBlue(40, 10), "png"));
    EXPECT_NE(ThumbnailCache::contentTag(info, path), before);
    // With a recorded digest the digest decides.
    info.sha256 = QStringLiteral("abc");
    // The file is the same as in the check before, so the recorded digest alone changes the tag.
    EXPECT_EQ(ThumbnailCache::contentTag(info, path), "abc");
}

TEST(ThumbnailCacheTest, ClearingDropsEverythingAndADecodeStartedBeforeStoresNothing)
{
    // Starts with no permits: a decode waits until the test releases one for it.
    auto gate = std::make_shared<QSemaphore>(0);
    ThumbnailCache cache(nullptr, [gate](const QString&, int) {
        gate->acquire();
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::gray);
        return image;
    });
    // Released ahead of the request, so this first decode passes the gate and its picture is
    // stored before the clearing.
    gate->release();
    requestAndWait(cache, QStringLiteral("/none"), keyOf(1));
    QObject receiver;
    bool delivered = false;
    cache.request(QStringLiteral("/none"), keyOf(2), 400, &receiver,
                  [&](const QPixmap&) { delivered = true; });
    // The decode of the second key can't have finished, as its permit is released only after this.
    cache.clear();
    EXPECT_EQ(cache.size(), 0);
    gate->release();
    // The requester still gets an answer after the clearing; only the storing is dropped, so
    // waiting for it proves the late decode has ended before the cache is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered; }, 30'000));
    EXPECT_FALSE(cache.stored(keyOf(2)).has_value());
}

} // namespace jg
