/*
 * Lists, fetches, stores and deletes the objects of one S3 bucket over HTTP, with keys relative to
 * a configured prefix. A caller's key passes through objectKey, which puts the prefix on, and
 * listRemote takes it off again, so a listed key can be handed straight back to the other calls.
 * Each request is built by signedRequest, which takes host and path from target so that the signed
 * address and the sent one agree. The upload variants all end in put, while listRemote and
 * healthCheck share listingBody and the XML parser. No method here changes a member after
 * construction.
 */
#include "JournalServices/S3/S3SyncProvider.h"

#include "JournalCore/Files/FileDigest.h"
#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Sync/FolderSyncProvider.h"
#include "JournalServices/Http/HTTPSend.h"
#include "JournalServices/Http/ProviderAuth.h"
#include "JournalServices/Http/ResponseChecks.h"
#include "JournalServices/S3/ListObjectsV2Parser.h"
#include "JournalServices/Speech/AudioFileInfo.h"

#include <algorithm>
#include <limits>
#include <QCryptographicHash>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <utility>

namespace jg {

namespace {

// Object bodies may take long to move; everything else gives up sooner.
constexpr double transferTimeoutSeconds = 900;
constexpr double requestTimeoutSeconds = 60;

// Called before each listing page, so a stop that arrives between two requests ends the loop
// without another one being built.
void throwIfStopped(const std::stop_token& stop)
{
    if (stop.stop_requested()) {
        throw JournalError::cancelled();
    }
}

// In a host name only the characters of S3 bucket names may come from the
// bucket: anything else ("?", "#", "@", ":") would move the signed request
// to another host. Upper case is folded with the rest of the host.
bool isHostSafeBucket(const QString& bucket)
{
    for (const QChar c : bucket) {
        const char16_t u = c.unicode();
        // Plain ASCII ranges, because QChar's own letter test would let letters of other scripts
        // into the host name. An underscore is refused too, although a path-style bucket may
        // contain one.
        const bool allowed = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                             (u >= u'0' && u <= u'9') || u == u'-' || u == u'.';
        if (!allowed) {
            return false;
        }
    }
    // An empty name gets here as well; target refuses it before asking.
    return true;
}

// The transport folds "." and ".." path segments away, so such a key would
// reach another object than the one signed and named.
bool hasDotSegment(const QString& key)
{
    // Whole segments are compared: "a/../b" splits into "a", ".." and "b" and is caught, while
    // "a..b" is one ordinary segment and passes.
    const QStringList segments = key.split(u'/');
    return std::any_of(segments.begin(), segments.end(), [](const QString& segment) {
        return segment == QLatin1String(".") || segment == QLatin1String("..");
    });
}

// The ETag header without the quotes and blanks around it.
std::optional<QString> entityTag(const std::optional<QByteArray>& header)
{
    if (!header) {
        return std::nullopt;
    }
    QByteArrayView value = *header;
    const auto isTrimmed = [](char c) {
        return c == '"' || c == ' ';
    };
    while (!value.isEmpty() && isTrimmed(value.front())) {
        value = value.sliced(1);
    }
    while (!value.isEmpty() && isTrimmed(value.back())) {
        value.chop(1);
    }
    // A header of nothing but quotes and blanks counts as no tag, so uploadIfUnchanged is not
    // later given an empty one to match against.
    if (value.isEmpty()) {
        return std::nullopt;
    }
    return QString::fromUtf8(value);
}

// Shared by the two bounds of listRemote, the number of pages and the number of objects kept.
[[noreturn]] void throwEndlessListing()
{
    throw JournalError::invalidResponse(QStringLiteral("The bucket listing is too long"));
}

} // namespace

// Delegates with default limits; the overload below takes them from the caller.
S3SyncProvider::S3SyncProvider(S3Config config, std::shared_ptr<SecretStore> secrets,
                               std::shared_ptr<HTTPSession> session, Clock now,
                               std::optional<int> listPageSize)
    : S3SyncProvider(std::move(config), std::move(secrets), std::move(session), std::move(now), listPageSize,
                     Limits())
{
}

S3SyncProvider::S3SyncProvider(S3Config config, std::shared_ptr<SecretStore> secrets,
                               std::shared_ptr<HTTPSession> session, Clock now,
                               std::optional<int> listPageSize, Limits limits)
    : m_config(std::move(config)), m_secrets(std::move(secrets)), m_session(std::move(session)),
      m_now(std::move(now)), m_listPageSize(listPageSize), m_limits(limits)
{
}

QString S3SyncProvider::displayName() const
{
    return QStringLiteral("Cloudflare R2 / S3");
}

// Works out the scheme, host and encoded path of the bucket, or of one object when a key is given.
// With endpoint host "h", port 9000, path "/base/", bucket "b" and key "k", path style gives host
// "h:9000" and path "/base/b/k"; otherwise the host is "b.h:9000" and the path "/base/k". Without
// a key the paths are "/base/b" and "/base/". The key must already carry the configured prefix.
S3SyncProvider::Target S3SyncProvider::target(const S3Config& config, const std::optional<QString>& key)
{
    const QUrl& endpoint = config.endpoint;
    const QString scheme = endpoint.scheme().toLower();
    QString endpointHost = endpoint.host(QUrl::FullyEncoded);
    if (!endpoint.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) ||
        endpointHost.isEmpty()) {
        throw JournalError::sync(QStringLiteral("The S3 endpoint must be an http(s) URL"));
    }
    // Entries travel unencrypted to this target, and so does the access key:
    // plain http only to this machine.
    if (scheme == QLatin1String("http") && !isLoopbackURL(endpoint)) {
        throw JournalError::sync(QStringLiteral("The S3 endpoint must use https"));
    }
    const QString bucket = config.bucket.trimmed();
    // A slash would split the bucket into two path segments. The stricter character test applies
    // just when the bucket becomes part of the host; in path style it is percent-encoded into the
    // path instead.
    if (bucket.isEmpty() || bucket.contains(u'/') || (!config.pathStyle && !isHostSafeBucket(bucket))) {
        throw JournalError::sync(QStringLiteral("The bucket name is empty or invalid"));
    }
    // QUrl::host returns an IPv6 address without its brackets, and they are needed again before a
    // port can follow: "::1" becomes "[::1]".
    if (endpointHost.contains(u':')) {
        endpointHost = u'[' + endpointHost + u']';
    }

