/*
 * Speaks HTTP to the journal cloud to list, move and delete objects and to fetch usage and the
 * journal key. An operation checks its key or prefix, builds a request carrying the session token,
 * runs it, and turns a status outside 200 to 299 into a JournalError through error. The stored
 * byte count in an answer's header goes into the usage record before the status is judged, so
 * failed answers update it too. Some error texts have fixed beginnings, which
 * CloudProblems::recognise and remove match by prefix.
 */
#include "JournalServices/Cloud/CloudSyncProvider.h"

#include "JournalCore/Entries/ISO8601.h"
#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/TextUnits.h"
#include "JournalCore/Sync/FolderSyncProvider.h"
#include "JournalServices/Cloud/CloudProblem.h"
#include "JournalServices/Http/HTTPSend.h"
#include "JournalServices/Http/ResponseChecks.h"

#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSet>
#include <utility>

namespace jg {

namespace {

constexpr double requestTimeoutSeconds = 60;
// Object bodies may take long to move.
constexpr double transferTimeoutSeconds = 900;
// The most of an error answer that is read; the text shown is shorter still.
constexpr qint64 errorBodyBytes = 4096;
// A listing page, a key, a usage or an upload answer: far below this.
constexpr qint64 answerBodyBytes = 64 * 1024 * 1024;
// Numbers above this are milliseconds since 1970, not seconds.
constexpr double millisecondsThreshold = 100'000'000'000.0;

// remove recognises a missing object by this beginning, so error must keep returning it for a 404.
// The download methods append the key after it.
const QString notFoundText = QStringLiteral("Not found in Journal Glimm Cloud");

void throwIfStopped(const std::stop_token& stop)
{
    if (stop.stop_requested()) {
        throw JournalError::cancelled();
    }
}

[[noreturn]] void throwInvalidKey(const QString& keyOrPrefix)
{
    // The text begins with the message of CloudProblem::invalidKey, so CloudProblems::recognise
    // treats a key refused here like one refused by the service.
    throw JournalError::sync(QStringLiteral("Invalid cloud object key: ") + keyOrPrefix);
}

JournalError problemError(CloudProblem problem)
{
    // Only for problems that have a message. For sessionExpired, signedOut, rateLimited and
    // serverError the optional is empty and must not be dereferenced.
    return *CloudProblems::error(problem);
}

std::optional<QString> optionalString(const QJsonObject& object, const QString& name)
{
    // A value of another JSON type counts as absent, so callers that need the text refuse the
    // answer and the others carry on without it.
    const QJsonValue value = object.value(name);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// An ISO 8601 text, or seconds or milliseconds since 1970.
std::optional<QDateTime> itemTime(const QJsonValue& value)
{
    if (value.isString()) {
        return ISO8601::date(value.toString());
    }
    if (value.isDouble()) {
        const double number = value.toDouble();
        // 1700000000 is below the threshold and is multiplied to 1700000000000 milliseconds;
        // 1700000000000 is above it and is taken as it stands. Both give the same moment.
        const double milliseconds = number > millisecondsThreshold ? number : number * 1000.0;
        return QDateTime::fromMSecsSinceEpoch(qint64(milliseconds), Qt::UTC);
    }
    return std::nullopt;
}

struct ListPage {
    QList<RemoteObject> items;
    QString cursor;
};

// Decodes one page, all or nothing: a single entry without a text key or a usable size rejects the
// whole page, so a listing is not silently left short. The time and the ETag may be absent.
std::optional<ListPage> decodeListPage(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) {
        return std::nullopt;
    }
    const QJsonValue objects = document.object().value(QStringLiteral("objects"));
    if (!objects.isArray()) {
        return std::nullopt;
    }
    ListPage page;
    for (const QJsonValue& entry : objects.toArray()) {
        if (!entry.isObject()) {
            return std::nullopt;
        }
        const QJsonObject item = entry.toObject();
        const std::optional<QString> key = optionalString(item, QStringLiteral("key"));
        const std::optional<qint64> size = CloudUsage::wholeNumber(item.value(QStringLiteral("size")));
        if (!key || !size) {
            return std::nullopt;
        }
        page.items.append(
            RemoteObject{*key, *size, itemTime(item.value(QStringLiteral("modifiedAt"))),
                         CloudSyncProvider::cleanETag(optionalString(item, QStringLiteral("etag")))});
    }
    const QJsonValue cursor = document.object().value(QStringLiteral("cursor"));
    // A missing or null cursor leaves the text empty, which listRemote takes as the last page. A
    // cursor of another type rejects the page, because treating it as the end would cut the
    // listing short.
    if (cursor.isString()) {
        page.cursor = cursor.toString();
    } else if (!cursor.isNull() && !cursor.isUndefined()) {
        return std::nullopt;
    }
    return page;
}

// Returns a key only if each part is usable. The ID, the version and the key text are required;
// the level may be absent.
std::optional<CloudJournalKey> decodeKey(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const std::optional<QString> keyID = optionalString(object, QStringLiteral("keyId"));
    const std::optional<qint64> version = CloudUsage::wholeNumber(object.value(QStringLiteral("keyVersion")));
    const std::optional<QString> keyText = optionalString(object, QStringLiteral("key"));
    // The range check comes before the cast to quint32 below, which would otherwise wrap:
    // 4294967296 would turn into version 0.
    if (!keyID || !version || *version < 0 || *version > 0xFFFFFFFFLL || !keyText) {
        return std::nullopt;
    }
    quint8 level = CloudCrypto::levelStandard;
    const QJsonValue levelValue = object.value(QStringLiteral("level"));
    // An absent or null level keeps the standard one, but a level that is present and unusable
    // rejects the key rather than falling back. The limit of 255 is what quint8 can hold.
    if (!levelValue.isUndefined() && !levelValue.isNull()) {
        const std::optional<qint64> number = CloudUsage::wholeNumber(levelValue);
        if (!number || *number < 0 || *number > 255) {
            return std::nullopt;
        }
        level = quint8(*number);
    }
    // Decoding stops at the first invalid character instead of skipping it, so damaged text does
    // not yield different key bytes. The size check then refuses text that is valid Base64 but has
    // the wrong length.
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(keyText->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != CloudCrypto::journalKeySize) {
        return std::nullopt;
    }
    return CloudJournalKey{*keyID, quint32(*version), decoded.decoded, level};
}

// Runs one exchange with the service and maps its transport failures. The
// address is always http(s), so a protocol the transport does not know, or a
// reply it cannot read as one, means that the peer does not speak HTTP.
template <typename Call> auto transported(Call&& call)
{
    // The call's result is returned unchanged; only exceptions are translated. An answer with an
    // error status is not an exception here and is left to the caller.
    try {
        return call();
    } catch (const URLError& failure) {
        if (failure.code() == URLError::unsupportedURL || failure.code() == URLError::badServerResponse) {
            throw JournalError::invalidResponse(QStringLiteral("Not an HTTP response"));
        }
        throw HTTP::mapTransportError(std::current_exception());
    } catch (...) {
        // std::current_exception works only while the exception is being handled, so the mapping
        // has to happen inside the catch block.
        throw HTTP::mapTransportError(std::current_exception());
    }
}

} // namespace

const QUrl& CloudSyncProvider::defaultBaseURL()
{
    static const QUrl url(QStringLiteral("https://api.journalglimm.app/api/v1/cloud"));
    return url;
}

// The session and the usage record must not be null, as the requests use them without a check. The
// token source may be empty, which request treats as being signed out.
CloudSyncProvider::CloudSyncProvider(QUrl baseURL, std::shared_ptr<HTTPSession> session,
                                     std::shared_ptr<CloudStorageUsage> usage, TokenSource token,
                                     qint64 maxObjectBytes)
    : m_baseURL(std::move(baseURL)), m_session(std::move(session)), m_usage(std::move(usage)),
      m_token(std::move(token)), m_maxObjectBytes(maxObjectBytes)
{
}

QString CloudSyncProvider::displayName() const
{
    return displayNameText;
}

// MARK: Addresses and checks

QString CloudSyncProvider::encode(const QString& text)
{
    // Percent-encoding leaves exactly the 66 unreserved characters as they are.
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

// Builds an address from a path that is already encoded and a query that is not. With the path
// "objects" and the prefix "a/b" the end reads "/objects?prefix=a%2Fb".
QUrl CloudSyncProvider::url(const QString& path, const QueryItems& query) const
{
    QString text = m_baseURL.toString(QUrl::FullyEncoded);
    // Trailing slashes are dropped so that a base address with or without one gives the same
    // result and no double slash.
    while (text.endsWith(u'/')) {
        text.chop(1);
    }
    text += u'/' + path;
    if (!query.isEmpty()) {
        QStringList pairs;
        for (const auto& [name, value] : query) {
            pairs.append(encode(name) + u'=' + encode(value));
        }
        text += u'?' + pairs.join(u'&');
    }
    // Strict parsing yields an invalid URL for malformed text instead of repairing it; request
    // then refuses to send it.
    return QUrl::fromEncoded(text.toLatin1(), QUrl::StrictMode);
}

// Turns an object key into a request path and is the check that downloads, uploads and removals
// share. A key must be relative, contain no backslash, have no empty, "." or ".." piece, and begin
// with one of the allowed roots.
QString CloudSyncProvider::objectPath(const QString& key)
{
    if (key.isEmpty() || key.startsWith(u'/') || key.contains(u'\\')) {
        throwInvalidKey(key);
    }
    // The split keeps empty pieces, so "a//b" and "a/b/" are both refused in the loop.
    const QStringList pieces = key.split(u'/');
    for (const QString& piece : pieces) {
        if (piece.isEmpty() || piece == QLatin1String(".") || piece == QLatin1String("..")) {
            throwInvalidKey(key);
        }
    }
    const bool allowed = std::any_of(std::begin(allowedRoots), std::end(allowedRoots),
                                     [&key](QLatin1StringView root) { return key.startsWith(root); });
    if (!allowed) {
        throwInvalidKey(key);
    }
    // Pieces are encoded one at a time so the slashes between them stay separators, while "a b"
    // becomes "a%20b". Encoding the whole key would turn its slashes into "%2F".
    QStringList encoded;
    for (const QString& piece : pieces) {
        encoded.append(encode(piece));
    }
    return QStringLiteral("objects/") + encoded.join(u'/');
}

// Looser than objectPath, because a prefix may stop anywhere: an empty one, a trailing slash and
// an unlisted root are all accepted. Only a leading slash, a backslash and "." or ".." pieces are
// refused.
void CloudSyncProvider::validatePrefix(const QString& prefix)
{
    if (prefix.startsWith(u'/') || prefix.contains(u'\\')) {
        throwInvalidKey(prefix);
    }
    for (const QString& piece : prefix.split(u'/', Qt::SkipEmptyParts)) {
        if (piece == QLatin1String(".") || piece == QLatin1String("..")) {
            throwInvalidKey(prefix);
        }
    }
}

// Refuses a file before any request is made and returns its size, which later stands in when the
// service reports none. A file of exactly maxBytes is still accepted. The storage errors name the
// file without its folder.
qint64 CloudSyncProvider::checkUploadable(const QString& path, qint64 maxBytes)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        throw JournalError::storage(QStringLiteral("File not found: ") + info.fileName());
    }
    const qint64 size = info.size();
    if (size > maxBytes) {
        throw problemError(CloudProblem::tooLarge);
    }
    QFile file(path);
    // Opening the file here makes an unreadable source fail as a storage error, not later as a
    // transport failure.
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        throw JournalError::storage(QStringLiteral("Could not read ") + info.fileName());
    }
    // Only the leading marker is read, so the cost does not grow with the file. It shows that the
    // file claims the encrypted format, not that the rest can be decrypted.
    const QByteArray start = file.read(CloudCrypto::magic.size());
    if (!CloudCrypto::isEncrypted(start)) {
        throw problemError(CloudProblem::notEncrypted);
    }
    return size;
}

