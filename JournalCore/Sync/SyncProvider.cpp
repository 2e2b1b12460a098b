#include "JournalCore/Sync/SyncProvider.h"

#include "JournalCore/Support/RawValues.h"

#include <QHashFunctions>

namespace jg {

size_t qHash(const RemoteObject& object, size_t seed)
{
    return qHashMulti(seed, object.key, object.byteSize, object.modifiedAt.has_value(),
                      object.modifiedAt.value_or(QDateTime()), object.etag.has_value(),
                      object.etag.value_or(QString()));
}

namespace SyncProviderKinds {

namespace {
constexpr RawValueRow<SyncProviderKind> rawValues[] = {
    {SyncProviderKind::off, "off"},
    {SyncProviderKind::folder, "folder"},
    {SyncProviderKind::s3, "s3"},
    {SyncProviderKind::cloud, "cloud"},
};
} // namespace

QString rawValue(SyncProviderKind kind)
{
    return rawValueIn(rawValues, kind);
}

std::optional<SyncProviderKind> fromRawValue(const QString& raw)
{
    return fromRawValueIn(rawValues, raw);
}

} // namespace SyncProviderKinds

namespace SyncProviders {

bool writesAllowed(const SyncProvider& provider)
{
    const auto* gating = dynamic_cast<const SyncWriteGating*>(&provider);
    return !gating || gating->allowsWrites();
}

bool isWriteRefusal(const SyncProvider& provider, const std::exception_ptr& error) noexcept
{
    const auto* gating = dynamic_cast<const SyncWriteGating*>(&provider);
    return gating && error && gating->isWriteRefusal(error);
}

std::optional<RemoteObject> uploadReportingObject(SyncProvider& provider, const QString& key,
                                                  const QString& sourcePath, const QString& contentType,
                                                  std::stop_token stop)
{
    if (auto* reporting = dynamic_cast<SyncUploadReporting*>(&provider)) {
        return reporting->uploadReportingObject(key, sourcePath, contentType, std::move(stop));
    }
    provider.upload(key, sourcePath, contentType, std::move(stop));
    return std::nullopt;
}

} // namespace SyncProviders

} // namespace jg
