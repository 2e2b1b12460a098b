// Two libraries syncing through the managed cloud, whose API has no
// conditional write: the provider looks before and after its writes, and a
// write held between its look and its upload lands over another library's
// whole run. The edit it lands over survives in both libraries.

#include "JournalCore/Sync/CloudCrypto.h"
#include "JournalCore/Sync/EncryptingSyncProvider.h"
#include "JournalServices/Cloud/CloudSyncProvider.h"
#include "JournalServices/Http/ProviderSession.h"
#include "support/FakeCloudService.h"
#include "support/RecordingSyncProvider.h"
#include "support/StaleWriteScenario.h"
#include "support/SyncPeers.h"

#include <gtest/gtest.h>

namespace jg {

TEST(CloudStaleWriteTest, EditWrittenOverUnseenByAStaleWriteSurvivesInBothLibraries)
{
    test::FakeCloudService service;
    const test::FakeCloudService::Account account = service.account();
    test::SyncPeers peers(test::SyncPeers::Target::folder);
    auto cloud = std::make_shared<CloudSyncProvider>(
        service.baseURL(), ProviderSession::shared(), std::make_shared<CloudStorageUsage>(),
        [token = account.token]() -> std::optional<QString> { return token; });
    peers.target = std::make_shared<EncryptingSyncProvider>(cloud, CloudCrypto::levelStandard, [account] {
        return EncryptingSyncProvider::JournalKey{account.key, account.keyVersion};
    });
    peers.recorder = std::make_shared<test::RecordingSyncProvider>(peers.target);

    for (const test::StaleWriteScenario& scenario : test::StaleWriteScenario::all()) {
        SCOPED_TRACE(scenario.name);
        scenario.run(peers);
    }
}

} // namespace jg