// Reduces the ways of writing an ETag to the bare value, so tags from listings and uploads can be
// compared. W/"abc", "abc" and abc all give abc; a tag with nothing between its quotes gives
// nothing.
std::optional<QString> CloudSyncProvider::cleanETag(const std::optional<QString>& tag)
{
    if (!tag) {
        return std::nullopt;
    }
    // The view points into the caller's string, so trimming copies nothing until the final
    // toString.
    QStringView text = *tag;
    const auto trim = [&text](auto isTrimmed) {
        while (!text.isEmpty() && isTrimmed(text.front())) {
            text = text.sliced(1);
        }
        while (!text.isEmpty() && isTrimmed(text.back())) {
            text.chop(1);
        }
    };
    // Outer white space has to go first, or the weak mark would not be at the beginning. The
    // quotes can only be trimmed once that mark is gone.
    trim([](QChar c) { return c == u' ' || c == u'\t'; });
    if (text.startsWith(u"W/")) {
        text = text.sliced(2);
    }
    trim([](QChar c) { return c == u'"' || c == u' '; });
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text.toString();
}

// Maps a failed answer to an error, trying the rules in order. The body may be anything: without a
// readable envelope, code and message stay empty and only the status decides.
JournalError CloudSyncProvider::error(int status, const QByteArray& body)
{
    const std::optional<HTTP::ErrorEnvelope> envelope = HTTP::errorEnvelope(body);
    const QString code = envelope && envelope->code ? envelope->code->trimmed().toLower() : QString();
    const QString message = envelope && envelope->message ? envelope->message->trimmed() : QString();

    // Comes first, so a 401 means an expired session whatever code the body carries.
    if (status == 401) {
        return JournalError::plan(PlanBlock::sessionExpired);
    }
    if (code == QLatin1String("key_changed")) {
        return problemError(CloudProblem::keyChanged);
    }
    // Either the status or the code is enough, so an answer whose body was lost or replaced on the
    // way is still recognised by its 507.
    if (status == 507 || code == QLatin1String("storage_full")) {
        return problemError(CloudProblem::storageFull);
    }
    if (status == 413 || code == QLatin1String("too_large")) {
        return problemError(CloudProblem::tooLarge);
    }
    if (code == QLatin1String("not_encrypted")) {
        return problemError(CloudProblem::notEncrypted);
    }
    if (code == QLatin1String("invalid_key")) {
        // The service's message is appended, not substituted, to keep the beginning that
        // CloudProblems::recognise looks for.
        QString text = *CloudProblems::message(CloudProblem::invalidKey);
        if (!message.isEmpty()) {
            text += QStringLiteral(": ") + message;
        }
        return JournalError::sync(text);
    }
    // Placed after the named codes, so a 404 carrying "invalid_key" is reported as an invalid key
    // and not as a missing object.
    if (status == 404) {
        return JournalError::sync(notFoundText);
    }
    if (code.isEmpty()) {
        return JournalError::providerRejected(status, HTTP::errorMessage(body));
    }
    // The code leads the text: "rate_limited" with the message "slow down" gives "rate_limited:
    // slow down". The status is passed along because CloudProblems::recognise judges these errors
    // by it.
    const QString text = message.isEmpty() ? code : code + QStringLiteral(": ") + message;
    return JournalError::providerRejected(
        status, TextUnits::firstCharacters(text, HTTP::errorTextCharacterLimit).toString());
}

