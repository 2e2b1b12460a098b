#pragma once

#include <optional>
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

namespace jg {

// One HTTP/1.1 request as the fake cloud server reads it, and the pure
// functions that read requests and frame replies, kept apart from the sockets
// so that every wire quirk is tested without a connection.
//
// The server takes one request per connection. What has arrived is read again
// from the start after every read; the limits below bound how much a client
// can make it hold before the connection is closed without a reply.
struct FakeCloudRequest {
    QString method;                  // as sent, letter case kept
    QString target;                  // path and optional query, as sent
    QHash<QString, QString> headers; // names in lower case; a repeated name keeps the last value
    QByteArray body;                 // after transfer decoding

    bool operator==(const FakeCloudRequest&) const = default;

    // A request head without its blank line may not grow past this.
    static constexpr qsizetype headLimit = 1 << 20;

    enum class Reading {
        incomplete, // wait for more bytes; close without a reply when the client stops
        complete,   // `request` holds it
        refused,    // close at once without a reply
    };
    struct Parse;

    // Reads the bytes received so far. `uploadLimit` is the largest body the
    // server stores: a declared length above it plus `headLimit` (room for a
    // body that is answered "too large") or a buffer that outgrows
    // bufferLimit is refused, so nothing is held past the limit.
    static Parse parse(const QByteArray& buffer, qint64 uploadLimit);
    static qint64 bufferLimit(qint64 uploadLimit) { return 2 * qint64(headLimit) + uploadLimit; }

    // The body of a chunked transfer, or nothing while it is incomplete or
    // its size line cannot be read (negative, too large, not hexadecimal).
    // Chunk extensions are dropped; nothing after the last chunk is needed.
    static std::optional<QByteArray> decodeChunked(QByteArrayView data);

    // The pairs of a query string. "+" is a space in values only; a name or
    // value that does not percent-decode (a bad escape, bytes that are not
    // UTF-8) is kept as sent.
    static QHash<QString, QString> parseQuery(const QString& query);

    // A whole reply: status line ("OK", "No Content", else "Error"), the
    // content type when not empty, the length, "Connection: close", the bytes
    // stored in "X-GL-Storage-Used" for a 2xx reply, the extra headers, the body.
    static QByteArray response(int status, const QByteArray& body, const QString& contentType,
                               const QList<QPair<QString, QString>>& extra, qint64 storageUsed);
};

struct FakeCloudRequest::Parse {
    Reading reading = Reading::incomplete;
    std::optional<FakeCloudRequest> request;
};

} // namespace jg
