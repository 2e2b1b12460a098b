/*
 * Converts a journal key to JSON text and back, treating stored text as input that may be damaged.
 * A fetched key passes through fromKey() and toJSON(); decode() checks types, version range and
 * key encoding before it builds a record, so a caller gets a complete record or nothing. decode()
 * and keyBytes() share one strict Base64 reader and therefore agree on what counts as a key.
 */
#include "JournalGlimm/Sync/CloudKeyRecord.h"

#include "JournalCore/Sync/CloudCrypto.h"
#include "JournalServices/Cloud/CloudJournalKey.h"
#include "JournalServices/Cloud/CloudUsage.h"

#include <limits>
#include <ostream>
#include <QJsonDocument>
#include <QJsonObject>

namespace jg {

namespace {

const QString accountIdKey = QStringLiteral("accountId");
const QString keyIdKey = QStringLiteral("keyId");
const QString keyVersionKey = QStringLiteral("keyVersion");
const QString keyKey = QStringLiteral("key");

// Standard Base64 exactly as an encoder writes it: padded, no white space,
// no line breaks, no stray bits. Anything else is no key at all.
std::optional<QByteArray> strictBase64(const QString& text)
{
    const QByteArray encoded = text.toLatin1();
    // toLatin1() substitutes characters outside Latin-1, so converting back and comparing keeps
    // the decoder from judging a different string.
    if (QString::fromLatin1(encoded) != text) {
        return std::nullopt;
    }
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    // The byte "A" encodes as "QQ==", so unpadded "QQ" and "QR==" with its stray bits are refused
    // here even where the decoder takes them.
    if (!decoded || decoded.decoded.toBase64() != encoded) {
        return std::nullopt;
    }
    return decoded.decoded;
}

} // namespace

CloudKeyRecord CloudKeyRecord::fromKey(const QString& accountId, const CloudJournalKey& key)
{
    return CloudKeyRecord{accountId, key.keyID, key.keyVersion, QString::fromLatin1(key.keyBase64())};
}

QByteArray CloudKeyRecord::toJSON() const
{
    // QJsonValue has no constructor for quint32, and qint64 holds its whole range.
    const QJsonObject object{
        {accountIdKey, accountId}, {keyIdKey, keyId}, {keyVersionKey, qint64(keyVersion)}, {keyKey, key}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<CloudKeyRecord> CloudKeyRecord::decode(const QString& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const QJsonValue accountId = object.value(accountIdKey);
    const QJsonValue keyId = object.value(keyIdKey);
    const std::optional<qint64> version = CloudUsage::wholeNumber(object.value(keyVersionKey));
    const QJsonValue key = object.value(keyKey);
    // A missing member reads as undefined and fails isString() like a wrong type. The version is
    // compared before it is narrowed: 4294967296 would become 0 in the cast below.
    if (!accountId.isString() || !keyId.isString() || !key.isString() || !version || *version < 0 ||
        *version > qint64(std::numeric_limits<quint32>::max())) {
        return std::nullopt;
    }
    const std::optional<QByteArray> bytes = strictBase64(key.toString());
    if (!bytes || bytes->size() != CloudCrypto::journalKeySize) {
        return std::nullopt;
    }
    return CloudKeyRecord{accountId.toString(), keyId.toString(), quint32(*version), key.toString()};
}

QByteArray CloudKeyRecord::keyBytes() const
{
    return strictBase64(key).value_or(QByteArray());
}

QString CloudKeyRecord::description() const
{
    return QStringLiteral("CloudKeyRecord(") + keyId + QStringLiteral(", version ") +
           QString::number(keyVersion) + QStringLiteral(", <redacted>)");
}

void PrintTo(const CloudKeyRecord& record, std::ostream* out)
{
    *out << record.description().toStdString();
}

} // namespace jg