// MARK: Requests

HTTPRequest CloudSyncProvider::request(const QByteArray& method, const QString& path, const QueryItems& query,
                                       double timeoutSeconds) const
{
    const QUrl address = url(path, query);
    // The token source is asked for each request, so a long listing picks up a renewed token
    // between pages. A missing source, no token and a blank token all end as signed out, before
    // anything is sent.
    const QString token = m_token ? m_token().value_or(QString()).trimmed() : QString();
    if (token.isEmpty()) {
        throw JournalError::plan(PlanBlock::signedOut);
    }
    // The session token would be readable by anyone on the way otherwise.
    if (!address.isValid() || !HTTP::maySendSessionToken(address)) {
        throw JournalError::sync(QStringLiteral("The Journal Glimm Cloud address must use https"));
    }
    HTTPRequest result(address, method, timeoutSeconds);
    result.setHeader("Authorization", QByteArray("Bearer ") + token.toUtf8());
    result.setHeader("Accept", "application/json");
    // These limits suit JSON answers. The download methods raise the body limit on the returned
    // request, while the smaller limit for error answers stays.
    result.maximumBodyBytes = answerBodyBytes;
    result.maximumErrorBodyBytes = errorBodyBytes;
    return result;
}

HTTPResult CloudSyncProvider::exchange(const HTTPRequest& request, std::stop_token stop) const
{
    // The token is moved inside the lambda, which is correct only because transported runs the
    // call exactly once.
    HTTPResult result = transported([&] { return m_session->data(request, std::move(stop)); });
    if (!result.response.isHTTP()) {
        throw JournalError::invalidResponse(QStringLiteral("Not an HTTP response"));
    }
    // Recorded for error answers too. An answer without a usable header leaves the earlier count
    // in place.
    m_usage->record(result.response, QDateTime::currentDateTimeUtc());
    return result;
}

