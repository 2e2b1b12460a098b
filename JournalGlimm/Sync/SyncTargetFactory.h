#pragma once

#include "JournalCore/Sync/S3Config.h"

#include <functional>
#include <memory>
#include <optional>
#include <QString>

namespace jg {

class SecretStore;
class SyncProvider;

// Builds the sync target of each kind for one run. The model decides which
// kind and with what settings; this only makes the provider, so tests put
// in-memory targets in place of folders, buckets and the managed cloud.
class SyncTargetFactory {
public:
    // A provider with the id its state is kept under.
    struct Target {
        std::shared_ptr<SyncProvider> provider;
        QString targetID;
    };

    virtual ~SyncTargetFactory() = default;

    // The folder target at `path` (absolute and clean).
    virtual std::shared_ptr<SyncProvider> folder(const QString& path) const = 0;
    // The S3-compatible bucket, signed with the keys in `secrets`.
    virtual std::shared_ptr<SyncProvider> s3(const S3Config& config,
                                             std::shared_ptr<SecretStore> secrets) const = 0;
    // The managed cloud with its target id; none while not signed in or
    // without the journal key.
    virtual std::optional<Target> cloud() const = 0;

    // Builds the managed cloud's target, or none.
    using CloudBuilder = std::function<std::optional<Target>()>;

    // Real folders and buckets over the shared client session; the managed
    // cloud as `cloud` builds it (the application model's provider chain),
    // none without it.
    static std::shared_ptr<SyncTargetFactory> standard(CloudBuilder cloud = {});
};

} // namespace jg
