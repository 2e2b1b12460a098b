#include "JournalServices/Secrets/KeychainSecretStore.h"

#include "JournalCore/Support/Log.h"
#include "JournalCore/Support/TextUnits.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <QMutex>
#include <thread>

// GLib names a struct member "signals", which Qt defines as a keyword macro;
// nothing below declares Qt signals.
#undef signals
#include <libsecret/secret.h>

namespace jg {

namespace {

// Only the two attributes are matched, not the schema name, so an item made
// by another tool (secret-tool store service JournalGlimm account …) counts.
const SecretSchema& itemSchema()
{
    static const SecretSchema schema = {
        "org.journalglimm.Password",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    };
    return schema;
}

// libsecret does not document its shared service object as safe for
// concurrent use, and keychain calls are rare: one at a time.
QMutex keychainMutex;
std::atomic_bool unavailabilityLogged = false;

// Cancels the call's GCancellable when the deadline passes, so a prompt that
// never appears or a daemon that never answers cannot hold the caller.
class CallDeadline {
public:
    explicit CallDeadline(std::chrono::milliseconds timeout) : m_cancellable(g_cancellable_new())
    {
        m_watchdog = std::thread([this, timeout] {
            std::unique_lock lock(m_mutex);
            if (!m_finished.wait_for(lock, timeout, [this] { return m_done; })) {
                g_cancellable_cancel(m_cancellable);
            }
        });
    }
    CallDeadline(const CallDeadline&) = delete;
    CallDeadline& operator=(const CallDeadline&) = delete;
    ~CallDeadline()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_finished.notify_all();
        m_watchdog.join();
        g_object_unref(m_cancellable);
    }
    GCancellable* cancellable() const { return m_cancellable; }

private:
    GCancellable* m_cancellable;
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
    std::thread m_watchdog;
};

struct ErrorHolder {
    GError* error = nullptr;
    ~ErrorHolder() { g_clear_error(&error); }
    int code() const { return error ? error->code : 0; }
    QString message() const { return error ? QString::fromUtf8(error->message) : QString(); }
};

struct Attributes {
    GHashTable* table;
    Attributes(const QString& service, SecretKey key)
        : table(secret_attributes_build(&itemSchema(), "service", service.toUtf8().constData(), "account",
                                        SecretKeys::rawValue(key).toUtf8().constData(), nullptr))
    {
    }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    ~Attributes() { g_hash_table_unref(table); }
};

// The process's shared service object with an open session, or null.
SecretService* connectedService(GCancellable* cancellable, ErrorHolder& error)
{
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable, &error.error);
    if (!service && !unavailabilityLogged.exchange(true)) {
        log(QStringLiteral("keychain: not available, secrets come from the environment only: ") +
            error.message());
    }
    return service;
}

// After a failure the shared object may hold a session the daemon no longer
// knows (the daemon restarted): drop it so the next call connects afresh.
void forgetServiceAfterFailure(SecretService* service)
{
    if (service) {
        g_object_unref(service);
    }
    secret_service_disconnect();
}

std::optional<QString> decodedSecret(SecretValue* value)
{
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    const std::optional<QString> text = TextUnits::strictUtf8(QByteArrayView(bytes, qsizetype(length)));
    if (!text) {
        return std::nullopt;
    }
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service, std::chrono::milliseconds timeout)
    : m_service(std::move(service)), m_timeout(timeout)
{
}

std::optional<QString> KeychainSecretStore::secret(SecretKey key) const
{
    QMutexLocker lock(&keychainMutex);
    const CallDeadline deadline(m_timeout);
    ErrorHolder error;
    SecretService* service = connectedService(deadline.cancellable(), error);
    if (!service) {
        return std::nullopt;
    }
    const Attributes attributes(m_service, key);
    // No SECRET_SEARCH_UNLOCK: a locked keyring reads as empty instead of prompting.
    GList* items =
        secret_service_search_sync(service, &itemSchema(), attributes.table,
                                   SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
                                   deadline.cancellable(), &error.error);
    if (error.error) {
        log(QStringLiteral("keychain: lookup failed (status %1)").arg(error.code()));
        forgetServiceAfterFailure(service);
        return std::nullopt;
    }
    std::optional<QString> result;
    for (GList* item = items; item && !result; item = item->next) {
        if (SecretValue* value = secret_item_get_secret(SECRET_ITEM(item->data))) {
            result = decodedSecret(value);
            secret_value_unref(value);
        }
    }
    g_list_free_full(items, g_object_unref);
    g_object_unref(service);
    return result;
}

void KeychainSecretStore::setSecret(const std::optional<QString>& value, SecretKey key)
{
    const QString trimmed = value.value_or(QString()).trimmed();
    const QString account = SecretKeys::rawValue(key);

    QMutexLocker lock(&keychainMutex);
    const CallDeadline deadline(m_timeout);
    ErrorHolder error;
    SecretService* service = connectedService(deadline.cancellable(), error);
    const QString failure = trimmed.isEmpty() ? QStringLiteral("Keychain delete failed")
                                              : QStringLiteral("Keychain write failed");
    if (!service) {
        throw JournalError::storage(failure + QStringLiteral(" (status %1)").arg(error.code()));
    }
    const Attributes attributes(m_service, key);
    if (trimmed.isEmpty()) {
        // FALSE without an error means there was nothing to delete, which is fine.
        secret_service_clear_sync(service, &itemSchema(), attributes.table, deadline.cancellable(),
                                  &error.error);
    } else {
        const QByteArray bytes = trimmed.toUtf8();
        SecretValue* secretValue = secret_value_new(bytes.constData(), bytes.size(), "text/plain");
        const QByteArray label = (QStringLiteral("Journal Glimm: ") + account).toUtf8();
        // Storing replaces an item with the same attributes in the collection.
        secret_service_store_sync(service, &itemSchema(), attributes.table, SECRET_COLLECTION_DEFAULT,
                                  label.constData(), secretValue, deadline.cancellable(), &error.error);
        secret_value_unref(secretValue);
    }
    if (error.error) {
        // The daemon's message names the failure, never the secret.
        log(failure.toLower().replace(QStringLiteral("keychain "), QStringLiteral("keychain: ")) +
            QStringLiteral(" for %1: %2").arg(account, error.message()));
        const int code = error.code();
        forgetServiceAfterFailure(service);
        throw JournalError::storage(failure + QStringLiteral(" (status %1)").arg(code));
    }
    g_object_unref(service);
}

} // namespace jg