// For operations that need nothing but the body of a success; others call exchange because they
// also look at headers, truncation or particular statuses.
QByteArray CloudSyncProvider::successBody(const HTTPRequest& request, std::stop_token stop) const
{
    HTTPResult result = exchange(request, std::move(stop));
    const int status = result.response.statusCode;
    if (status < 200 || status > 299) {
        throw error(status, result.body);
    }
    return std::move(result.body);
}

// MARK: Operations

QList<RemoteObject> CloudSyncProvider::listRemote(const QString& prefix, std::stop_token stop)
{
    // Pages are fetched until one has no cursor, and the objects are returned only when the
    // listing is complete. An error or a stop on a later page discards what was gathered.
    validatePrefix(prefix);
    throwIfStopped(stop);
    QList<RemoteObject> objects;
    QSet<QString> cursorsSeen;
    QString cursor;
    for (;;) {
        QueryItems query{{QStringLiteral("prefix"), prefix}};
        if (!cursor.isEmpty()) {
            query.append({QStringLiteral("cursor"), cursor});
        }
        const HTTPResult result =
            exchange(request("GET", QStringLiteral("objects"), query, requestTimeoutSeconds), stop);
        const int status = result.response.statusCode;
        if (status < 200 || status > 299) {
            throw error(status, result.body);
        }
        // A body cut off at the limit is refused outright and not parsed, so an incomplete page
        // cannot pass for a full one.
        const std::optional<ListPage> page =
            result.response.bodyTruncated ? std::nullopt : decodeListPage(result.body);
        if (!page) {
            throw JournalError::invalidResponse(QStringLiteral("Cloud listing could not be read"));
        }
        for (const RemoteObject& item : page->items) {
            // Keys ending in a slash and keys outside the asked prefix are skipped, so callers can
            // rely on the prefix even if the service returns more.
            if (item.key.endsWith(u'/') || !item.key.startsWith(prefix)) {
                continue;
            }
            objects.append(item);
        }
        if (page->cursor.isEmpty()) {
            return objects;
        }
        // A cursor seen before would send the loop through the same pages without end. The whole
        // set is kept because a cycle may span several pages, such as A, B, A.
        if (cursorsSeen.contains(page->cursor)) {
            throw JournalError::invalidResponse(QStringLiteral("Cloud listing repeated a cursor"));
        }
        cursorsSeen.insert(page->cursor);
        throwIfStopped(stop);
        cursor = page->cursor;
    }
}

