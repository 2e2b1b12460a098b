/*
 * Serves thumbnails from memory and decodes missing ones on a thread pool. request() answers at
 * once from the store or adds a waiter, and the first waiter for a key starts the worker. The
 * worker posts its image back to the GUI thread, where decoded() makes the pixmap, stores it and
 * calls the waiters. The pictures, their order and the byte total change together in store(),
 * drop() and clear(), and must keep matching.
 */
#include "JournalGlimm/Photos/ThumbnailCache.h"

#include "JournalCore/Library/AttachmentImage.h"

#include <algorithm>
#include <cmath>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QThreadPool>

namespace jg {

ThumbnailCache::ThumbnailCache(QObject* parent, Decoder decoder, QThreadPool* pool, qint64 byteLimit)
    : QObject(parent), m_decoder(decoder ? std::move(decoder) : Decoder(&ThumbnailCache::decode)),
      m_pool(pool != nullptr ? pool : QThreadPool::globalInstance()), m_byteLimit(byteLimit)
{
}

ThumbnailCache::~ThumbnailCache() = default;

QString ThumbnailCache::key(const QString& entryID, const QString& fileName, int maxPixels,
                            const QString& content)
{
    return entryID + u'/' + fileName + u'@' + QString::number(maxPixels) + u'#' + content;
}

QString ThumbnailCache::contentTag(const AttachmentInfo& info, const QString& path)
{
    if (info.sha256 && !info.sha256->isEmpty()) {
        return *info.sha256;
    }
    const QFileInfo file(path);
    return QString::number(file.size()) + u'-' + QString::number(file.lastModified().toMSecsSinceEpoch());
}

std::optional<QPixmap> ThumbnailCache::stored(const QString& key) const
{
    const auto found = m_pictures.constFind(key);
    if (found == m_pictures.cend()) {
        return std::nullopt;
    }
    return found->pixmap;
}

void ThumbnailCache::request(const QString& path, const QString& key, int maxPixels, QObject* receiver,
                             Delivery done)
{
    if (const auto picture = stored(key)) {
        done(*picture);
        return;
    }
    // Must be read before the next line, where operator[] creates the entry and would make every
    // key look as if it were running.
    const bool running = m_pending.contains(key);
    m_pending[key].append({receiver, std::move(done)});
    if (running) {
        return;
    }
    const QPointer<ThumbnailCache> self(this);
    const quint64 generation = m_generation;
    // The worker gets its own copies of the decoder and the generation, so it does not touch the
    // cache's members while decoding.
    m_pool->start([self, path, key, maxPixels, generation, decoder = m_decoder] {
        const QImage image = decoder(path, maxPixels);
        // The application object outlives the cache; the pointer is read
        // only on the GUI thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, key, generation, image] {
                if (self) {
                    self->decoded(key, generation, image);
                }
            },
            Qt::QueuedConnection);
    });
}

void ThumbnailCache::decoded(const QString& key, quint64 generation, const QImage& image)
{
    // Taking the waiters out first means a callback that requests the same key again starts a new
    // decode instead of joining a finished one, and cannot alter the list being walked.
    const QList<Waiter> waiters = m_pending.take(key);
    QPixmap pixmap;
    if (!image.isNull()) {
        pixmap = QPixmap::fromImage(image);
        // After a clear() the numbers differ, and the picture is handed to its waiters without
        // being stored.
        if (generation == m_generation) {
            store(key, pixmap);
        }
    }
    for (const Waiter& waiter : waiters) {
        if (waiter.receiver) {
            waiter.done(pixmap);
        }
    }
}

void ThumbnailCache::store(const QString& key, const QPixmap& pixmap)
{
    // Removes an earlier picture of the same key, which would otherwise stand twice in the order
    // and be counted twice in the bytes.
    drop(key);
    // An estimate at four bytes a pixel: 400 × 300 counts as 480,000 bytes. The cast comes first
    // so the product is computed in 64 bits.
    const qint64 bytes = qint64(pixmap.width()) * pixmap.height() * 4;
    m_pictures.insert(key, {pixmap, bytes});
    m_order.append(key);
    m_bytes += bytes;
    // The newest picture stays even when it alone is over the byte limit.
    while (m_order.size() > 1 && (m_order.size() > countLimit || m_bytes > m_byteLimit)) {
        drop(m_order.constFirst());
    }
}

void ThumbnailCache::drop(const QString& key)
{
    const auto found = m_pictures.constFind(key);
    if (found == m_pictures.cend()) {
        return;
    }
    m_bytes -= found->bytes;
    m_pictures.erase(found);
    m_order.removeOne(key);
}

void ThumbnailCache::forget(const QString& entryID, const QString& fileName)
{
    // The closing @ ends the file name, so forgetting "a.jp" leaves "a.jpg" alone, while any size
    // and content still match.
    const QString prefix = entryID + u'/' + fileName + u'@';
    // Walks a copy, because drop() removes keys from m_order.
    const QStringList keys = m_order;
    for (const QString& key : keys) {
        if (key.startsWith(prefix)) {
            drop(key);
        }
    }
}

qsizetype ThumbnailCache::count(const QString& entryID) const
{
    const QString prefix = entryID + u'/';
    return std::count_if(m_order.cbegin(), m_order.cend(),
                         [&](const QString& key) { return key.startsWith(prefix); });
}

void ThumbnailCache::clear()
{
    ++m_generation;
    m_pictures.clear();
    m_order.clear();
    m_bytes = 0;
}

QImage ThumbnailCache::decode(const QString& path, int maxPixels)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isEmpty()) {
        return {};
    }
    // A header claiming a huge picture is refused before any pixels are
    // allocated.
    if (qint64(size.width()) * size.height() > AttachmentImage::maximumPixelCount) {
        return {};
    }
    // The longer side stays the longer side when the orientation turns the
    // picture, so the stored size can be scaled.
    const int longer = std::max(size.width(), size.height());
    if (maxPixels > 0 && longer > maxPixels) {
        // For 4000 × 3000 and a limit of 400 the scale is 0.1, giving 400 × 300. A 10000 × 5 strip
        // would round to a height of 0, so each side is kept at 1 or more.
        const double scale = double(maxPixels) / longer;
        reader.setScaledSize(QSize(std::max(1, int(std::lround(size.width() * scale))),
                                   std::max(1, int(std::lround(size.height() * scale)))));
    }
    return reader.read();
}

} // namespace jg
