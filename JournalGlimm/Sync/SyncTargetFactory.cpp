/*
 * Makes the real sync providers: a folder provider from a path, or an S3 provider from a config, a
 * secret store and the shared provider session. Each call makes a new provider. The cloud answer
 * is not overridden, so it stays empty.
 */
#include "JournalGlimm/Sync/SyncTargetFactory.h"

#include "JournalCore/Sync/FolderSyncProvider.h"
#include "JournalServices/Http/ProviderSession.h"
#include "JournalServices/S3/S3SyncProvider.h"

namespace jg {

namespace {

class StandardTargets final : public SyncTargetFactory {
public:
    std::shared_ptr<SyncProvider> folder(const QString& path) const override
    {
        return std::make_shared<FolderSyncProvider>(path);
    }

    std::shared_ptr<SyncProvider> s3(const S3Config& config,
                                     std::shared_ptr<SecretStore> secrets) const override
    {
        return std::make_shared<S3SyncProvider>(config, std::move(secrets), ProviderSession::shared());
    }
};

} // namespace

std::shared_ptr<SyncTargetFactory> SyncTargetFactory::standard()
{
    return std::make_shared<StandardTargets>();
}

} // namespace jg
