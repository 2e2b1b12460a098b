/*
 * Answers S3 requests from in-memory buckets and later checks how those requests were signed. Each
 * request reaches answer(), which splits the target and lets the script reply first; otherwise
 * storeAnswer() checks the access key, finds the bucket and key, and hands over to listObjects()
 * or objectAnswer(). m_mutex guards the buckets, base path, script and request counter.
 * storeAnswer() holds it while those two helpers run, so they must not lock it again.
 * verifySignatures() works apart from this path, on the requests the loopback server recorded.
 */
#include "support/FakeS3Server.h"

#include "support/BotocoreSigner.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

namespace jg::test {

namespace {

// Virtual-host requests name the bucket in front of this host.
const QByteArray virtualHostSuffix = ".localhost";

// Percent escapes become bytes before UTF-8 is read, so "%C3%A9" gives one character, not two. A
// "+" stays a plus sign.
QString decoded(const QByteArray& percentEncoded)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(percentEncoded));
}

QHash<QString, QString> queryPairs(const QByteArray& query)
{
    // The query is split while still encoded, so "prefix=a%26b" stays one pair with the value
    // "a&b". A name without "=" maps to a null string, and when a name repeats the last value
    // wins.
    QHash<QString, QString> pairs;
    for (const QByteArray& pair : query.split('&')) {
        if (pair.isEmpty()) {
            continue;
        }
        const qsizetype equals = pair.indexOf('=');
        pairs.insert(decoded(equals < 0 ? pair : pair.left(equals)),
                     equals < 0 ? QString() : decoded(pair.mid(equals + 1)));
    }
    return pairs;
}

QByteArray hostWithoutPort(const QByteArray& host)
{
    // An IPv6 literal has colons of its own, so it is cut after the bracket: "[::1]:9000" gives
    // "[::1]". Other hosts are cut at the last colon: "journal.localhost:9000" gives
    // "journal.localhost".
    if (host.startsWith('[')) {
        return host.left(host.indexOf(']') + 1);
    }
    const qsizetype colon = host.lastIndexOf(':');
    return colon < 0 ? host : host.left(colon);
}

QByteArray sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Keys may hold "&" or "<", which would break the XML, and the quotes around an ETag become
// "&quot;".
QByteArray escaped(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

// Inserts the value as it is, so text that may hold markup has to go through escaped() first.
QByteArray element(const char* name, const QByteArray& value)
{
    return QByteArray("<") + name + '>' + value + "</" + name + '>';
}

QByteArray httpDate(const QDateTime& instant)
{
    // The C locale keeps day and month names English on every machine. The pattern ends in a
    // literal GMT, so the time must be converted to UTC first.
    return QLocale::c()
        .toString(instant.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
        .toLatin1();
}

// Shared by listObjects() and listingPage(), so scripted pages have the same form as the store's
// own. It writes what it is given: the two token elements appear when set, and nothing checks that
// truncated and nextToken agree.
QByteArray listingDocument(const QString& bucket, const QString& prefix, int maxKeys,
                           const QList<RemoteObject>& objects, bool truncated,
                           const std::optional<QString>& token, const std::optional<QString>& nextToken)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<ListBucketResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">";
    xml += element("Name", escaped(bucket));
    xml += element("Prefix", escaped(prefix));
    if (token) {
        xml += element("ContinuationToken", escaped(*token));
    }
    if (nextToken) {
        xml += element("NextContinuationToken", escaped(*nextToken));
    }
    // Counts the objects on this page, not all that match the prefix.
    xml += element("KeyCount", QByteArray::number(objects.size()));
    xml += element("MaxKeys", QByteArray::number(maxKeys));
    xml += element("IsTruncated", truncated ? "true" : "false");
    for (const RemoteObject& object : objects) {
        xml += "<Contents>";
        xml += element("Key", escaped(object.key));
        if (object.modifiedAt) {
            xml += element("LastModified", object.modifiedAt->toUTC().toString(Qt::ISODateWithMs).toLatin1());
        }
        if (object.etag) {
            xml += element("ETag", escaped(*object.etag));
        }
        xml += element("Size", QByteArray::number(object.byteSize));
        xml += element("StorageClass", "STANDARD");
        xml += "</Contents>";
    }
    xml += "</ListBucketResult>";
    return xml;
}

QString describe(const FakeS3Server::Request& request)
{
    // The "?" is written even when the query is empty, so a plain upload reads "PUT /journal/a?".
    return QString::fromUtf8(request.method + ' ' + request.path + '?' + request.query);
}

// The recorded request with its target split into path and query.
FakeS3Server::Request requestOf(const LoopbackServer::Request& raw)
{
    FakeS3Server::Request request;
    request.method = raw.method;
    // "/journal?list-type=2" splits into "/journal" and "list-type=2". Both stay percent-encoded,
    // because verifySignatures() needs the bytes the client signed.
    const qsizetype question = raw.path.indexOf('?');
    request.path = question < 0 ? raw.path : raw.path.left(question);
    request.query = question < 0 ? QByteArray() : raw.path.mid(question + 1);
    request.headers = raw.headers;
    request.body = raw.body;
    return request;
}

} // namespace

