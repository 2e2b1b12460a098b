#pragma once

#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Sync/SyncEngine.h"
#include "support/InMemorySyncProvider.h"

#include <memory>
#include <optional>
#include <ostream>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace jg {
// Reports read as their counters and lines in test failures.
void PrintTo(const SyncReport& report, std::ostream* out);
} // namespace jg

namespace jg::test {

// What a sync engine test runs against: a library in a throw-away folder, an
// in-memory target, and the private scratch folder pointed into the same
// throw-away folder for as long as the bed lives.
class SyncTestBed {
    // First, so that it outlives the store opened inside it.
    QTemporaryDir m_folder;

public:
    SyncTestBed();
    ~SyncTestBed();

    SyncTestBed(const SyncTestBed&) = delete;
    SyncTestBed& operator=(const SyncTestBed&) = delete;

    // An engine over the bed's store and target with the state file at its
    // default place.
    std::unique_ptr<SyncEngine> engine(std::optional<QString> targetID = QStringLiteral("target"),
                                       const FileSystemCalls* fileSystem = nullptr,
                                       SyncEngine::Clock clock = {}) const;

    // The state file's default place in the library.
    QString statePath() const;
    QString scratchFolder() const;
    // What the scratch folder holds with the run-folder prefix (folders and
    // their lock files).
    QStringList runScratchNames() const;

    // Stores the entry's entry.json on the target as the remote layout has it.
    void putRemote(const Entry& entry) const;
    // Writes a state file for the target "target" that holds only this
    // record for the id; with `describeListing`, the record also describes
    // the id's entry.json as the target lists it now.
    void putRecord(const QString& entryID, SyncedRecord record, bool describeListing) const;

    std::shared_ptr<EntryStore> store;
    std::shared_ptr<InMemorySyncProvider> provider;
};

} // namespace jg::test
