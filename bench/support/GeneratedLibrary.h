#pragma once

#include "JournalCore/Entries/Entry.h"

#include <functional>
#include <QString>

namespace jg::bench {

// About 2.5 KB of JSON: a spoken paragraph, its tidy version, a summary,
// tags and one photo; entry `index` is made 9,137 s after the one before,
// one in fifty a tombstone.
Entry generatedEntry(int index);

// A library of `count` generated entries in `folder` (written once; a
// marker file says it is complete, so later runs reuse it and measure a
// warm page cache). Returns the folder.
QString generatedLibrary(const QString& folder, int count);

// `count` entries made by `makeEntry(index)` in `folder`, each with the
// "entry.md" rendering a save writes beside it; skipped when the marker file
// `markerName` says an earlier run completed the folder. Returns the folder.
QString writtenLibrary(const QString& folder, const QString& markerName, int count,
                       const std::function<Entry(int)>& makeEntry);

// "$JG_BENCH_LIBRARY" when set, else a folder named `name` in the
// temporary folder.
QString benchLibraryFolder(const QString& name);

// The size of every entry.json in the library, in bytes.
qint64 entryFilesSize(const QString& library);

} // namespace jg::bench
