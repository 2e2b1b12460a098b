#pragma once

#include "JournalCore/Sync/S3Config.h"

#include <QString>

namespace jg {

// The ids that name a sync target in the library's sync state and in the
// origin of entries: a state file kept for one target is never used for
// another. Every target kind builds its id here, so the state and the origin
// information always agree.
namespace SyncTargetID {

// "folder:" and the folder's path as given (callers pass it cleaned).
QString folder(const QString& path);

// "s3:", the endpoint, "/", the bucket, "/" and the prefix as the settings
// hold it (not normalised, so " /a" and "a" are two targets). The endpoint is
// written without user information: the id is stored in clear in the
// library, and an endpoint typed as "https://key:secret@host" must not carry
// those credentials there.
QString s3(const S3Config& config);

// "cloud:" and the account id.
QString cloud(const QString& accountID);

} // namespace SyncTargetID

} // namespace jg
