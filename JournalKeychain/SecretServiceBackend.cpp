// The keychain module's code: the Secret Service through libsecret, and the
// one entry point through which KeychainItems finds it
// (jg_secret_service_calls).
#include "JournalCore/Modules/LoadableModule.h"
#include "JournalServices/Secrets/SecretServiceCalls.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <thread>

// GLib names a struct member "signals", which Qt defines as a keyword macro;
// nothing below declares Qt signals.
#undef signals
#include <libsecret/secret.h>

namespace jg {

namespace {

using namespace KeychainItems;

void (*moduleLog)(const QString& line) = nullptr;

void log(const QString& line)
{
    if (moduleLog) {
        moduleLog(line);
    }
}

// Only the two attributes are matched, not the schema name, so an item made
// by another tool counts.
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

std::atomic_bool unavailabilityLogged = false;

// Bridges the caller's stop to the GCancellable libsecret watches.
class Cancellation {
public:
    explicit Cancellation(std::stop_token stop) : m_cancellable(g_cancellable_new())
    {
        m_callback.emplace(std::move(stop), [this] { g_cancellable_cancel(m_cancellable); });
    }
    Cancellation(const Cancellation&) = delete;
    Cancellation& operator=(const Cancellation&) = delete;
    ~Cancellation()
    {
        // The caller gives up on another thread, whose stop may be cancelling
        // right now while this call, woken by it, ends: the callback is taken
        // off (waiting for it to finish) before the object it cancels goes.
        m_callback.reset();
        g_object_unref(m_cancellable);
    }
    GCancellable* cancellable() const { return m_cancellable; }
    bool requested() const { return g_cancellable_is_cancelled(m_cancellable); }

private:
    GCancellable* m_cancellable;
    std::optional<std::stop_callback<std::function<void()>>> m_callback;
};

struct Attributes {
    GHashTable* table;
    explicit Attributes(const KeychainItem& item)
        : table(secret_attributes_build(&itemSchema(), "service", item.service.toUtf8().constData(),
                                        "account", item.account.toUtf8().constData(), nullptr))
    {
    }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    ~Attributes() { g_hash_table_unref(table); }
};

struct ItemList {
    GList* items = nullptr;
    ItemList() = default;
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;
    ~ItemList() { g_list_free_full(items, g_object_unref); }
};

// One exchange with the Secret Service: the caller's cancellation and the
// shared service object once connected.
class Exchange {
public:
    explicit Exchange(std::stop_token stop) : m_cancellation(std::move(stop)) {}
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;
    ~Exchange()
    {
        g_clear_error(&error);
        if (m_service) {
            g_object_unref(m_service);
        }
    }

    // The connected service, or null (with `error` set) when there is none.
    SecretService* connect()
    {
        m_service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable(), &error);
        // The bus connection being made is shared by every call of the
        // process: one given up at another call's deadline is made again for
        // this call, within its own deadline. The pause keeps a connection
        // still failing for the other call from spinning this thread.
        while (!m_service && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) &&
               !m_cancellation.requested()) {
            g_clear_error(&error);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            m_service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable(), &error);
        }
        if (!m_service && !m_cancellation.requested() && !unavailabilityLogged.exchange(true)) {
            log(QStringLiteral("keychain: not available, secrets come from the environment only: ") +
                message());
        }
        return m_service;
    }

    GCancellable* cancellable() const { return m_cancellation.cancellable(); }

    // The stable code of the failure that just happened.
    int failureStatus() const
    {
        if (m_cancellation.requested()) {
            return Status::timedOut;
        }
        if (!m_service || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
            g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
            return Status::noService;
        }
        if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED)) {
            return Status::locked;
        }
        return Status::failed;
    }

    // The daemon's message names the failure, never the secret.
    QString message() const
    {
        return error ? QString::fromUtf8(error->message) : QStringLiteral("no details");
    }

    // Logs the failure and throws it as a storage error. After a failure the
    // shared object may hold a session the daemon no longer knows (the daemon
    // restarted): it is dropped so the next call connects afresh.
    [[noreturn]] void fail(const QString& what, const KeychainItem& item, int status)
    {
        const QString reason =
            error || status != Status::locked ? message() : QStringLiteral("the keyring stayed locked");
        log(QStringLiteral("keychain: %1 failed for %2 (status %3): %4")
                .arg(what, item.account, QString::number(status), reason));
        if (m_service) {
            g_object_unref(m_service);
            m_service = nullptr;
            secret_service_disconnect();
        }
        throw SecretServiceCalls::Failed(status);
    }

    GError* error = nullptr;

private:
    Cancellation m_cancellation;
    SecretService* m_service = nullptr;
};

