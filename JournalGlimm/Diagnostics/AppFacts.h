#pragma once

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Sync/SyncState.h"
#include "JournalServices/Account/AccountRecords.h"
#include "JournalServices/Http/AIMode.h"

#include <optional>
#include <QList>
#include <QString>
#include <utility>

namespace jg {

// What the diagnostics summary reports of the application's state, beside
// the settings: read at once by the model, so the summary is made from one
// moment's values.
struct AppFacts {
    // The loaded entries, deleted ones included.
    QList<Entry> entries;
    bool hotkeyRegistered = false;
    // Launched on another library ("--library").
    bool libraryOverride = false;
    std::optional<QString> libraryURL;
    std::optional<QString> libraryError;
    SyncState syncState;
    AIMode aiMode = AIMode::none(PlanBlock::signedOut);
    // The account while signed in.
    std::optional<AccountSnapshot> account;
    // One (kind word, state code) pair per permission row, in row order.
    QList<std::pair<QString, QString>> permissions;
    bool voiceMemosImport = false;

    bool operator==(const AppFacts&) const = default;
};

} // namespace jg
