#pragma once

#include "JournalCore/Sync/SyncEngine.h"

#include <utility>

namespace jg {

// Reaches the sync engine's private per-entry machinery, for tests only: the
// entry pass, the record writer, the remote fetch, the per-entry work a run
// calls, which a test replaces to change records on chosen ids, and the
// runs waiting for their turn on a library.
struct SyncEngineProbe {
    using EntryPass = SyncEngine::EntryPass;
    using EntryWork = SyncEngine::EntryWork;
    using WritesPaused = SyncEngine::WritesPaused;

    static void replaceEntryWork(SyncEngine& engine, EntryWork work) { engine.m_syncEntry = std::move(work); }
    // The engine's own per-entry work, for a replacement that wraps it.
    static void syncEntry(SyncEngine& engine, const std::optional<Entry>& local, EntryPass& pass,
                          SyncState& state, SyncReport& report)
    {
        engine.syncEntry(local, pass, state, report);
    }

    static void setRecord(const SyncEngine::Version& version, bool audioUploaded, const EntryPass& pass,
                          SyncState& state)
    {
        SyncEngine::setRecord(version, audioUploaded, pass, state);
    }
    static Entry remoteEntry(SyncEngine& engine, EntryPass& pass) { return engine.remoteEntry(pass); }
    static Entry adoptRemoteVersion(SyncEngine& engine, const Entry& local, const SyncEngine::Version& remote)
    {
        return engine.adoptRemoteVersion(local, remote);
    }
    // How many runs wait for another engine's run on the library to end.
    static int runsWaitingFor(const QString& libraryRoot) { return SyncEngine::runsWaitingFor(libraryRoot); }
};

} // namespace jg
