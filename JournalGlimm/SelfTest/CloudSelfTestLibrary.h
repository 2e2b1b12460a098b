#pragma once

#include "JournalCore/Sync/SyncReport.h"
#include "JournalServices/Cloud/CloudJournalKey.h"

#include <memory>
#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <stop_token>

namespace jg {

class EntryStore;
class SyncEngine;

// A library of the cloud self-test's own, as another computer would hold it:
// synced with the managed cloud through sealing alone (no write gate, no
// error monitor) with the journal key the cloud served when it connected,
// kept in a key store of its own. The application's keys are never touched.
struct CloudSelfTestLibrary {
    std::shared_ptr<EntryStore> store;
    std::shared_ptr<SyncEngine> engine;
    CloudJournalKey key;

    // Opens (or creates) the library in `folder` and fetches the key from the
    // cloud at `baseURL` with `token`. Throws what opening or fetching throws.
    static QCoro::Task<CloudSelfTestLibrary> connect(QString folder, QUrl baseURL, QString token,
                                                     std::stop_token stop);
    // One run of the engine on a worker thread; throws what the run throws.
    QCoro::Task<SyncReport> sync(std::stop_token stop) const;
};

} // namespace jg