    Target result;
    // Lower-cased because QUrl folds the host of the final URL the same way, and the signed host
    // has to equal the one sent.
    result.host = (config.pathStyle ? endpointHost : bucket + u'.' + endpointHost).toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    // QUrl gives -1 when no port is written. The scheme's default port is left out, as HTTP
    // clients leave it out of the Host header: https with 443 keeps the bare host, https with 9000
    // gets ":9000".
    if (endpoint.port() != -1 && endpoint.port() != defaultPort) {
        result.host += u':' + QString::number(endpoint.port());
    }
    QString basePath = endpoint.path(QUrl::FullyEncoded);
    // Each branch below adds its own slash, so "/base//" is cut to "/base" and "/" to nothing.
    while (basePath.endsWith(u'/')) {
        basePath.chop(1);
    }
    if (config.pathStyle) {
        result.encodedPath = basePath + u'/' + SigV4Signer::uriEncode(bucket, false);
        if (key) {
            result.encodedPath += u'/' + SigV4Signer::uriEncode(*key, true);
        }
    } else {
        result.encodedPath = basePath + u'/' + (key ? SigV4Signer::uriEncode(*key, true) : QString());
    }
    result.origin = scheme + QStringLiteral("://") + result.host;
    return result;
}

// The bucket's key for a caller's key: with the prefix "p/", "a/b.txt" becomes "p/a/b.txt". Keys
// ending in a slash are refused here and skipped by listRemote, so the two agree on what an object
// is. The dot test runs on the joined key, so it covers segments that come from the prefix too.
QString S3SyncProvider::objectKey(const QString& key) const
{
    const QString full = m_config.normalizedPrefix() + key;
    if (key.isEmpty() || key.startsWith(u'/') || key.endsWith(u'/') || hasDotSegment(full)) {
        throw JournalError::sync(QStringLiteral("Invalid object key: ") + key);
    }
    return full;
}

