#include "JournalServices/Secrets/KeychainItems.h"

#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"
#include "JournalCore/Support/TextUnits.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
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

// Calls that may prompt take turns: two writes must not each ask for a new
// keyring. Reads never take it.
std::timed_mutex promptingCalls;
std::atomic_bool unavailabilityLogged = false;

// Bridges the caller's stop to the GCancellable libsecret watches.
class Cancellation {
public:
    explicit Cancellation(std::stop_token stop)
        : m_cancellable(g_cancellable_new()),
          m_callback(std::move(stop), [this] { g_cancellable_cancel(m_cancellable); })
    {
    }
    Cancellation(const Cancellation&) = delete;
    Cancellation& operator=(const Cancellation&) = delete;
    ~Cancellation() { g_object_unref(m_cancellable); }
    GCancellable* cancellable() const { return m_cancellable; }
    bool requested() const { return g_cancellable_is_cancelled(m_cancellable); }

private:
    GCancellable* m_cancellable;
    std::stop_callback<std::function<void()>> m_callback;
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
        throw JournalError::storage(QStringLiteral("Keychain %1 failed (status %2)").arg(what).arg(status));
    }

    GError* error = nullptr;

private:
    Cancellation m_cancellation;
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

class SecretServiceBackend final : public Backend {
public:
    std::optional<QString> readText(const KeychainItem& item, std::stop_token stop) override;
    void store(const KeychainItem& item, const QString& label, const QByteArray& data,
               std::stop_token stop) override;
    void remove(const KeychainItem& item, std::stop_token stop) override;
};

std::optional<QString> SecretServiceBackend::readText(const KeychainItem& item, std::stop_token stop)
{
    Exchange exchange(std::move(stop));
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

// Runs `call` on a thread of its own and waits for it until `timeout`. True
// when it ended in time (its exception, if any, is rethrown here); false when
// it did not: it is then asked to stop and left to end by itself, keeping
// what it uses alive, and nobody waits for it.
bool runWithin(std::function<void(std::stop_token)> call, std::chrono::milliseconds timeout)
{
    struct Shared {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        std::exception_ptr failure;
        std::stop_source stop;
    };
    auto shared = std::make_shared<Shared>();
    std::thread([shared, call = std::move(call)] {
        std::exception_ptr failure;
        try {
            call(shared->stop.get_token());
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::lock_guard lock(shared->mutex);
            shared->done = true;
            shared->failure = failure;
        }
        shared->ended.notify_all();
    }).detach();
    std::unique_lock lock(shared->mutex);
    if (!shared->ended.wait_for(lock, timeout, [&shared] { return shared->done; })) {
        shared->stop.request_stop();
        return false;
    }
    if (shared->failure) {
        std::rethrow_exception(shared->failure);
    }
    return true;
}

QString secondsText(std::chrono::milliseconds timeout)
{
    return QString::number(double(timeout.count()) / 1000.0, 'g', 3);
}

// A call that may prompt: waits its turn, within the same deadline as the
// call itself, so a prompt nobody answers holds up later writes no longer
// than their own time-outs.
void runPrompting(const QString& what, const KeychainItem& item, std::chrono::milliseconds timeout,
                  std::function<void(std::stop_token)> call)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto turnTaking = [what, deadline, call = std::move(call)](std::stop_token stop) {
        std::unique_lock turn(promptingCalls, deadline);
        // A turn that never came did nothing: never reported as done.
        if (!turn.owns_lock() || stop.stop_requested()) {
            throw JournalError::storage(
                QStringLiteral("Keychain %1 failed (status %2)").arg(what).arg(Status::timedOut));
        }
        call(std::move(stop));
    };
    bool ended = false;
    try {
        ended = runWithin(turnTaking, timeout);
    } catch (const std::system_error&) {
        // No thread to run it on: nothing was done.
        throw JournalError::storage(
            QStringLiteral("Keychain %1 failed (status %2)").arg(what).arg(Status::failed));
    }
    if (!ended) {
        log(QStringLiteral("keychain: %1 for %2 had no answer within %3 s; it is left to end by itself")
                .arg(what, item.account, secondsText(timeout)));
        throw JournalError::storage(
            QStringLiteral("Keychain %1 failed (status %2)").arg(what).arg(Status::timedOut));
    }
}

} // namespace

std::shared_ptr<Backend> secretService()
{
    static const std::shared_ptr<Backend> backend = std::make_shared<SecretServiceBackend>();
    return backend;
}

Reading readText(const std::shared_ptr<Backend>& backend, const KeychainItem& item,
                 std::chrono::milliseconds timeout)
{
    auto text = std::make_shared<std::optional<QString>>();
    try {
        if (runWithin([backend, item, text](std::stop_token stop) { *text = backend->readText(item, stop); },
                      timeout)) {
            return {true, *text};
        }
    } catch (const std::system_error&) {
        // No thread to run it on: no answer.
        return {};
    } catch (...) {
        // A backend's read never throws; one that does gives nothing.
        return {true, std::nullopt};
    }
    log(QStringLiteral("keychain: lookup for %1 had no answer within %2 s")
            .arg(item.account, secondsText(timeout)));
    return {};
}

void store(const std::shared_ptr<Backend>& backend, const KeychainItem& item, const QString& label,
           const QByteArray& data, std::chrono::milliseconds timeout)
{
    runPrompting(QStringLiteral("write"), item, timeout, [backend, item, label, data](std::stop_token stop) {
        backend->store(item, label, data, stop);
    });
}

void remove(const std::shared_ptr<Backend>& backend, const KeychainItem& item,
            std::chrono::milliseconds timeout)
{
    runPrompting(QStringLiteral("delete"), item, timeout,
                 [backend, item](std::stop_token stop) { backend->remove(item, stop); });
}

} // namespace jg::KeychainItems
