// Runs against a private gnome-keyring that scripts/with-keyring starts on a
// session bus of its own; outside that wrapper every test skips, so the
// user's own keyring is never touched.
#include "JournalServices/Secrets/KeychainSecretStore.h"

#include "JournalServices/Secrets/EnvironmentSecretStore.h"
#include "JournalServices/Secrets/LayeredSecretStore.h"

#include <gtest/gtest.h>

#undef signals
#include <libsecret/secret.h>

using namespace jg;
using namespace std::chrono_literals;

namespace {

const char* const testService = "JournalGlimmTest";
const char* const otherTestService = "JournalGlimmTestOther";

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

// Why the private keyring cannot be used, or empty when it can. Checked with
// libsecret directly, so a fault of the store under test is never mistaken
// for a missing keyring.
QString keyringUnavailableReason()
{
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

// The raw item as another tool would see it: value and label.
struct RawItem {
    QByteArray value;
    QString label;
};

QList<RawItem> rawItems(const char* service, SecretKey key)
{
    const QByteArray account = SecretKeys::rawValue(key).toUtf8();
    GHashTable* attributes =
        secret_attributes_build(&rawSchema(), "service", service, "account", account.constData(), nullptr);
    GList* items = secret_service_search_sync(
        nullptr, &rawSchema(), attributes, SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
        nullptr, nullptr);
    g_hash_table_unref(attributes);
    QList<RawItem> result;
    for (GList* item = items; item; item = item->next) {
        RawItem raw;
        gchar* label = secret_item_get_label(SECRET_ITEM(item->data));
        raw.label = QString::fromUtf8(label);
        g_free(label);
        if (SecretValue* value = secret_item_get_secret(SECRET_ITEM(item->data))) {
            gsize length = 0;
            const gchar* bytes = secret_value_get(value, &length);
            raw.value = QByteArray(bytes, qsizetype(length));
            secret_value_unref(value);
        }
        result.append(raw);
    }
    g_list_free_full(items, g_object_unref);
    return result;
}

void storeRaw(const char* service, SecretKey key, const QByteArray& bytes)
{
    const QByteArray account = SecretKeys::rawValue(key).toUtf8();
    SecretValue* value = secret_value_new(bytes.constData(), bytes.size(), "application/octet-stream");
    GHashTable* attributes =
        secret_attributes_build(&rawSchema(), "service", service, "account", account.constData(), nullptr);
    GError* error = nullptr;
    const bool stored =
        secret_service_store_sync(nullptr, &rawSchema(), attributes, SECRET_COLLECTION_DEFAULT,
                                  "raw test item", value, nullptr, &error);
    g_hash_table_unref(attributes);
    secret_value_unref(value);
    ASSERT_TRUE(stored) << (error ? error->message : "");
}

void lockDefaultCollection()
{
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, nullptr);
    ASSERT_NE(service, nullptr);
    SecretCollection* collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                                    SECRET_COLLECTION_NONE, nullptr, nullptr);
    ASSERT_NE(collection, nullptr);
    GList* objects = g_list_append(nullptr, collection);
    GError* error = nullptr;
    secret_service_lock_sync(service, objects, nullptr, nullptr, &error);
    g_list_free(objects);
    g_object_unref(collection);
    g_object_unref(service);
    ASSERT_EQ(error, nullptr) << error->message;
}

class KeychainSecretStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString reason = keyringUnavailableReason();
        if (!reason.isEmpty()) {
            GTEST_SKIP() << reason.toStdString();
        }
        // Each test starts from an empty keyring, whatever ran before it.
        for (const char* service : {testService, otherTestService}) {
            for (const SecretKey key : SecretKeys::allCases) {
                const QByteArray account = SecretKeys::rawValue(key).toUtf8();
                secret_password_clear_sync(&rawSchema(), nullptr, nullptr, "service", service, "account",
                                           account.constData(), nullptr);
            }
        }
    }

    KeychainSecretStore store{QString::fromLatin1(testService), 10s};
};

} // namespace

