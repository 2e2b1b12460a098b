#pragma once

#include "JournalCore/Entries/Entry.h"

#include <QString>

namespace jg::bench {

// An entry as a journal of several years holds it: its entry.json is 2 to 6
// KB, written in English, German, French, Spanish or Japanese (some with
// emoji), with varied titles, summaries, tags and moods, a photo or two on
// some, and one in fifty a tombstone. The same index always gives the same
// entry; `count` spreads creation times over six years whatever its size.
Entry realisticEntry(int index, int count);

// A library of `count` realistic entries in `folder`, each with the
// "entry.md" rendering a save writes beside it. Written once: a marker file
// says it is complete, so later runs reuse it. Returns the folder.
QString realisticLibrary(const QString& folder, int count);

// How many entries of a realistic library of `count` are tombstones.
int realisticTombstones(int count);

} // namespace jg::bench
