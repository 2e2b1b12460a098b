#pragma once

#include "JournalServices/S3/S3SyncProvider.h"

#include <functional>
#include <QString>
#include <QStringList>

namespace jg::test {

// Puts an entry, 5 MB of audio and two attachments (one named with every
// character the key encoding has to escape) through `target`, whose prefix is
// "journal/", as the sync engine would: uploads them, lists "entries/",
// downloads each and compares the bytes, removes one twice. The same journey
// runs against every S3 server the target is tried with.
//
// `folder` receives the files made and downloaded; `scratch` is the private
// scratch folder, which must be empty after every download; `bucketKeys`
// names every key in the bucket, seen from its root.
void checkS3RoundTrip(S3SyncProvider& target, const QString& folder, const QString& scratch,
                      const std::function<QStringList()>& bucketKeys);

} // namespace jg::test
