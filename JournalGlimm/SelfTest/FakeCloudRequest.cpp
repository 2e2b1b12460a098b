/*
 * Turns the raw bytes of a connection into a request and builds the bytes of a response. parse()
 * holds no state: it is given everything received so far, reads the head, then takes the body
 * either from chunks or by Content-Length, and reports whether the request is complete, needs more
 * bytes or is refused. parseQuery() and response() are independent helpers for the query text and
 * for the answer.
 */
#include "JournalGlimm/SelfTest/FakeCloudRequest.h"

#include "JournalCore/Support/PercentEncoding.h"
#include "JournalCore/Support/TextUnits.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace jg {

namespace {

const QByteArray requestHeadEnd = QByteArrayLiteral("\r\n\r\n");
const QByteArray lineEnd = QByteArrayLiteral("\r\n");

// The body length a Content-Length value declares, read as a signed decimal
// number: an optional sign, then decimal digits only. Any other text (none at
// all, "12abc", "1 2") is no number and counts as 0. None for a length no body
// may have: a negative one, or one past what 64 bits hold.
std::optional<qint64> contentLength(const QString& value)
{
    const bool negative = value.startsWith(u'-');
    const QStringView digits = QStringView(value).sliced(negative || value.startsWith(u'+') ? 1 : 0);
    // all_of is true for an empty range, hence the separate test for a value that is empty or only
    // a sign.
    const bool decimal = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar character) {
        return character >= u'0' && character <= u'9';
    });
    if (!decimal) {
        return 0;
    }
    if (negative) {
        return std::nullopt;
    }
    qint64 length = 0;
    for (const QChar character : digits) {
        const int digit = character.unicode() - u'0';
        // Tested before multiplying, because signed overflow is undefined. The largest value,
        // 9223372036854775807, still passes: before its last digit both sides are
        // 922337203685477580. With a final 8 the right side drops by one and the number is
        // refused.
        if (length > (std::numeric_limits<qint64>::max() - digit) / 10) {
            return std::nullopt;
        }
        length = length * 10 + digit;
    }
    return length;
}

// A chunk's size: hexadecimal digits in either case after an optional "+".
// A negative size, or one of more than 15 digits (past any buffer the server
// would hold), cannot be read.
std::optional<qint64> chunkSize(QStringView text)
{
    const QStringView digits = text.sliced(text.startsWith(u'+') ? 1 : 0);
    const bool hexadecimal = std::all_of(digits.begin(), digits.end(), [](QChar character) {
        // The range test comes first because isxdigit is undefined for values that do not fit an
        // unsigned char.
        return character.unicode() < 0x80 && std::isxdigit(character.unicode());
    });
    // Fifteen hexadecimal digits are 60 bits, so the conversion below cannot overflow and the
    // caller can add 2 to the result. Leading zeros count towards the fifteen.
    if (digits.isEmpty() || digits.size() > 15 || !hexadecimal) {
        return std::nullopt;
    }
    return digits.toString().toLongLong(nullptr, 16);
}

QString reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return QStringLiteral("OK");
    case 204:
        return QStringLiteral("No Content");
    default:
        return QStringLiteral("Error");
    }
}

} // namespace

FakeCloudRequest::Parse FakeCloudRequest::parse(const QByteArray& buffer, qint64 uploadLimit)
{
    // Comes before any other work and is the only size limit that reaches a chunked body, which
    // announces no total in advance.
    if (buffer.size() > bufferLimit(uploadLimit)) {
        return {Reading::refused, std::nullopt};
    }
    const qsizetype headSize = buffer.indexOf(requestHeadEnd);
    // Without a blank line the request may still grow until the buffer passes headLimit. A head
    // that has ended but is longer than that is refused as well.
    if (headSize < 0 || headSize > headLimit) {
        return {headSize < 0 && buffer.size() <= headLimit ? Reading::incomplete : Reading::refused,
                std::nullopt};
    }
    const QStringList lines = QString::fromUtf8(buffer.first(headSize)).split(QString::fromLatin1(lineEnd));
    const QStringList words = lines.first().split(u' ', Qt::SkipEmptyParts);
    // More bytes cannot change the first line, so such a request stays incomplete until the buffer
    // limit refuses it.
    if (words.size() < 2) {
        return {Reading::incomplete, std::nullopt};
    }
    FakeCloudRequest request;
    request.method = words.at(0);
    request.target = words.at(1);
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const QString& line = lines.at(index);
        const qsizetype colon = line.indexOf(u':');
        if (colon >= 0) {
            request.headers.insert(
                TextUnits::trimmedSpacesAndTabs(QStringView(line).first(colon)).toString().toLower(),
                TextUnits::trimmedSpacesAndTabs(QStringView(line).sliced(colon + 1)).toString());
        }
    }

    // A view: the body is copied once, when it is whole, not after every read.
    const QByteArrayView rest = QByteArrayView(buffer).sliced(headSize + requestHeadEnd.size());
    // Chunked encoding takes precedence: a Content-Length sent along with it is not looked at.
    if (request.headers.value(QStringLiteral("transfer-encoding")).toLower().contains(u"chunked")) {
        std::optional<QByteArray> body = decodeChunked(rest);
        // decodeChunked() gives none both for missing bytes and for a size it cannot read, so
        // either case is reported as incomplete.
        if (!body) {
            return {Reading::incomplete, std::nullopt};
        }
        request.body = std::move(*body);
        return {Reading::complete, std::move(request)};
    }
    const std::optional<qint64> length =
        contentLength(request.headers.value(QStringLiteral("content-length")));
    // Judged by the declared length alone, so an oversized upload is refused before its body has
    // arrived.
    if (!length || *length > uploadLimit + headLimit) {
        return {Reading::refused, std::nullopt};
    }
    if (rest.size() < *length) {
        return {Reading::incomplete, std::nullopt};
    }
    request.body = rest.first(*length).toByteArray();
    return {Reading::complete, std::move(request)};
}

