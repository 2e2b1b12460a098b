#include "JournalCore/Sync/SyncTargetID.h"

#include <QUrl>

namespace jg::SyncTargetID {

QString folder(const QString& path)
{
    return QStringLiteral("folder:") + path;
}

QString s3(const S3Config& config)
{
    const QString endpoint = config.endpoint.adjusted(QUrl::RemoveUserInfo).toString(QUrl::FullyEncoded);
    return QStringLiteral("s3:") + endpoint + QLatin1Char('/') + config.bucket + QLatin1Char('/') +
           config.prefix;
}

QString cloud(const QString& accountID)
{
    return QStringLiteral("cloud:") + accountID;
}

} // namespace jg::SyncTargetID
