#pragma once

#include "support/SyncPeers.h"

#include <QList>
#include <QString>

namespace jg::test {

// A's write of an entry's record goes through stale, as on a store that
// does not refuse it (StaleWriteSyncProvider): B's whole run publishes B's
// edit (a new text and a photo) between A's look at the target and A's
// write, which then lands over it. A has edited the entry twice, or deleted
// it; B's edit comes before or after A's. After plain runs of both
// libraries, B's edit is the live version or a conflict copy with its photo
// in both libraries, nothing any user wrote is gone, the conflict is
// counted, and both libraries and the target agree. Each scenario uses an
// entry of its own, so they run one after the other on one pair of peers.
struct StaleWriteScenario {
    const char* name;
    QString entryID;
    bool aDeletes;
    bool bEditsLater;

    static QList<StaleWriteScenario> all();
    // Checks with gtest's expectations.
    void run(SyncPeers& peers) const;
};

} // namespace jg::test
