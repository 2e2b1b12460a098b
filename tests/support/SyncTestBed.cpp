/*
 * Gives sync engine tests one library and one in-memory target, and plants the state a run is to
 * start from. Remote entries are stored under the engine's own keys, and records go into the state
 * file at its default place, so both must be planted before the run they are meant to affect.
 */
#include "support/SyncTestBed.h"

#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Files/PrivateScratch.h"
#include "JournalCore/Sync/SyncRunScratch.h"
#include "support/EntryStoreFixtures.h"

#include <QDir>

namespace jg {

// GoogleTest finds this by argument-dependent lookup, so it has to be in the namespace of
// SyncReport and not in jg::test.
void PrintTo(const SyncReport& report, std::ostream* out)
{
    *out << "{uploaded " << report.uploaded << ", downloaded " << report.downloaded << ", conflicts "
         << report.conflicts << ", deleted " << report.deleted << ", pending " << report.pending
         << ", errors [" << qPrintable(report.errors.join(QStringLiteral("; "))) << "]}";
}

} // namespace jg

namespace jg::test {

SyncTestBed::SyncTestBed()
{
    PrivateScratch::setFolderOverride(scratchFolder());
    store = std::make_shared<EntryStore>(m_folder.filePath(QStringLiteral("Library")));
    provider = std::make_shared<InMemorySyncProvider>();
}

SyncTestBed::~SyncTestBed()
{
    PrivateScratch::setFolderOverride(QString());
}

std::unique_ptr<SyncEngine> SyncTestBed::engine(std::optional<QString> targetID,
                                                const FileSystemCalls* fileSystem,
                                                SyncEngine::Clock clock) const
{
    // Engines made by one bed share its store and provider, so a later one meets what an earlier
    // one left there.
    return std::make_unique<SyncEngine>(store, provider, std::nullopt, std::move(targetID), std::move(clock),
                                        fileSystem);
}

QString SyncTestBed::statePath() const
{
    return store->rootURL() + u'/' + SyncEngine::stateFileName;
}

QString SyncTestBed::scratchFolder() const
{
    return m_folder.filePath(QStringLiteral("scratch"));
}

QStringList SyncTestBed::runScratchNames() const
{
    // A scratch folder that does not exist gives an empty list.
    return QDir(scratchFolder())
        .entryList({SyncRunScratch::prefix + u'*'}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                   QDir::Name);
}

void SyncTestBed::putRemote(const Entry& entry) const
{
    provider->put(SyncEngine::remoteKey(entry.id, EntryStore::entryFileName), JSONCoding::encode(entry),
                  QStringLiteral("application/json"));
}

void SyncTestBed::putRecord(const QString& entryID, SyncedRecord record, bool describeListing) const
{
    if (describeListing) {
        // The entry.json must already be on the target, usually through putRemote(), because
        // constFirst() needs a list that is not empty.
        const RemoteObject listed =
            provider->listRemote(SyncEngine::remoteKey(entryID, EntryStore::entryFileName), {}).constFirst();
        record.remoteETag = listed.etag;
        record.remoteSize = listed.byteSize;
    }
    SyncState state;
    // The same ID that engine() uses by default; an engine given another ID meets state recorded
    // for a different target.
    state.targetID = QStringLiteral("target");
    state.entries.insert(entryID, record);
    EntryStoreFixtures::writeFile(statePath(), state.encoded());
}

} // namespace jg::test
