#pragma once

#include <iosfwd>
#include <optional>
#include <QByteArray>
#include <QString>

namespace jg {

struct CloudJournalKey;

// The account's journal key as this computer keeps it, stored as compact
// JSON text in the secret slot "GL_JOURNAL_KEY": {"accountId", "keyId",
// "keyVersion", "key"}. Printing and logging use description(), which never
// shows the key or the account id.
struct CloudKeyRecord {
    // The account the key was fetched for.
    QString accountId;
    // The service's identifier of the key.
    QString keyId;
    // The version every file sealed with the key carries.
    quint32 keyVersion = 0;
    // The 32 key bytes in standard Base64 (44 characters).
    QString key;

    // The record of a key fetched for `accountId`.
    static CloudKeyRecord fromKey(const QString& accountId, const CloudJournalKey& key);

    // The stored form: compact UTF-8 JSON with exactly the four keys.
    QByteArray toJSON() const;
    // The stored form read back: nothing unless the text is a JSON object
    // with the four keys of their types ("keyVersion" a whole number within
    // 0…4294967295) and "key" is strict Base64 of exactly 32 bytes. Further
    // keys are ignored.
    static std::optional<CloudKeyRecord> decode(const QString& text);

    // The key bytes; empty unless `key` is strict Base64.
    QByteArray keyBytes() const;

    // "CloudKeyRecord(<keyId>, version <n>, <redacted>)".
    QString description() const;

    bool operator==(const CloudKeyRecord&) const = default;
};

// Test printers print the redacted form too.
void PrintTo(const CloudKeyRecord& record, std::ostream* out);

} // namespace jg