void CloudSyncProvider::download(const QString& key, const QString& destinationPath, std::stop_token stop)
{
    HTTPRequest get = request("GET", objectPath(key), {}, transferTimeoutSeconds);
    // No object can be larger; one byte more shows a peer that never stops.
    get.maximumBodyBytes = m_maxObjectBytes + 1;
    // A private file (0600 in a 0700 folder): the object is an entry's data.
    const QString scratch = PrivateScratch::createFile(QStringLiteral("cloud-download-"), QString());
    // Runs on each way out, exceptions included, so a failed transfer leaves no scratch file
    // behind.
    const auto removeScratch = qScopeGuard([&scratch] { QFile::remove(scratch); });

    // The body goes to the scratch file and not to the destination, so an existing file there is
    // untouched until the status and the size have been checked.
    const HTTPResponse response = transported([&] { return m_session->download(get, scratch, stop); });
    if (!response.isHTTP()) {
        throw JournalError::invalidResponse(QStringLiteral("Not an HTTP response"));
    }
    m_usage->record(response, QDateTime::currentDateTimeUtc());
    const int status = response.statusCode;
    if (status == 404) {
        throw JournalError::sync(notFoundText + QStringLiteral(": ") + key);
    }
    if (status < 200 || status > 299) {
        // The scratch file holds the error answer in this case, so its beginning is read back for
        // the code and message.
        throw error(status, HTTP::leadingBytes(scratch, errorBodyBytes));
    }
    // With a maximum of 100 bytes the transport may deliver 101. An object of 101 bytes is then
    // not truncated, and only the size check catches it.
    if (response.bodyTruncated || QFileInfo(scratch).size() > m_maxObjectBytes) {
        throw JournalError::invalidResponse(
            QStringLiteral("Journal Glimm Cloud sent more than any stored object holds: ") + key);
    }
    try {
        FolderSyncProvider::atomicMove(scratch, destinationPath);
    } catch (const JournalError& failure) {
        // Wrapped again so the error names the object's key along with the reason the move failed.
        throw JournalError::storage(QStringLiteral("Could not save downloaded ") + key +
                                    QStringLiteral(": ") + failure.errorDescription());
    }
}

