#pragma once

#include "JournalCore/Entries/Entry.h"

#include <QList>
#include <QString>

namespace jg::EntryFolder {

// The entries of a fixture folder, one per *.json file (as in entry.json),
// in file-name order. Throws std::runtime_error for a file it cannot read.
QList<Entry> read(const QString& folder);

} // namespace jg::EntryFolder