// Builds a request ready to send, or throws before anything goes out when a secret, the endpoint
// or the bucket is unusable. The payload hash must be that of the exact body. Only the host is
// handed over for signing here, so headers that put sets on the returned request need no second
// signature.
HTTPRequest S3SyncProvider::signedRequest(const QByteArray& method, const std::optional<QString>& key,
                                          const SigV4Signer::QueryItems& query, const QString& payloadHash,
                                          double timeoutSeconds) const
{
    if (!m_secrets) {
        throw JournalError::missingAPIKey(SecretKey::s3AccessKey);
    }
    // Read anew for every request: a key changed in the settings applies at once.
    const QString accessKey = requiredSecret(*m_secrets, SecretKey::s3AccessKey);
    const QString secretKey = requiredSecret(*m_secrets, SecretKey::s3SecretKey);
    const Target address = target(m_config, key);

    // The query string sent is exactly the one signed.
    const QString queryText = SigV4Signer::canonicalQuery(query);
    QString urlText = address.origin + address.encodedPath;
    if (!queryText.isEmpty()) {
        urlText += u'?' + queryText;
    }
    // Strict mode makes QUrl reject malformed text instead of repairing it; a repaired path would
    // no longer be the one signed.
    const QUrl url(urlText, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        throw JournalError::sync(QStringLiteral("Could not build a request URL for the bucket"));
    }

    // Without an injected clock the system time is used. It is read per request, so later pages of
    // a long listing do not carry the first page's time.
    const QDateTime now = m_now ? m_now() : QDateTime::currentDateTimeUtc();
    const SigV4Signer signer(accessKey, secretKey, m_config.region, QStringLiteral("s3"));
    const SigV4Signer::Signed signature =
        signer.sign(QString::fromLatin1(method), address.encodedPath, query,
                    {{QStringLiteral("host"), address.host}}, payloadHash, now);

    HTTPRequest request(url, method, timeoutSeconds);
    // The transport sends the URL's host, which is the signed one.
    for (const auto& [name, value] : signature.headers) {
        request.headers.append({name.toUtf8(), value.toUtf8()});
    }
    // An error answer is read for its message only.
    request.maximumErrorBodyBytes = m_limits.errorBodyBytes;
    return request;
}

QByteArray S3SyncProvider::listingBody(const SigV4Signer::QueryItems& query, std::stop_token stop) const
{
    HTTPRequest request = signedRequest("GET", std::nullopt, query, QString(SigV4Signer::emptyPayloadHash),
                                        requestTimeoutSeconds);
    request.maximumBodyBytes = m_limits.listingBodyBytes;
    HTTPResult result = HTTP::send(request, *m_session, std::nullopt, false, std::move(stop));
    // A page cut at the limit is reported as too large here, rather than reaching the parser as
    // broken XML.
    if (result.response.bodyTruncated) {
        throw JournalError::invalidResponse(QStringLiteral("A bucket listing page is too large"));
    }
    return std::move(result.body);
}

// Follows the listing page by page until one says nothing follows, and returns the objects of all
// pages together. Any failure on the way throws, so a caller does not receive part of a listing as
// if it were the whole.
QList<RemoteObject> S3SyncProvider::listRemote(const QString& prefix, std::stop_token stop)
{
    const QString configured = m_config.normalizedPrefix();
    qsizetype leadingSlashes = 0;
    // Keys here have no leading slash, so with the configured prefix "p/" a request for "//2024/"
    // asks the store for "p/2024/".
    while (leadingSlashes < prefix.size() && prefix.at(leadingSlashes) == u'/') {
        ++leadingSlashes;
    }
    SigV4Signer::QueryItems firstQuery{
        {QStringLiteral("list-type"), QStringLiteral("2")},
        {QStringLiteral("prefix"), configured + prefix.sliced(leadingSlashes)}};
    if (m_listPageSize) {
        firstQuery.append({QStringLiteral("max-keys"), QString::number(*m_listPageSize)});
    }

    QList<RemoteObject> objects;
    // A server that hands out a token it gave before would be listed for
    // ever; the digests keep the check small however long the tokens are.
    QSet<QByteArray> tokensSeen;
    std::optional<QString> token;
    for (int page = 1;; ++page) {
        throwIfStopped(stop);
        // Tested before the request: with a limit of 3, a third page that ends the listing is
        // returned, and a fourth is not asked for.
        if (page > m_limits.listingPages) {
            throwEndlessListing();
        }
        // Each page repeats the first query and differs just in its token, so prefix and page size
        // stay the same throughout.
        SigV4Signer::QueryItems query = firstQuery;
        if (token) {
            query.append({QStringLiteral("continuation-token"), *token});
        }
        const ListObjectsV2Page listing = ListObjectsV2Parser::parse(listingBody(query, stop));
        for (const RemoteObject& object : listing.objects) {
            // A key outside the prefix cannot be made relative by slicing, and one ending in a
            // slash could not be passed back through objectKey.
            if (!object.key.startsWith(configured) || object.key.endsWith(u'/')) {
                continue;
            }
            // Tested before appending, so the list does not grow past the limit; skipped keys do
            // not count.
            if (objects.size() >= m_limits.listedObjects) {
                throwEndlessListing();
            }
            RemoteObject relative = object;
            relative.key = object.key.sliced(configured.size());
            objects.append(std::move(relative));
        }
        if (!listing.truncated) {
            return objects;
        }
        // Returning what has been gathered so far would make the objects on the remaining pages
        // look absent from the bucket.
        if (!listing.nextContinuationToken) {
            throw JournalError::invalidResponse(
                QStringLiteral("Truncated listing without a continuation token"));
        }
        const QByteArray digest =
            QCryptographicHash::hash(listing.nextContinuationToken->toUtf8(), QCryptographicHash::Sha256);
        // Tokens A, B, A stop the loop on the third page, even though A did not come twice in a
        // row.
        if (tokensSeen.contains(digest)) {
            throw JournalError::invalidResponse(
                QStringLiteral("The bucket listing repeats a continuation token"));
        }
        tokensSeen.insert(digest);
        token = listing.nextContinuationToken;
    }
}