// Returns the object in memory, or nothing when it exceeds the caller's maxBytes. An empty
// optional therefore means too large, not missing; a missing object throws.
std::optional<QByteArray> CloudSyncProvider::downloadBytes(const QString& key, qint64 maxBytes,
                                                           std::stop_token stop)
{
    HTTPRequest get = request("GET", objectPath(key), {}, transferTimeoutSeconds);
    // The smaller limit applies, and one extra byte is requested to tell an object of exactly the
    // limit from a larger one.
    const qint64 limit = std::min(maxBytes, m_maxObjectBytes);
    get.maximumBodyBytes = limit + 1;
    HTTPResult result = exchange(get, std::move(stop));
    const int status = result.response.statusCode;
    if (status == 404) {
        throw JournalError::sync(notFoundText + QStringLiteral(": ") + key);
    }
    if (status < 200 || status > 299) {
        throw error(status, result.body);
    }
    if (result.response.bodyTruncated || result.body.size() > limit) {
        // With maxBytes 10 and a larger object maximum the caller's own limit was hit, an expected
        // outcome. If the object maximum was the smaller one, the service broke its bound and that
        // is an error.
        if (limit == maxBytes) {
            return std::nullopt;
        }
        throw JournalError::invalidResponse(
            QStringLiteral("Journal Glimm Cloud sent more than any stored object holds: ") + key);
    }
    return std::move(result.body);
}

