#include "JournalGlimm/Sync/SyncTargetFactory.h"

#include "JournalCore/Sync/FolderSyncProvider.h"
#include "JournalServices/Http/ProviderSession.h"
#include "JournalServices/S3/S3SyncProvider.h"

namespace jg {

namespace {

class StandardTargets final : public SyncTargetFactory {
public:
    explicit StandardTargets(CloudBuilder cloud) : m_cloud(std::move(cloud)) {}

    std::shared_ptr<SyncProvider> folder(const QString& path) const override
    {
        return std::make_shared<FolderSyncProvider>(path);
    }

    std::shared_ptr<SyncProvider> s3(const S3Config& config,
                                     std::shared_ptr<SecretStore> secrets) const override
    {
        return std::make_shared<S3SyncProvider>(config, std::move(secrets), ProviderSession::shared());
    }

    std::optional<Target> cloud() const override { return m_cloud ? m_cloud() : std::nullopt; }

private:
    CloudBuilder m_cloud;
};

} // namespace

std::shared_ptr<SyncTargetFactory> SyncTargetFactory::standard(CloudBuilder cloud)
{
    return std::make_shared<StandardTargets>(std::move(cloud));
}

} // namespace jg
