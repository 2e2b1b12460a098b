#pragma once

#include "JournalCore/Support/SecretStore.h"

#include <memory>
#include <QList>
#include <QStringList>

namespace jg {

// Keeps the process-wide list of known secret values (Redaction::knownSecrets)
// current, so that the log masks the same values on standard error and in its
// file from the first line on. Several holders contribute (the secret store,
// the account's token store), each under its own name.
namespace KnownSecrets {

// The values of the store's slots that redaction can mask: each value as
// stored and trimmed, at least eight characters long, in slot order, once.
QStringList valuesOf(const SecretStore& store);

// Adds what `source` holds now to what it held before and publishes the
// union of all sources. Values once published stay masked for the life of
// the process, so a replaced or removed key is still never logged. Callable
// from any thread.
void publish(const QString& source, const QStringList& values);

} // namespace KnownSecrets

// Wraps a secret store and publishes its values as known secrets when it is
// made and again after every write, so a key the user enters is masked from
// the next log line on, not only after some later refresh. Construction reads
// every slot: with a keychain behind it, make it where a blocking read is
// acceptable (start-up, before the first log line).
class PublishingSecretStore final : public SecretStore {
public:
    PublishingSecretStore(std::shared_ptr<SecretStore> inner, QString source);

    std::optional<QString> secret(SecretKey key) const override;
    // Writes through and republishes, also when the write throws (part of it
    // may have happened); the error is passed on.
    void setSecret(const std::optional<QString>& value, SecretKey key) override;

    // Publishes the current values again (after the inner store changed
    // behind this wrapper's back).
    void republish() const;

    const std::shared_ptr<SecretStore>& inner() const { return m_inner; }

private:
    std::shared_ptr<SecretStore> m_inner;
    QString m_source;
};

} // namespace jg