void CloudSyncProvider::upload(const QString& key, const QString& sourcePath, const QString& contentType,
                               std::stop_token stop)
{
    uploadReportingObject(key, sourcePath, contentType, std::move(stop));
}

std::optional<RemoteObject> CloudSyncProvider::uploadReportingObject(const QString& key,
                                                                     const QString& sourcePath,
                                                                     const QString& contentType,
                                                                     std::stop_token stop)
{
    // The key and the file are checked before request reads the token, so a bad argument is
    // reported even when signed out.
    const QString path = objectPath(key);
    const qint64 fileSize = checkUploadable(sourcePath, m_maxObjectBytes);
    HTTPRequest put = request("PUT", path, {}, transferTimeoutSeconds);
    // The body is sealed data, so it travels as plain bytes, and the content type given by the
    // caller goes in a header of its own.
    put.setHeader("Content-Type", "application/octet-stream");
    put.setHeader("X-GL-Content-Type", contentType.toUtf8());
    // Streamed from disk; the transport sends the file's size as its length.
    put.bodyFile = sourcePath;
    const HTTPResult result = exchange(put, std::move(stop));
    const int status = result.response.statusCode;
    if (status < 200 || status > 299) {
        throw error(status, result.body);
    }

    // Any answer body is accepted; one that is not the JSON counts as empty.
    QJsonObject answer;
    const QJsonDocument document = QJsonDocument::fromJson(result.body);
    if (document.isObject()) {
        answer = document.object();
    }
    // By this point the upload has succeeded, so an unreadable answer must not turn it into a
    // failure. The size falls back to that of the local file, and the ETag to the response header.
    const std::optional<qint64> size = CloudUsage::wholeNumber(answer.value(QStringLiteral("size")));
    std::optional<QString> etag = optionalString(answer, QStringLiteral("etag"));
    if (!etag) {
        if (const std::optional<QByteArray> header = result.response.header("ETag")) {
            etag = QString::fromUtf8(*header);
        }
    }
    return RemoteObject{key, size.value_or(fileSize), std::nullopt, cleanETag(etag)};
}

void CloudSyncProvider::remove(const QString& key, std::stop_token stop)
{
    const HTTPRequest del = request("DELETE", objectPath(key), {}, requestTimeoutSeconds);
    try {
        successBody(del, std::move(stop));
    } catch (const JournalError& failure) {
        // An object that is already gone counts as removed, so repeating a removal after a lost
        // answer succeeds. Other errors are rethrown unchanged.
        if (failure.kind() == JournalError::Kind::sync && failure.text().startsWith(notFoundText)) {
            return;
        }
        throw;
    }
}

CloudUsage CloudSyncProvider::fetchUsage(std::stop_token stop)
{
    const QByteArray body =
        successBody(request("GET", QStringLiteral("usage"), {}, requestTimeoutSeconds), std::move(stop));
    const std::optional<CloudUsage> usage = CloudUsage::fromJSON(body);
    if (!usage) {
        throw JournalError::invalidResponse(QStringLiteral("Cloud usage could not be read"));
    }
    // The exchange has already recorded the count from the header; the figures in the body now
    // replace it. A body that cannot be read throws before this and leaves the header's count
    // standing.
    m_usage->set(usage->bytesUsed, usage->bytesIncluded, QDateTime::currentDateTimeUtc());
    return *usage;
}

CloudJournalKey CloudSyncProvider::fetchKey(std::stop_token stop)
{
    const QByteArray body =
        successBody(request("GET", QStringLiteral("key"), {}, requestTimeoutSeconds), std::move(stop));
    // The error text is fixed and quotes nothing from the body, which may hold key material.
    const std::optional<CloudJournalKey> key = decodeKey(body);
    if (!key) {
        throw JournalError::invalidResponse(QStringLiteral("The journal key could not be read"));
    }
    return *key;
}

} // namespace jg