// The object goes to a scratch file first and is moved to the destination after a 2xx answer, so a
// failed or refused transfer leaves the destination untouched.
void S3SyncProvider::download(const QString& key, const QString& destinationPath, std::stop_token stop)
{
    const HTTPRequest request = signedRequest("GET", objectKey(key), {},
                                              QString(SigV4Signer::emptyPayloadHash), transferTimeoutSeconds);
    // A private file (0600 in a 0700 folder): the object is an entry's data.
    const QString scratch = PrivateScratch::createFile(QStringLiteral("s3-download-"), QString());
    // Runs on every way out, exceptions included. Where the move has already taken the file away,
    // the removal merely returns false.
    const auto removeScratch = qScopeGuard([&scratch] { QFile::remove(scratch); });

    HTTPResponse response;
    try {
        response = m_session->download(request, scratch, stop);
    } catch (...) {
        throw HTTP::mapTransportError(std::current_exception());
    }
    if (!response.isHTTP()) {
        throw JournalError::invalidResponse(QStringLiteral("Not an HTTP response"));
    }
    if (response.statusCode < 200 || response.statusCode > 299) {
        // For a refused request the scratch file holds the store's error answer; its first bytes
        // supply the message, read before the guard deletes it.
        throw JournalError::providerRejected(
            response.statusCode, HTTP::errorMessage(HTTP::leadingBytes(scratch, m_limits.errorBodyBytes)));
    }
    try {
        FolderSyncProvider::atomicMove(scratch, destinationPath);
    } catch (const JournalError& error) {
        throw JournalError::storage(QStringLiteral("Could not save downloaded ") + key +
                                    QStringLiteral(": ") + error.errorDescription());
    }
}

// Gives nothing when the object is larger than maxBytes; other failures throw, so an empty
// optional means too large and nothing else.
std::optional<QByteArray> S3SyncProvider::downloadBytes(const QString& key, qint64 maxBytes,
                                                        std::stop_token stop)
{
    HTTPRequest request = signedRequest("GET", objectKey(key), {}, QString(SigV4Signer::emptyPayloadHash),
                                        transferTimeoutSeconds);
    // One byte more than allowed is let in, to tell a full body from an oversized one: with
    // maxBytes 10 the cap is 11, so 10 bytes are returned and 11 are refused. The largest qint64
    // is left as it is, since adding one would overflow.
    request.maximumBodyBytes = maxBytes < std::numeric_limits<qint64>::max() ? maxBytes + 1 : maxBytes;
    HTTPResult result = HTTP::send(request, *m_session, std::nullopt, false, std::move(stop));
    if (result.response.bodyTruncated || result.body.size() > maxBytes) {
        return std::nullopt;
    }
    return std::move(result.body);
}

void S3SyncProvider::upload(const QString& key, const QString& sourcePath, const QString& contentType,
                            std::stop_token stop)
{
    uploadReportingObject(key, sourcePath, contentType, std::move(stop));
}

std::optional<RemoteObject> S3SyncProvider::uploadReportingObject(const QString& key,
                                                                  const QString& sourcePath,
                                                                  const QString& contentType,
                                                                  std::stop_token stop)
{
    return put(key, sourcePath, contentType, std::nullopt, std::move(stop));
}

