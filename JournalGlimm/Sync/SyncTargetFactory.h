#pragma once

#include "JournalCore/Sync/S3Config.h"
#include "JournalGlimm/Sync/SyncTarget.h"

#include <memory>
#include <optional>
#include <QString>

namespace jg {

class SecretStore;
class SyncProvider;

// Builds the sync target of each kind for one run. The sync coordinator
// decides which kind and with what settings; this only makes the provider, so
// tests put in-memory targets in place of folders, buckets and the managed
// cloud.
class SyncTargetFactory {
public:
    using Target = SyncTarget;

    virtual ~SyncTargetFactory() = default;

    // The folder target at `path` (absolute and clean).
    virtual std::shared_ptr<SyncProvider> folder(const QString& path) const = 0;
    // The S3-compatible bucket, signed with the keys in `secrets`.
    virtual std::shared_ptr<SyncProvider> s3(const S3Config& config,
                                             std::shared_ptr<SecretStore> secrets) const = 0;
    // A target standing in for the managed cloud; none (the real factory's
    // answer) lets the coordinator build the managed cloud's own chain.
    virtual std::optional<Target> cloud() const { return std::nullopt; }

    // Real folders and buckets over the shared client session.
    static std::shared_ptr<SyncTargetFactory> standard();
};

} // namespace jg
