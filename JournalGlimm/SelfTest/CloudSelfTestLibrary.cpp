#include "JournalGlimm/SelfTest/CloudSelfTestLibrary.h"

#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/SecretStore.h"
#include "JournalCore/Sync/EncryptingSyncProvider.h"
#include "JournalCore/Sync/SyncEngine.h"
#include "JournalCore/Sync/SyncTargetID.h"
#include "JournalGlimm/Foundation/WorkerCall.h"
#include "JournalGlimm/SelfTest/CloudFakeAccountService.h"
#include "JournalGlimm/Sync/CloudKeyRecord.h"
#include "JournalGlimm/Sync/CloudKeyStore.h"
#include "JournalServices/Cloud/CloudStorageUsage.h"
#include "JournalServices/Cloud/CloudSyncProvider.h"
#include "JournalServices/Http/ProviderSession.h"

namespace jg {

namespace {

// The key source of the application's own cloud chain, over a key store of
// this library's: exactly 32 key bytes with the record's version.
EncryptingSyncProvider::KeySource journalKeyFrom(std::shared_ptr<CloudKeyStore> keys)
{
    return [keys] {
        const std::optional<CloudKeyRecord> record = keys->record();
        const QByteArray bytes = record ? record->keyBytes() : QByteArray();
        if (bytes.size() != 32) {
            throw JournalError::sync(QStringLiteral("No journal key on this Mac yet"));
        }
        return EncryptingSyncProvider::JournalKey{bytes, record->keyVersion};
    };
}

} // namespace

QCoro::Task<CloudSelfTestLibrary> CloudSelfTestLibrary::connect(QString folder, QUrl baseURL, QString token,
                                                                std::stop_token stop)
{
    const QString accountID = QString::fromLatin1(CloudFakeAccountService::accountID);
    CloudSelfTestLibrary library;
    library.store = std::make_shared<EntryStore>(folder);
    const auto client = std::make_shared<CloudSyncProvider>(
        baseURL, ProviderSession::shared(), std::make_shared<CloudStorageUsage>(),
        [token]() -> std::optional<QString> { return token; });
    auto fetching = WorkerCall::run([client, stop] { return client->fetchKey(stop); });
    library.key = co_await fetching;
    const auto keys = std::make_shared<CloudKeyStore>(std::make_shared<InMemorySecretStore>());
    const CloudKeyRecord record = CloudKeyRecord::fromKey(accountID, library.key);
    auto saving = WorkerCall::run([keys, record] { keys->save(record); });
    co_await saving;
    const auto sealing = std::make_shared<EncryptingSyncProvider>(client, 1, journalKeyFrom(keys));
    library.engine =
        std::make_shared<SyncEngine>(library.store, sealing, std::nullopt, SyncTargetID::cloud(accountID));
    co_return library;
}

QCoro::Task<SyncReport> CloudSelfTestLibrary::sync(std::stop_token stop) const
{
    auto running = WorkerCall::run([engine = engine, stop] { return engine->sync({}, stop); });
    co_return co_await running;
}

} // namespace jg