TEST_F(KeychainSecretStoreTest, StoresTrimmedValueReplacesItAndRemovesIt)
{
    EXPECT_EQ(store.secret(SecretKey::deepSeekAPIKey), std::nullopt);

    store.setSecret(QStringLiteral("  first-value \n"), SecretKey::deepSeekAPIKey);
    EXPECT_EQ(store.secret(SecretKey::deepSeekAPIKey), QStringLiteral("first-value"));
    QList<RawItem> items = rawItems(testService, SecretKey::deepSeekAPIKey);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].value, QByteArray("first-value"));
    EXPECT_EQ(items[0].label, QStringLiteral("Journal Glimm: DEEPSEEK_API_KEY"));

    store.setSecret(QStringLiteral("second-value"), SecretKey::deepSeekAPIKey);
    EXPECT_EQ(store.secret(SecretKey::deepSeekAPIKey), QStringLiteral("second-value"));
    EXPECT_EQ(rawItems(testService, SecretKey::deepSeekAPIKey).size(), 1)
        << "an update must not add a second item";

    store.setSecret(std::nullopt, SecretKey::deepSeekAPIKey);
    EXPECT_EQ(store.secret(SecretKey::deepSeekAPIKey), std::nullopt);
    EXPECT_TRUE(rawItems(testService, SecretKey::deepSeekAPIKey).isEmpty());
}

TEST_F(KeychainSecretStoreTest, BlankValuesDeleteAndDeletingAMissingItemSucceeds)
{
    store.setSecret(QStringLiteral("value"), SecretKey::s3SecretKey);
    store.setSecret(QStringLiteral(" \t\n"), SecretKey::s3SecretKey);
    EXPECT_EQ(store.secret(SecretKey::s3SecretKey), std::nullopt);

    EXPECT_NO_THROW(store.setSecret(QString(), SecretKey::s3SecretKey));
    EXPECT_NO_THROW(store.setSecret(std::nullopt, SecretKey::journalKey));
}

TEST_F(KeychainSecretStoreTest, EachSlotAndServiceHasItsOwnItem)
{
    KeychainSecretStore otherService(QString::fromLatin1(otherTestService), 10s);
    store.setSecret(QStringLiteral("access"), SecretKey::s3AccessKey);
    store.setSecret(QStringLiteral("secret"), SecretKey::s3SecretKey);
    otherService.setSecret(QStringLiteral("other"), SecretKey::s3AccessKey);

    EXPECT_EQ(store.secret(SecretKey::s3AccessKey), QStringLiteral("access"));
    EXPECT_EQ(store.secret(SecretKey::s3SecretKey), QStringLiteral("secret"));
    EXPECT_EQ(otherService.secret(SecretKey::s3AccessKey), QStringLiteral("other"));
    EXPECT_EQ(otherService.secret(SecretKey::s3SecretKey), std::nullopt);

    store.setSecret(std::nullopt, SecretKey::s3AccessKey);
    EXPECT_EQ(otherService.secret(SecretKey::s3AccessKey), QStringLiteral("other"));
}

TEST_F(KeychainSecretStoreTest, ItemsMadeByAnotherToolAreReadAndBadOnesReadAsAbsent)
{
    storeRaw(testService, SecretKey::elevenLabsAPIKey, QByteArray("  from-another-tool\n"));
    EXPECT_EQ(store.secret(SecretKey::elevenLabsAPIKey), QStringLiteral("from-another-tool"));

    storeRaw(testService, SecretKey::sessionToken, QByteArray("\xff\xfe not utf-8", 13));
    EXPECT_EQ(store.secret(SecretKey::sessionToken), std::nullopt);

    storeRaw(testService, SecretKey::journalKey, QByteArray("   "));
    EXPECT_EQ(store.secret(SecretKey::journalKey), std::nullopt);
}

TEST_F(KeychainSecretStoreTest, LockedKeyringFallsThroughToTheEnvironmentAndWritesFailWithoutHanging)
{
    store.setSecret(QStringLiteral("keychain-value"), SecretKey::deepSeekAPIKey);
    lockDefaultCollection();

    auto keychain = std::make_shared<KeychainSecretStore>(QString::fromLatin1(testService), 2s);
    const QHash<QString, QString> environment{
        {QStringLiteral("DEEPSEEK_API_KEY"), QStringLiteral("env-value")}};
    LayeredSecretStore layered({keychain, std::make_shared<EnvironmentSecretStore>(environment)});
    EXPECT_EQ(keychain->secret(SecretKey::deepSeekAPIKey), std::nullopt);
    EXPECT_EQ(layered.secret(SecretKey::deepSeekAPIKey), QStringLiteral("env-value"));

    try {
        keychain->setSecret(QStringLiteral("new-value"), SecretKey::deepSeekAPIKey);
        FAIL() << "a write to a locked keyring without a prompt must fail";
    } catch (const JournalError& error) {
        EXPECT_EQ(error.kind(), JournalError::Kind::storage);
        EXPECT_TRUE(error.text().startsWith(QStringLiteral("Keychain write failed (status ")))
            << error.what();
    }
}
