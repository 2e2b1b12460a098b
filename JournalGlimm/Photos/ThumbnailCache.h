#pragma once

#include "JournalCore/Entries/Entry.h"

#include <functional>
#include <optional>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>

class QThreadPool;

namespace jg {

// Downscaled pictures of photo files for the photo tiles and the preview
// sheet. Files are decoded on worker threads into QImages; only the GUI
// thread turns them into pixmaps and keeps them. GUI thread only.
//
// A key names one picture of one file at one size:
// entryID + "/" + fileName + "@" + maxPixels + "#" + content. The content
// part (the record's SHA-256, or the file's size and modification time when
// the record has none) makes a photo that sync replaced, or a new photo that
// reuses a removed one's name, a different key, so an old picture never
// shows for new bytes. forget() and count() rely on the leading parts.
//
// The cache holds at most `countLimit` pictures and (by default)
// `defaultByteLimit` bytes of pixels; the oldest stored go first. Overlapping misses of one key share
// one decode.
class ThumbnailCache final : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype countLimit = 160;
    static constexpr qint64 defaultByteLimit = 256ll * 1024 * 1024;

    // Decodes `path` upright with its longer side at most `maxPixels`; a
    // null image when it cannot. Runs on a worker thread.
    using Decoder = std::function<QImage(const QString& path, int maxPixels)>;
    // What a request gets: a null pixmap when the file could not be decoded.
    using Delivery = std::function<void(const QPixmap& picture)>;

    explicit ThumbnailCache(QObject* parent = nullptr, Decoder decoder = {}, QThreadPool* pool = nullptr,
                            qint64 byteLimit = defaultByteLimit);
    ~ThumbnailCache() override;

    static QString key(const QString& entryID, const QString& fileName, int maxPixels,
                       const QString& content);
    // The content part of a key: the record's digest, else the file's size
    // and modification time (which reads the file's status).
    static QString contentTag(const AttachmentInfo& info, const QString& path);

    // The stored picture of `key`, without decoding; none when not stored.
    std::optional<QPixmap> stored(const QString& key) const;
    // The picture of the file at `path`: at once (before returning) when
    // stored, else once decoded. `done` runs on the GUI thread, and not at
    // all once `receiver` is gone. A file that cannot be decoded gives a
    // null pixmap, stores nothing, and is tried again at the next request.
    void request(const QString& path, const QString& key, int maxPixels, QObject* receiver, Delivery done);

    // Drops every size of one photo.
    void forget(const QString& entryID, const QString& fileName);
    // How many pictures of one entry are stored.
    qsizetype count(const QString& entryID) const;
    // Drops everything; decodes still running store nothing. The library
    // changed: another library's pictures must never show.
    void clear();

    qsizetype size() const { return m_pictures.size(); }
    qint64 bytes() const { return m_bytes; }

    // The decoder used unless another is given: QImageReader with its
    // orientation applied, scaled while reading where the format allows.
    static QImage decode(const QString& path, int maxPixels);

private:
    struct Waiter {
        QPointer<QObject> receiver;
        Delivery done;
    };
    struct Picture {
        QPixmap pixmap;
        qint64 bytes = 0;
    };

    void decoded(const QString& key, quint64 generation, const QImage& image);
    void store(const QString& key, const QPixmap& pixmap);
    void drop(const QString& key);

    Decoder m_decoder;
    QThreadPool* m_pool;
    qint64 m_byteLimit;
    QHash<QString, Picture> m_pictures;
    // Stored keys, oldest first.
    QStringList m_order;
    qint64 m_bytes = 0;
    // Per key whose decode runs, who waits for it.
    QHash<QString, QList<Waiter>> m_pending;
    // Raised by clear(): a decode started before stores nothing.
    quint64 m_generation = 0;
};

} // namespace jg