struct Value {
    SecretValue* value;
    explicit Value(const QByteArray& data)
        : value(secret_value_new(data.constData(), data.size(), "text/plain"))
    {
    }
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    ~Value() { secret_value_unref(value); }
};

class SecretServiceBackend final : public SecretServiceCalls {
public:
    void setLog(void (*log)(const QString& line)) override { moduleLog = log; }
    QList<QByteArray> secrets(const KeychainItem& item, std::stop_token stop) override;
    bool isAvailable(std::stop_token stop) override;
    void store(const KeychainItem& item, const QString& label, const QByteArray& data,
               std::stop_token stop) override;
    void remove(const KeychainItem& item, std::stop_token stop) override;
};

QList<QByteArray> SecretServiceBackend::secrets(const KeychainItem& item, std::stop_token stop)
{
    Exchange exchange(std::move(stop));
    SecretService* service = exchange.connect();
    if (!service) {
        return {};
    }
    const Attributes attributes(item);
    // No SECRET_SEARCH_UNLOCK: a locked keyring reads as empty instead of prompting.
    ItemList found;
    found.items =
        secret_service_search_sync(service, &itemSchema(), attributes.table,
                                   SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
                                   exchange.cancellable(), &exchange.error);
    if (exchange.error) {
        log(QStringLiteral("keychain: lookup failed for %1 (status %2)")
                .arg(item.account, QString::number(exchange.failureStatus())));
        secret_service_disconnect();
        return {};
    }
    QList<QByteArray> secrets;
    for (GList* entry = found.items; entry; entry = entry->next) {
        if (SecretValue* value = secret_item_get_secret(SECRET_ITEM(entry->data))) {
            gsize length = 0;
            const gchar* bytes = secret_value_get(value, &length);
            secrets.append(QByteArray(bytes, qsizetype(length)));
            secret_value_unref(value);
        }
    }
    return secrets;
}

bool SecretServiceBackend::isAvailable(std::stop_token stop)
{
    Exchange exchange(std::move(stop));
    return exchange.connect() != nullptr;
}

void SecretServiceBackend::store(const KeychainItem& item, const QString& label, const QByteArray& data,
                                 std::stop_token stop)
{
    const QString what = QStringLiteral("write");
    Exchange exchange(std::move(stop));
    SecretService* service = exchange.connect();
    if (!service) {
        exchange.fail(what, item, exchange.failureStatus());
    }
    const Attributes attributes(item);
    const Value value(data);

    // Existing items are updated in place, so they keep their label and
    // collection, and the item a read finds is the item written.
    ItemList found;
    found.items = secret_service_search_sync(service, &itemSchema(), attributes.table,
                                             SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK),
                                             exchange.cancellable(), &exchange.error);
    if (exchange.error) {
        exchange.fail(what, item, exchange.failureStatus());
    }
    for (GList* entry = found.items; entry; entry = entry->next) {
        SecretItem* existing = SECRET_ITEM(entry->data);
        if (secret_item_get_locked(existing)) {
            exchange.fail(what, item,
                          exchange.failureStatus() == Status::timedOut ? Status::timedOut : Status::locked);
        }
        if (!secret_item_set_secret_sync(existing, value.value, exchange.cancellable(), &exchange.error)) {
            exchange.fail(what, item, exchange.failureStatus());
        }
    }
    if (found.items) {
        return;
    }
    const QByteArray labelBytes = label.toUtf8();
    if (!secret_service_store_sync(service, &itemSchema(), attributes.table, SECRET_COLLECTION_DEFAULT,
                                   labelBytes.constData(), value.value, exchange.cancellable(),
                                   &exchange.error)) {
        int status = exchange.failureStatus();
        // A dismissed unlock prompt fails without an error.
        if (!exchange.error && status == Status::failed) {
            status = Status::locked;
        }
        exchange.fail(what, item, status);
    }
}

void SecretServiceBackend::remove(const KeychainItem& item, std::stop_token stop)
{
    const QString what = QStringLiteral("delete");
    Exchange exchange(std::move(stop));
    SecretService* service = exchange.connect();
    if (!service) {
        exchange.fail(what, item, exchange.failureStatus());
    }
    const Attributes attributes(item);
    // FALSE without an error means there was nothing to delete, which is fine.
    secret_service_clear_sync(service, &itemSchema(), attributes.table, exchange.cancellable(),
                              &exchange.error);
    if (exchange.error) {
        exchange.fail(what, item, exchange.failureStatus());
    }
}

} // namespace

} // namespace jg

extern "C" __attribute__((visibility("default"))) jg::SecretServiceCalls* jg_secret_service_calls(int version)
{
    return jg::LoadableModule::moduleInterface<jg::SecretServiceCalls, jg::SecretServiceBackend>(version);
}