// For "4\r\nWiki\r\n0\r\n" the first size line ends at position 3, the chunk is noted as start 3
// and size 4, and position moves to 9. The size there is 0, which ends the loop, and the body is
// "Wiki".
std::optional<QByteArray> FakeCloudRequest::decodeChunked(QByteArrayView data)
{
    // The chunks are found first and copied only once the last one is there.
    QList<std::pair<qsizetype, qint64>> chunks;
    qint64 total = 0;
    qsizetype position = 0;
    while (true) {
        // position never passes the end of data, because a chunk is skipped only after its bytes
        // and the two after them were found to be present. Slicing depends on that.
        const qsizetype end = data.sliced(position).indexOf(lineEnd);
        if (end < 0) {
            return std::nullopt;
        }
        // Drops chunk extensions: "1a;name=x" is read as "1a", which is 26 bytes.
        const QStringList pieces =
            QString::fromUtf8(data.sliced(position, end)).split(u';', Qt::SkipEmptyParts);
        const std::optional<qint64> size = chunkSize(
            pieces.isEmpty() ? QString() : TextUnits::trimmedSpacesAndTabs(pieces.first()).toString());
        if (!size) {
            return std::nullopt;
        }
        position += end + lineEnd.size();
        // The zero chunk ends the body at once; trailer lines after it are neither read nor waited
        // for.
        if (*size == 0) {
            break;
        }
        // The chunk and the two bytes that close it, whatever they are.
        if (data.size() - position < *size + 2) {
            return std::nullopt;
        }
        chunks.append({position, *size});
        total += *size;
        position += *size + 2;
    }
    QByteArray body;
    body.reserve(total);
    for (const auto& [start, size] : chunks) {
        body.append(data.sliced(start, size));
    }
    return body;
}

QHash<QString, QString> FakeCloudRequest::parseQuery(const QString& query)
{
    QHash<QString, QString> pairs;
    // Splitting happens before decoding, so an encoded "%26" or "%3D" inside a value does not act
    // as a separator. A piece without "=" becomes a name with an empty value.
    for (const QString& piece : query.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype equals = piece.indexOf(u'=');
        const QString name = equals < 0 ? piece : piece.first(equals);
        const QString value = equals < 0 ? QString() : piece.sliced(equals + 1);
        QString spaced = value;
        // Must come before percent-decoding, so that only literal plus signs become spaces:
        // "a+b%2Bc" gives "a b+c".
        spaced.replace(u'+', u' ');
        // Text that cannot be decoded is kept as it was sent, plus signs included. When a name
        // occurs twice, the later value replaces the earlier one.
        pairs.insert(PercentEncoding::decoded(name).value_or(name),
                     PercentEncoding::decoded(spaced).value_or(value));
    }
    return pairs;
}

QByteArray FakeCloudRequest::response(int status, const QByteArray& body, const QString& contentType,
                                      const QList<QPair<QString, QString>>& extra, qint64 storageUsed)
{
    QString head = QStringLiteral("HTTP/1.1 %1 %2\r\n").arg(status).arg(reasonPhrase(status));
    if (!contentType.isEmpty()) {
        head += QStringLiteral("Content-Type: %1\r\n").arg(contentType);
    }
    head += QStringLiteral("Content-Length: %1\r\nConnection: close\r\n").arg(body.size());
    // Only successful answers carry the storage figure; for other statuses storageUsed is unused.
    if (status >= 200 && status <= 299) {
        head += QStringLiteral("X-GL-Storage-Used: %1\r\n").arg(storageUsed);
    }
    // Names and values are written as given, so they must not contain line breaks, which would end
    // the header early.
    for (const auto& [name, value] : extra) {
        head += name + QStringLiteral(": ") + value + QStringLiteral("\r\n");
    }
    head += QStringLiteral("\r\n");
    return head.toUtf8() + body;
}

} // namespace jg