// Writes only if the bucket still holds what the caller expects. No expected object means the key
// must be free, and a known tag must still match. An expected object without a tag gives no header
// to send, which leaves the looks around the write as the check.
std::optional<RemoteObject> S3SyncProvider::uploadIfUnchanged(const QString& key, const QString& sourcePath,
                                                              const QString& contentType,
                                                              const std::optional<RemoteObject>& expected,
                                                              std::stop_token stop)
{
    std::optional<QPair<QByteArray, QByteArray>> condition;
    if (!expected) {
        condition = qMakePair(QByteArray("If-None-Match"), QByteArray("*"));
    } else if (expected->etag) {
        // The quotes that entityTag and the listing parser strip are put back, as If-Match takes a
        // quoted tag: abc is sent as "abc".
        condition = qMakePair(QByteArray("If-Match"), '"' + expected->etag->toUtf8() + '"');
    }
    // The stop token is passed on by copy, not moved, because the write below may call put a
    // second time with it.
    return SyncProviders::writeLookingBeforeAndAfter(*this, key, expected, stop, [&] {
        try {
            return put(key, sourcePath, contentType, condition, stop);
        } catch (const JournalError& error) {
            if (error.kind() != JournalError::Kind::providerRejected) {
                throw;
            }
            // 412 says the condition did not hold; S3 answers 409 when another write to the key
            // gets in the way. Either way the expected state can no longer be relied on.
            if (error.statusCode() == 412 || error.statusCode() == 409) {
                throw RemoteObjectChanged(key);
            }
            // A store that does not know conditional writes may refuse the
            // header rather than ignore it: the looks around the write
            // stand in for it.
            if (error.statusCode() == 501) {
                return put(key, sourcePath, contentType, std::nullopt, stop);
            }
            throw;
        }
    });
}

// The one place that sends an object. The file is read once for the digests and again by the
// transport, so it must not change in between, or the body no longer fits the signed hash. The
// result carries the caller's relative key, not the prefixed one.
std::optional<RemoteObject> S3SyncProvider::put(const QString& key, const QString& sourcePath,
                                                const QString& contentType,
                                                const std::optional<QPair<QByteArray, QByteArray>>& condition,
                                                std::stop_token stop)
{
    const QString object = objectKey(key);
    // Streamed before the request, so the signature covers the exact bytes
    // and no object is ever held in memory.
    const FileDigest::Digests digests = FileDigest::sha256AndMD5(sourcePath);
    HTTPRequest request = signedRequest("PUT", object, {}, digests.sha256, transferTimeoutSeconds);
    // The store checks the body against it before the object replaces the
    // one under the key, so a body cut short is refused, never stored.
    request.setHeader("Content-MD5", digests.md5.toBase64());
    if (!contentType.isEmpty()) {
        request.setHeader("Content-Type", contentType.toUtf8());
    }
    if (condition) {
        request.setHeader(condition->first, condition->second);
    }
    // The transport sends the file's size as Content-Length.
    request.bodyFile = sourcePath;
    request.maximumBodyBytes = m_limits.errorBodyBytes;
    const HTTPResult result = HTTP::send(request, *m_session, std::nullopt, false, std::move(stop));
    // Local time of the answer, used as the object's modification time; it can differ from the
    // LastModified that a later listing reports.
    const QDateTime answeredAt = QDateTime::currentDateTimeUtc();

    qint64 byteSize = 0;
    try {
        byteSize = AudioFileInfo::byteSize(sourcePath);
    } catch (const JournalError&) {
        // The object is stored all the same; only its size is unknown.
    }
    return RemoteObject{key, byteSize, answeredAt, entityTag(result.response.header("ETag"))};
}

void S3SyncProvider::remove(const QString& key, std::stop_token stop)
{
    HTTPRequest request = signedRequest("DELETE", objectKey(key), {}, QString(SigV4Signer::emptyPayloadHash),
                                        requestTimeoutSeconds);
    request.maximumBodyBytes = m_limits.errorBodyBytes;
    try {
        HTTP::send(request, *m_session, std::nullopt, false, std::move(stop));
    } catch (const JournalError& error) {
        // An object that is already gone counts as removed, so repeating a removal succeeds. Other
        // refusals are passed on.
        if (error.kind() == JournalError::Kind::providerRejected && error.statusCode() == 404) {
            return;
        }
        throw;
    }
}

// Asks for a single key under the configured prefix, which exercises the secrets, the address, the
// signature and the right to list in one small request. The parsed page is dropped: an empty
// bucket passes, while an answer that is no listing makes the parser throw.
void S3SyncProvider::healthCheck(std::stop_token stop) const
{
    const SigV4Signer::QueryItems query{{QStringLiteral("list-type"), QStringLiteral("2")},
                                        {QStringLiteral("max-keys"), QStringLiteral("1")},
                                        {QStringLiteral("prefix"), m_config.normalizedPrefix()}};
    ListObjectsV2Parser::parse(listingBody(query, std::move(stop)));
}

} // namespace jg
