#include "JournalServices/Secrets/KeychainItems.h"

#include "JournalCore/Support/JournalError.h"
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

namespace jg::KeychainItems {

namespace {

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
    // Only the deadline ever cancels.
    bool hasPassed() const { return g_cancellable_is_cancelled(m_cancellable); }

private:
    GCancellable* m_cancellable;
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
    std::thread m_watchdog;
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

// One exchange with the Secret Service: holds the process-wide lock and the
// deadline for its whole life, and the shared service object once connected.
class Exchange {
public:
    explicit Exchange(std::chrono::milliseconds timeout) : m_lock(&keychainMutex), m_deadline(timeout) {}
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
        if (!m_service && !m_deadline.hasPassed() && !unavailabilityLogged.exchange(true)) {
            log(QStringLiteral("keychain: not available, secrets come from the environment only: ") +
                message());
        }
        return m_service;
    }

    GCancellable* cancellable() const { return m_deadline.cancellable(); }

    // The stable code of the failure that just happened.
    int failureStatus() const
    {
        if (m_deadline.hasPassed()) {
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
        throw JournalError::storage(QStringLiteral("Keychain %1 failed (status %2)").arg(what).arg(status));
    }

    GError* error = nullptr;

private:
    QMutexLocker<QMutex> m_lock;
    CallDeadline m_deadline;
    SecretService* m_service = nullptr;
};

std::optional<QString> decodedText(SecretValue* value)
{
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    const std::optional<QString> text = TextUnits::strictUtf8(QByteArrayView(bytes, qsizetype(length)));
    if (!text || TextUnits::isBlank(*text)) {
        return std::nullopt;
    }
    return TextUnits::trimmedWhiteSpace(*text).toString();
}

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

} // namespace

std::optional<QString> readText(const KeychainItem& item, std::chrono::milliseconds timeout)
{
    Exchange exchange(timeout);
    SecretService* service = exchange.connect();
    if (!service) {
        return std::nullopt;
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
        return std::nullopt;
    }
    for (GList* entry = found.items; entry; entry = entry->next) {
        if (SecretValue* value = secret_item_get_secret(SECRET_ITEM(entry->data))) {
            std::optional<QString> text = decodedText(value);
            secret_value_unref(value);
            if (text) {
                return text;
            }
        }
    }
    return std::nullopt;
}

void store(const KeychainItem& item, const QString& label, const QByteArray& data,
           std::chrono::milliseconds timeout)
{
    const QString what = QStringLiteral("write");
    Exchange exchange(timeout);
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

void remove(const KeychainItem& item, std::chrono::milliseconds timeout)
{
    const QString what = QStringLiteral("delete");
    Exchange exchange(timeout);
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

} // namespace jg::KeychainItems
