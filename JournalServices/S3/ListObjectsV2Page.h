#pragma once

#include "JournalCore/Sync/SyncProvider.h"

#include <optional>
#include <QList>
#include <QString>

namespace jg {

// One page of a bucket listing (ListObjectsV2).
struct ListObjectsV2Page {
    // One per complete "Contents" element that has a key, in document order;
    // keys as the bucket holds them, prefix included.
    QList<RemoteObject> objects;
    // More pages follow.
    bool truncated = false;
    // What to send as "continuation-token" for the next page; absent when the
    // page has none or it is blank.
    std::optional<QString> nextContinuationToken;

    bool operator==(const ListObjectsV2Page&) const = default;
};

} // namespace jg
