#pragma once

#include "JournalCore/Entries/Entry.h"
#include "JournalGlimm/Sidebar/EntryFilter.h"
#include "JournalGlimm/Sidebar/SidebarSections.h"

#include <optional>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>

namespace jg {

// One sidebar search: a snapshot of the model's values when it was asked.
// Shared between threads as an immutable value; its lists are implicitly
// shared with the model's, so making one copies no entry.
struct SidebarRequest {
    QList<Entry> entries;
    SidebarEntryInfos infos;
    // The model's entry-list generation: the index is brought up to the
    // entries only when this is newer than what it holds.
    qint64 generation = 0;
    // The search text as typed.
    QString query;
    std::optional<EntryFilter> filter;
    QTimeZone timeZone = QTimeZone::systemTimeZone();
    QString localeId;
    // Ids of the entries that first arrived from the sync target.
    QSet<QString> remoteFirst;
};

} // namespace jg
