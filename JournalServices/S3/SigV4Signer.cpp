#include "JournalServices/S3/SigV4Signer.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <QByteArray>
#include <QStringList>
#include <utility>

namespace jg {

namespace {

constexpr QLatin1StringView algorithm{"AWS4-HMAC-SHA256"};
constexpr QLatin1StringView dateHeader{"x-amz-date"};
constexpr QLatin1StringView payloadHashHeader{"x-amz-content-sha256"};
constexpr QLatin1StringView authorizationHeader{"Authorization"};

// Written from the instant's UTC fields, so the text never goes through the
// user's locale, zone, calendar or clock format.
QString requestTime(const QDateTime& date)
{
    const QDateTime utc = date.toUTC();
    const QDate day = utc.date();
    const QTime time = utc.time();
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", day.year(), day.month(), day.day(),
                  time.hour(), time.minute(), time.second());
    return QString::fromLatin1(text);
}

QByteArray sha256(QByteArrayView bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Hashing a buffer in memory cannot fail short of a broken library.
    EVP_Digest(bytes.data(), size_t(bytes.size()), digest, &length, EVP_sha256(), nullptr);
    return QByteArray(reinterpret_cast<const char*>(digest), int(length));
}

QByteArray hmacSHA256(const QByteArray& key, const QString& text)
{
    const QByteArray message = text.toUtf8();
    unsigned char code[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.constData(), int(key.size()),
         reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()), code, &length);
    return QByteArray(reinterpret_cast<const char*>(code), int(length));
}

// Blanks, tabs and the other Unicode space separators; line breaks are not
// among them.
bool isEdgeWhiteSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Trimmed at both ends, runs of U+0020 inside collapsed to one; a tab inside
// the value stays as it is.
QString canonicalHeaderValue(const QString& raw)
{
    qsizetype begin = 0;
    qsizetype end = raw.size();
    while (begin < end && isEdgeWhiteSpace(raw[begin])) {
        ++begin;
    }
    while (end > begin && isEdgeWhiteSpace(raw[end - 1])) {
        --end;
    }
    QString collapsed;
    collapsed.reserve(end - begin);
    for (const QStringView piece :
         QStringView(raw).sliced(begin, end - begin).split(u' ', Qt::SkipEmptyParts)) {
        if (!collapsed.isEmpty()) {
            collapsed += u' ';
        }
        collapsed += piece;
    }
    return collapsed;
}

bool isSignerHeader(const QString& lowerName)
{
    return lowerName == dateHeader || lowerName == payloadHashHeader ||
           lowerName == QLatin1StringView("authorization");
}

} // namespace

SigV4Signer::SigV4Signer(QString accessKey, QString secretKey, QString region, QString service)
    : m_accessKey(std::move(accessKey)), m_secretKey(std::move(secretKey)), m_region(std::move(region)),
      m_service(std::move(service))
{
}

SigV4Signer::Signed SigV4Signer::sign(const QString& method, const QString& encodedPath,
                                      const QueryItems& query, const Headers& headers,
                                      const QString& payloadHash, const QDateTime& date) const
{
    const QString time = requestTime(date);
    const QString dateStamp = time.left(8);

    // std::map orders the lower-case names by UTF-16 code units, which for
    // header names (ASCII) is byte order. Of two names differing only in
    // case, the later value wins.
    std::map<QString, QString> canonicalHeaders;
    for (const auto& [name, value] : headers) {
        canonicalHeaders[name.toLower()] = canonicalHeaderValue(value);
    }
    canonicalHeaders[dateHeader] = time;
    canonicalHeaders[payloadHashHeader] = payloadHash;

    QString headerBlock;
    QStringList signedNames;
    for (const auto& [name, value] : canonicalHeaders) {
        headerBlock += name + u':' + value + u'\n';
        signedNames.append(name);
    }
    const QString signedHeaders = signedNames.join(u';');

    Signed result;
    result.canonicalRequest =
        QStringList{method.toUpper(),      encodedPath.isEmpty() ? QStringLiteral("/") : encodedPath,
                    canonicalQuery(query), headerBlock,
                    signedHeaders,         payloadHash}
            .join(u'\n');

    const QString scope = dateStamp + u'/' + m_region + u'/' + m_service + QLatin1StringView("/aws4_request");
    result.stringToSign = QStringList{algorithm, time, scope,
                                      QString::fromLatin1(sha256(result.canonicalRequest.toUtf8()).toHex())}
                              .join(u'\n');

    QByteArray key = QByteArrayLiteral("AWS4") + m_secretKey.toUtf8();
    for (const QString& step : {dateStamp, m_region, m_service, QStringLiteral("aws4_request")}) {
        key = hmacSHA256(key, step);
    }
    result.signature = QString::fromLatin1(hmacSHA256(key, result.stringToSign).toHex());

    // The transport writes the host from the URL, which is the signed one. The
    // signer's own headers replace any passed under the same name in any
    // case, so the request never carries two differing copies.
    for (const auto& [name, value] : headers) {
        const QString lowerName = name.toLower();
        if (lowerName != QLatin1StringView("host") && !isSignerHeader(lowerName)) {
            result.headers.append({name, value});
        }
    }
    result.headers.append({dateHeader, time});
    result.headers.append({payloadHashHeader, payloadHash});
    result.headers.append({authorizationHeader, algorithm + QLatin1StringView(" Credential=") + m_accessKey +
                                                    u'/' + scope + QLatin1StringView(", SignedHeaders=") +
                                                    signedHeaders + QLatin1StringView(", Signature=") +
                                                    result.signature});
    return result;
}

QString SigV4Signer::uriEncode(QStringView text, bool keepSlash)
{
    // Qt leaves exactly the unreserved characters of RFC 3986 (letters,
    // digits, "-._~") as they are and writes upper-case escapes.
    return QString::fromLatin1(
        text.toUtf8().toPercentEncoding(keepSlash ? QByteArrayLiteral("/") : QByteArray()));
}

QString SigV4Signer::canonicalQuery(const QueryItems& pairs)
{
    QList<QPair<QString, QString>> encoded;
    encoded.reserve(pairs.size());
    for (const auto& [name, value] : pairs) {
        encoded.append({uriEncode(name, false), uriEncode(value, false)});
    }
    // The encoded texts are ASCII, so QString's code-unit order is byte order.
    std::stable_sort(encoded.begin(), encoded.end());
    QStringList written;
    written.reserve(encoded.size());
    for (const auto& [name, value] : encoded) {
        written.append(name + u'=' + value);
    }
    return written.join(u'&');
}

} // namespace jg
