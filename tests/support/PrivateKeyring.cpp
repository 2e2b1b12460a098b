/*
 * Reaches a Secret Service keyring through libsecret's blocking calls, apart from any store under
 * test. unavailableReason() has to come back empty before the other functions are used, because
 * they talk to whatever service the session bus offers; PrivateKeyringTest::SetUp() keeps that
 * order and then clears its items. Searching, storing and clearing all select items by the table
 * from attributes(). The libsecret objects are reference counted, and results are copied into Qt
 * types before they are released.
 */
#include "support/PrivateKeyring.h"

#include <utility>

#undef signals
#include <libsecret/secret.h>

namespace jg::test::PrivateKeyring {

namespace {

// With DONT_MATCH_NAME a search goes by service and account alone, so items stored under another
// schema name are found too. The null entry ends the attribute list.
const SecretSchema& rawSchema()
{
    static const SecretSchema schema = {
        "org.example.KeychainTest",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    };
    return schema;
}

GHashTable* attributes(const QString& service, const QString& account)
{
    // The UTF-8 temporaries live until the call ends, and libsecret copies the strings into the
    // table. The last nullptr ends the variable arguments. The caller owns the table and must
    // unref it.
    return secret_attributes_build(&rawSchema(), "service", service.toUtf8().constData(), "account",
                                   account.toUtf8().constData(), nullptr);
}

} // namespace

QString unavailableReason()
{
    // A reason set in the environment comes first, then the marker is required. The bus is
    // contacted only after both checks, so a run without the marker never opens the user's
    // keyring.
    if (!qEnvironmentVariableIsEmpty("JG_KEYRING_UNAVAILABLE")) {
        return qEnvironmentVariable("JG_KEYRING_UNAVAILABLE");
    }
    if (qEnvironmentVariable("JG_PRIVATE_KEYRING") != QLatin1String("1")) {
        return QStringLiteral(
            "not running under scripts/with-keyring (the user's own keyring is never used)");
    }
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (!service) {
        const QString reason = QStringLiteral("no Secret Service on the private bus: ") + error->message;
        g_error_free(error);
        return reason;
    }
    SecretCollection* collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                                    SECRET_COLLECTION_NONE, nullptr, &error);
    QString reason;
    // A missing default collection can come back as null with no error set, so the pointer is
    // tested. g_clear_error() below accepts either case, while g_object_unref() needs an object.
    if (!collection) {
        reason = QStringLiteral("the private keyring has no default collection");
    } else if (secret_collection_get_locked(collection)) {
        reason = QStringLiteral("the private keyring's default collection is locked");
    }
    g_clear_error(&error);
    if (collection) {
        g_object_unref(collection);
    }
    g_object_unref(service);
    return reason;
}

QList<RawItem> items(const QString& service, const QString& account)
{
    GHashTable* table = attributes(service, account);
    // Without SECRET_SEARCH_ALL only one match would come back, and without LOAD_SECRETS the items
    // would carry no value.
    GList* found = secret_service_search_sync(
        nullptr, &rawSchema(), table, SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
        nullptr, nullptr);
    g_hash_table_unref(table);
    QList<RawItem> result;
    for (GList* item = found; item; item = item->next) {
        RawItem raw;
        gchar* label = secret_item_get_label(SECRET_ITEM(item->data));
        raw.label = QString::fromUtf8(label);
        g_free(label);
        // There is no secret when it was not loaded, as for a locked item; the value then stays
        // empty and the item is still listed.
        if (SecretValue* value = secret_item_get_secret(SECRET_ITEM(item->data))) {
            gsize length = 0;
            const gchar* bytes = secret_value_get(value, &length);
            // The explicit length keeps zero bytes: a three-byte value with a zero in the middle
            // stays three bytes long.
            raw.value = QByteArray(bytes, qsizetype(length));
            secret_value_unref(value);
        }
        result.append(raw);
    }
    // The search hands over the list and a reference to each item, so both are released.
    g_list_free_full(found, g_object_unref);
    return result;
}

void store(const QString& service, const QString& account, const QByteArray& value)
{
    SecretValue* secret = secret_value_new(value.constData(), value.size(), "application/octet-stream");
    GHashTable* table = attributes(service, account);
    GError* error = nullptr;
    // An item with the same attributes in the collection is updated, so storing twice leaves one
    // item with the later value.
    const bool stored = secret_service_store_sync(nullptr, &rawSchema(), table, SECRET_COLLECTION_DEFAULT,
                                                  "raw test item", secret, nullptr, &error);
    // Released before the assertion, which returns from the function when it fails.
    g_hash_table_unref(table);
    secret_value_unref(secret);
    ASSERT_TRUE(stored) << (error ? error->message : "");
}

void clear(const QString& service, const QString& account)
{
    GHashTable* table = attributes(service, account);
    // The result is ignored since finding nothing to delete is a normal outcome, as in SetUp() on
    // an empty keyring.
    secret_service_clear_sync(nullptr, &rawSchema(), table, nullptr, nullptr);
    g_hash_table_unref(table);
}

void lockDefaultCollection()
{
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, nullptr);
    ASSERT_NE(service, nullptr);
    SecretCollection* collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                                    SECRET_COLLECTION_NONE, nullptr, nullptr);
    ASSERT_NE(collection, nullptr);
    // The list only borrows the collection: g_list_free() releases the list alone, and the
    // collection needs its own unref.
    GList* objects = g_list_append(nullptr, collection);
    GError* error = nullptr;
    // Nothing here unlocks the collection again. While it stays locked, unavailableReason()
    // reports that and tests of PrivateKeyringTest skip.
    secret_service_lock_sync(service, objects, nullptr, nullptr, &error);
    g_list_free(objects);
    g_object_unref(collection);
    g_object_unref(service);
    ASSERT_EQ(error, nullptr) << error->message;
}

} // namespace jg::test::PrivateKeyring

namespace jg::test {

PrivateKeyringTest::PrivateKeyringTest(QStringList services, QStringList accounts)
    : m_services(std::move(services)), m_accounts(std::move(accounts))
{
}

void PrivateKeyringTest::SetUp()
{
    const QString reason = PrivateKeyring::unavailableReason();
    if (!reason.isEmpty()) {
        // Skipping returns from this SetUp only, so a derived SetUp that calls it must check
        // IsSkipped() before touching the keyring.
        GTEST_SKIP() << reason.toStdString();
    }
    // Every service is paired with every account: two services and three accounts make six clears.
    for (const QString& service : m_services) {
        for (const QString& account : m_accounts) {
            PrivateKeyring::clear(service, account);
        }
    }
}

} // namespace jg::test
