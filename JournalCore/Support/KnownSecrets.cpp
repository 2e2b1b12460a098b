#include "JournalCore/Support/KnownSecrets.h"

#include "JournalCore/Support/Redaction.h"

#include <QMap>
#include <QMutex>

namespace jg {

namespace {

// Shorter values would mask ordinary words; redaction ignores them too.
constexpr qsizetype minimumSecretLength = 8;

QBasicMutex sourcesMutex;
// Never destroyed, so a thread still logging while the process exits reads it safely.
QMap<QString, QStringList>& sources()
{
    static auto* const bySource = new QMap<QString, QStringList>;
    return *bySource;
}

void appendOnce(QStringList& values, const QString& value)
{
    if (value.size() >= minimumSecretLength && !values.contains(value)) {
        values.append(value);
    }
}

} // namespace

QStringList KnownSecrets::valuesOf(const SecretStore& store)
{
    QStringList values;
    for (const SecretKey key : SecretKeys::allCases) {
        if (const std::optional<QString> value = store.secret(key)) {
            appendOnce(values, *value);
            appendOnce(values, value->trimmed());
        }
    }
    return values;
}

void KnownSecrets::publish(const QString& source, const QStringList& values)
{
    // Held across the publication so that two publishers cannot overtake each
    // other and leave an older union in place.
    QMutexLocker lock(&sourcesMutex);
    // A value that was replaced or removed stays masked: a line may still
    // quote an old key, and it is no less secret for being retired.
    QStringList& known = sources()[source];
    for (const QString& value : values) {
        appendOnce(known, value);
    }
    QStringList all;
    for (const QStringList& part : std::as_const(sources())) {
        for (const QString& value : part) {
            appendOnce(all, value);
        }
    }
    Redaction::setKnownSecrets(all);
}

PublishingSecretStore::PublishingSecretStore(std::shared_ptr<SecretStore> inner, QString source)
    : m_inner(std::move(inner)), m_source(std::move(source))
{
    republish();
}

std::optional<QString> PublishingSecretStore::secret(SecretKey key) const
{
    return m_inner->secret(key);
}

void PublishingSecretStore::setSecret(const std::optional<QString>& value, SecretKey key)
{
    try {
        m_inner->setSecret(value, key);
    } catch (...) {
        republish();
        throw;
    }
    republish();
}

void PublishingSecretStore::republish() const
{
    KnownSecrets::publish(m_source, KnownSecrets::valuesOf(*m_inner));
}

} // namespace jg