std::optional<QByteArray> FakeS3Server::Request::header(const QByteArray& lowerCaseName) const
{
    // The lookup is exact and the names are stored in lower case, so "ETag" would not be found. A
    // missing header gives nullopt, whereas one sent without a value gives an empty array.
    const auto found = headers.constFind(lowerCaseName);
    if (found == headers.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

QList<QByteArray> FakeS3Server::Request::signedHeaders() const
{
    const QByteArray authorization = header("authorization").value_or(QByteArray());
    const QByteArray mark = "SignedHeaders=";
    const qsizetype start = authorization.indexOf(mark);
    if (start < 0) {
        return {};
    }
    // The list runs to the next comma, or to the end of the header if there is none (length -1).
    // "SignedHeaders=host;x-amz-date, Signature=..." gives "host" and "x-amz-date", in the order
    // sent.
    const qsizetype end = authorization.indexOf(',', start);
    return authorization.mid(start + mark.size(), end < 0 ? -1 : end - start - mark.size()).split(';');
}

// The handler captures this, so the object has to stay at one address. m_server is the last
// member, so the state answer() uses is constructed before the server is.
FakeS3Server::FakeS3Server(const QString& bucket)
    : m_server([this](const LoopbackServer::Request& raw) { return answer(raw); })
{
    m_buckets.insert(bucket, Bucket());
}

// storeAnswer() compares with this path plus "/", so give it a leading slash but no trailing one:
// "/base", not "/base/".
void FakeS3Server::setBasePath(const QByteArray& basePath)
{
    std::lock_guard lock(m_mutex);
    m_basePath = basePath;
}

// An empty Script hands all answers back to the store. The request count is not reset, so a script
// set after two answered requests sees 3 as its first number.
void FakeS3Server::setScript(Script script)
{
    std::lock_guard lock(m_mutex);
    m_script = std::move(script);
}

void FakeS3Server::putObject(const QString& bucket, const QString& key, const QByteArray& content)
{
    std::lock_guard lock(m_mutex);
    StoredObject object;
    object.content = content;
    object.etag = '"' + QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex() + '"';
    // S3 keeps whole seconds.
    object.lastModified = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    object.contentType = "binary/octet-stream";
    // operator[] creates the bucket if it does not exist yet, and an object already under the key
    // is replaced. Keys are stored as UTF-8 bytes, the same form storeAnswer() gets from a decoded
    // path.
    m_buckets[bucket][key.toUtf8()] = object;
}

// Returns a copy, so later uploads do not change it. A missing bucket and a missing key both give
// nullopt.
std::optional<FakeS3Server::StoredObject> FakeS3Server::object(const QString& bucket,
                                                               const QString& key) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_buckets.constFind(bucket);
    if (found == m_buckets.constEnd()) {
        return std::nullopt;
    }
    const auto object = found->find(key.toUtf8());
    if (object == found->end()) {
        return std::nullopt;
    }
    return object->second;
}

QStringList FakeS3Server::keys(const QString& bucket) const
{
    std::lock_guard lock(m_mutex);
    QStringList keys;
    // value() returns a copy of the bucket, or an empty one for an unknown name, so asking never
    // creates a bucket.
    for (const auto& [key, object] : m_buckets.value(bucket)) {
        keys.append(QString::fromUtf8(key));
    }
    return keys;
}

// Reads the server's own record and converts it anew on each call. m_mutex is not needed, since
// none of the state it guards is touched.
QList<FakeS3Server::Request> FakeS3Server::requests() const
{
    QList<Request> requests;
    for (const LoopbackServer::Request& raw : m_server.requests()) {
        requests.append(requestOf(raw));
    }
    return requests;
}

bool FakeS3Server::waitForRequests(int count) const
{
    // A bound against a hang only.
    return m_server.waitForRequests(count, std::chrono::minutes(2));
}

LoopbackServer::Reply FakeS3Server::answer(const LoopbackServer::Request& raw)
{
    const Request request = requestOf(raw);
    Script script;
    int number = 0;
    {
        // The script is copied under the lock but called without it. It may therefore call
        // putObject(), setScript() or storeAnswer(), which would deadlock on this non-recursive
        // mutex, and replacing the script meanwhile does not destroy the running one. The number
        // is taken in the same step, so no two requests share one.
        std::lock_guard lock(m_mutex);
        script = m_script;
        number = ++m_answered;
    }
    if (script) {
        // A script that returns nothing passes the request on to the store, so it can replace
        // single answers and leave the rest alone.
        if (std::optional<Reply> reply = script(request, number)) {
            return *reply;
        }
    }
    return storeAnswer(request);
}

LoopbackServer::Reply FakeS3Server::storeAnswer(const Request& request)
{
    const QByteArray authorization = request.header("authorization").value_or(QByteArray());
    // Only the scheme and the access key are checked while answering; verifySignatures() compares
    // the signature itself afterwards.
    if (!authorization.startsWith("AWS4-HMAC-SHA256 ")) {
        return errorReply(403, QStringLiteral("AccessDenied"), QStringLiteral("Access Denied"));
    }
    const QByteArray credentialMark = "Credential=";
    // The access key is the first part of the credential scope. In "AWS4-HMAC-SHA256
    // Credential=KEY/..." the mark starts at 17 and is 11 long, so the key runs from 28 up to the
    // slash at 31.
    const qsizetype credential = authorization.indexOf(credentialMark) + credentialMark.size();
    const QByteArray accessKey =
        authorization.mid(credential, authorization.indexOf('/', credential) - credential);
    if (accessKey != m_credentials.accessKey.toUtf8()) {
        return errorReply(
            403, QStringLiteral("InvalidAccessKeyId"),
            QStringLiteral("The AWS Access Key Id you provided does not exist in our records."));
    }

    const QByteArray host = hostWithoutPort(request.header("host").value_or(QByteArray()));
    // Held until the answer is built, because the bucket found below is a reference into m_buckets
    // that the helpers read and change.
    std::lock_guard lock(m_mutex);
    QString bucketName;
    QByteArray keyPath;
    if (host.endsWith(virtualHostSuffix)) {
        // Virtual-host style: "journal.localhost" with "/a/b" gives bucket "journal" and key
        // "a/b". The base path plays no part here. A bare "localhost" lacks the leading dot and is
        // read as path-style.
        bucketName = QString::fromUtf8(host.chopped(virtualHostSuffix.size()));
        keyPath = request.path.mid(1);
    } else if (request.path.startsWith(m_basePath + '/')) {
        // With base path "/base", "/base/journal/a%2Fb" leaves "journal/a%2Fb", then bucket
        // "journal" and key path "a%2Fb". Splitting before decoding keeps an escaped slash from
        // counting as a separator.
        const QByteArray path = request.path.mid(m_basePath.size() + 1);
        const qsizetype slash = path.indexOf('/');
        bucketName = decoded(slash < 0 ? path : path.left(slash));
        keyPath = slash < 0 ? QByteArray() : path.mid(slash + 1);
    }
    // find() rather than operator[], so a request for an unknown bucket gets an error instead of
    // creating it.
    const auto bucket = m_buckets.find(bucketName);
    if (bucket == m_buckets.end()) {
        return errorReply(404, QStringLiteral("NoSuchBucket"),
                          QStringLiteral("The specified bucket does not exist"));
    }
    // No key means the bucket itself is addressed, as in both "/journal" and "/journal/"; the one
    // operation served on it is listing.
    if (keyPath.isEmpty()) {
        if (request.method != "GET") {
            return errorReply(405, QStringLiteral("MethodNotAllowed"),
                              QStringLiteral("The specified method is not allowed against this resource."));
        }
        return listObjects(bucketName, *bucket, queryPairs(request.query));
    }
    return objectAnswer(request, *bucket, QByteArray::fromPercentEncoding(keyPath));
}

LoopbackServer::Reply FakeS3Server::listObjects(const QString& bucketName, const Bucket& bucket,
                                                const QHash<QString, QString>& query) const
{
    if (query.value(QStringLiteral("list-type")) != QLatin1String("2")) {
        return errorReply(501, QStringLiteral("NotImplemented"),
                          QStringLiteral("Only ListObjectsV2 is served"));
    }
    const QString prefix = query.value(QStringLiteral("prefix"));
    const QByteArray prefixBytes = prefix.toUtf8();
    int maxKeys = 1000;
    if (query.contains(QStringLiteral("max-keys"))) {
        bool valid = false;
        maxKeys = query.value(QStringLiteral("max-keys")).toInt(&valid);
        if (!valid || maxKeys < 0) {
            return errorReply(400, QStringLiteral("InvalidArgument"),
                              QStringLiteral("Provided max-keys not an integer or within integer range"));
        }
        // A page never exceeds 1000 keys: max-keys=5000 is lowered to 1000, and the lowered value
        // is what the answer reports as MaxKeys.
        maxKeys = std::min(maxKeys, 1000);
    }
    // Keys sharing a prefix lie next to each other in byte order, and this is where they begin.
    // The loop below can therefore stop at the first key that does not match.
    auto next = bucket.lower_bound(prefixBytes);
    std::optional<QString> token;
    QByteArray startAfter;
    if (query.contains(QStringLiteral("continuation-token"))) {
        token = query.value(QStringLiteral("continuation-token"));
        // A token is the base64 form of the last key on the previous page. The empty token is
        // refused separately, because it decodes without an error.
        const auto decodedToken =
            QByteArray::fromBase64Encoding(token->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decodedToken || token->isEmpty()) {
            return errorReply(400, QStringLiteral("InvalidArgument"),
                              QStringLiteral("The continuation token provided is incorrect"));
        }
        startAfter = *decodedToken;
        // Going strictly past the last key avoids listing it twice, and works even if that key was
        // deleted between the pages.
        next = bucket.upper_bound(startAfter);
        // A token may point before the prefix range. With keys "a", "aa" and "b/1", prefix "b/"
        // and a token for "a", the search lands on "aa" and has to move on to "b/1", or the loop
        // would end at once with an empty page.
        if (next != bucket.end() && next->first < prefixBytes) {
            next = bucket.lower_bound(prefixBytes);
        }
    }
    QList<RemoteObject> objects;
    QByteArray lastKey = startAfter;
    for (; next != bucket.end() && next->first.startsWith(prefixBytes) && objects.size() < maxKeys; ++next) {
        objects.append(RemoteObject{QString::fromUtf8(next->first), next->second.content.size(),
                                    next->second.lastModified, QString::fromUtf8(next->second.etag)});
        lastKey = next->first;
    }
    // True when the page filled up with a matching key left over. Keys a, b, c with max-keys=2
    // list a and b and stop at c, so the token is "Yg==", base64 of "b"; the next page then holds
    // c and is not truncated. With just a and b, the first page is already complete.
    const bool truncated = next != bucket.end() && next->first.startsWith(prefixBytes);
    const std::optional<QString> nextToken =
        truncated ? std::optional(QString::fromLatin1(lastKey.toBase64())) : std::nullopt;
    return xmlReply(200, listingDocument(bucketName, prefix, maxKeys, objects, truncated, token, nextToken));
}

LoopbackServer::Reply FakeS3Server::objectAnswer(const Request& request, Bucket& bucket,
                                                 const QByteArray& key)
{
    if (request.method == "GET" || request.method == "HEAD") {
        const auto found = bucket.find(key);
        if (found == bucket.end()) {
            return errorReply(404, QStringLiteral("NoSuchKey"),
                              QStringLiteral("The specified key does not exist."));
        }
        Reply reply = Reply::text(200, found->second.content, found->second.contentType);
        reply.headers = {{"ETag", found->second.etag},
                         {"Last-Modified", httpDate(found->second.lastModified)}};
        return reply;
    }
    if (request.method == "PUT") {
        // The length must be known in advance, so a chunked upload is refused even if it also
        // carries a Content-Length.
        if (!request.header("content-length") ||
            request.header("transfer-encoding").value_or(QByteArray()).contains("chunked")) {
            return errorReply(411, QStringLiteral("MissingContentLength"),
                              QStringLiteral("You must provide the Content-Length HTTP header."));
        }
        const QByteArray payloadHash = request.header("x-amz-content-sha256").value_or(QByteArray());
        // A missing hash header counts as a mismatch. UNSIGNED-PAYLOAD is accepted here, but
        // verifySignatures() still reports it, since it is not the body's hash.
        if (payloadHash != "UNSIGNED-PAYLOAD" && payloadHash != sha256Hex(request.body)) {
            return errorReply(
                400, QStringLiteral("XAmzContentSHA256Mismatch"),
                QStringLiteral(
                    "The provided 'x-amz-content-sha256' header does not match what was computed."));
        }
        // As S3 does: a body that does not match its Content-MD5 is never
        // stored, so one cut short cannot replace the object.
        if (const std::optional<QByteArray> digest = request.header("content-md5")) {
            const QByteArray expected = QByteArray::fromBase64(*digest);
            // fromBase64() skips invalid characters instead of failing, so a malformed digest is
            // recognised by its length: an MD5 is 16 raw bytes.
            if (expected.size() != 16) {
                return errorReply(400, QStringLiteral("InvalidDigest"),
                                  QStringLiteral("The Content-MD5 you specified was invalid."));
            }
            if (expected != QCryptographicHash::hash(request.body, QCryptographicHash::Md5)) {
                return errorReply(
                    400, QStringLiteral("BadDigest"),
                    QStringLiteral("The Content-MD5 you specified did not match what we received."));
            }
        }
        // Reached only after all checks passed, so a refused upload leaves the old object as it
        // was. An accepted one replaces content, ETag, time and type together.
        StoredObject object;
        object.content = request.body;
        object.etag = '"' + QCryptographicHash::hash(request.body, QCryptographicHash::Md5).toHex() + '"';
        object.lastModified = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
        object.contentType = request.header("content-type").value_or("binary/octet-stream");
        bucket[key] = object;
        Reply reply = Reply::text(200, QByteArray());
        reply.headers = {{"ETag", object.etag}};
        return reply;
    }
    if (request.method == "DELETE") {
        // Erasing a missing key does nothing and still answers 204, so a repeated delete succeeds.
        bucket.erase(key);
        return Reply::text(204, QByteArray());
    }
    return errorReply(405, QStringLiteral("MethodNotAllowed"),
                      QStringLiteral("The specified method is not allowed against this resource."));
}

// Collects all signed requests into one botocore call, then compares the results by position.
// Findings made before that call are kept even when botocore cannot run.
FakeS3Server::SignatureCheck FakeS3Server::verifySignatures() const
{
    SignatureCheck check;
    // signedRequests points into this list, so it must outlive the comparison and stay unchanged.
    const QList<Request> received = requests();
    QJsonArray input;
    QList<const Request*> signedRequests;
    for (const Request& request : received) {
        const QString name = describe(request);
        const std::optional<QByteArray> authorization = request.header("authorization");
        const QByteArray payloadHash = request.header("x-amz-content-sha256").value_or(QByteArray());
        if (!authorization) {
            check.failures.append(name + QStringLiteral(": not signed"));
            // Skipped in both input and signedRequests, which keeps their indexes in step.
            continue;
        }
        // No continue here: the signature is still compared, using the hash the client sent, so a
        // wrong hash and a wrong signature are both reported.
        if (payloadHash != sha256Hex(request.body)) {
            check.failures.append(name + QStringLiteral(": the payload hash is not the body's"));
        }
        QJsonArray headers;
        for (const QByteArray& signedName : request.signedHeaders()) {
            // Name and value go in as a pair in an array, which keeps the order in which the
            // client listed them.
            headers.append(QJsonArray{QString::fromUtf8(signedName),
                                      QString::fromUtf8(request.header(signedName).value_or(QByteArray()))});
        }
        // Path, query and x-amz-date are passed as they arrived. A signature depends on its exact
        // bytes and time, so re-encoding or using the current time would make valid ones differ.
        input.append(
            QJsonObject{{"method", QString::fromUtf8(request.method)},
                        {"encodedPath", QString::fromUtf8(request.path)},
                        {"rawQuery", QString::fromUtf8(request.query)},
                        {"headers", headers},
                        {"payloadHash", QString::fromUtf8(payloadHash)},
                        {"accessKey", m_credentials.accessKey},
                        {"secretKey", m_credentials.secretKey},
                        {"region", m_credentials.region},
                        {"service", QStringLiteral("s3")},
                        {"time", QString::fromUtf8(request.header("x-amz-date").value_or(QByteArray()))}});
        signedRequests.append(&request);
    }
    // With nothing to re-sign, botocore is not needed, and unsigned requests are reported even on
    // a machine without it.
    if (input.isEmpty()) {
        return check;
    }
    QString skipReason;
    const std::optional<QJsonArray> theirs = BotocoreSigner::sign(input, skipReason);
    if (!theirs) {
        // A reason means botocore is unavailable and the check is skipped; no reason means signing
        // itself went wrong, which counts as a failure.
        if (skipReason.isEmpty()) {
            check.failures.append(QStringLiteral("botocore could not sign"));
        } else {
            check.skipReason = skipReason;
        }
        return check;
    }
    for (qsizetype i = 0; i < signedRequests.size(); ++i) {
        const Request& request = *signedRequests.at(i);
        const QString ours = QString::fromUtf8(request.header("authorization").value_or(QByteArray()));
        // Relies on sign() returning one entry for each input, in the same order.
        const QString expected = theirs->at(i).toObject().value(QStringLiteral("authorization")).toString();
        if (ours != expected) {
            check.failures.append(describe(request) + QStringLiteral(": sent ") + ours +
                                  QStringLiteral(", botocore ") + expected);
        }
    }
    return check;
}

QByteArray FakeS3Server::errorDocument(const QString& code, const QString& message)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error>" + element("Code", escaped(code)) +
           element("Message", escaped(message)) + element("RequestId", "4442587FB7D0A2F9") + "</Error>";
}

// Static and free of locks, so storeAnswer() can use it while holding m_mutex and scripts can call
// it for errors of their own.
LoopbackServer::Reply FakeS3Server::errorReply(int status, const QString& code, const QString& message)
{
    return xmlReply(status, errorDocument(code, message));
}

// The bucket name is fixed to "journal", the constructor's default, and MaxKeys to 1000. truncated
// and nextToken are independent, so a script can also build a truncated page that has no token.
QByteArray FakeS3Server::listingPage(const QList<RemoteObject>& objects, bool truncated,
                                     const std::optional<QString>& nextToken, const QString& prefix)
{
    return listingDocument(QStringLiteral("journal"), prefix, 1000, objects, truncated, std::nullopt,
                           nextToken);
}

LoopbackServer::Reply FakeS3Server::xmlReply(int status, const QByteArray& body)
{
    return Reply::text(status, body, "application/xml");
}

} // namespace jg::test
