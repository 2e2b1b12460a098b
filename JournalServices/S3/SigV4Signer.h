#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

namespace jg {

// Signs one HTTP request for an S3-compatible object store with AWS Signature
// Version 4 in the Authorization header ("AWS4-HMAC-SHA256"). A signer is a
// plain value built per request from the storage keys; signing keeps no state
// and may run on any thread at once. Nothing is validated: empty keys or an odd
// method still give a well-formed result, which the store then refuses.
class SigV4Signer {
public:
    // Name/value pairs in the caller's order, not yet percent-encoded.
    using QueryItems = QList<QPair<QString, QString>>;
    // Header name/value pairs as they go on the request.
    using Headers = QList<QPair<QString, QString>>;

    struct Signed {
        // What the caller sets on the request: the passed headers except
        // "host" (the transport writes it from the URL), then "x-amz-date",
        // "x-amz-content-sha256" and "Authorization".
        Headers headers;
        QString canonicalRequest;
        QString stringToSign;
        // 64 lower-case hexadecimal digits.
        QString signature;

        bool operator==(const Signed&) const = default;
    };

    // The payload hash of a request without a body: SHA-256 of no bytes.
    static constexpr QLatin1StringView emptyPayloadHash{
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"};

    SigV4Signer(QString accessKey, QString secretKey, QString region, QString service);

    const QString& accessKey() const { return m_accessKey; }
    const QString& region() const { return m_region; }
    const QString& service() const { return m_service; }

    // `encodedPath` is used verbatim ("/" when empty): encode it with
    // uriEncode(path, true). Every passed header is signed, "host" at least.
    // `payloadHash` is the lower-case hex SHA-256 of the body, used verbatim.
    // `date` is any QDateTime of the signing instant; only the instant counts,
    // never the machine's zone or locale.
    Signed sign(const QString& method, const QString& encodedPath, const QueryItems& query,
                const Headers& headers, const QString& payloadHash, const QDateTime& date) const;

    // Percent-encodes the UTF-8 bytes of `text`: letters, digits and "-_.~"
    // stay, "/" stays when `keepSlash`, every other byte becomes "%XX" with
    // upper-case digits (a blank is "%20", never "+").
    static QString uriEncode(QStringView text, bool keepSlash);

    // Names and values encoded (slashes too), ordered by name and then by
    // value, written "name=value" (the "=" even for an empty value) and joined
    // with "&"; empty for no pairs. The same text serves as the query string
    // of the request URL, so what is sent is exactly what is signed.
    static QString canonicalQuery(const QueryItems& pairs);

private:
    QString m_accessKey;
    // Only ever used to derive the signing key; never written anywhere.
    QString m_secretKey;
    QString m_region;
    QString m_service;
};

} // namespace jg
