#pragma once

#include "JournalCore/Entries/Entry.h"

#include <QList>

namespace jg::GeneratedJournal {

// A deterministic journal of `count` entries, newest first as the store lists
// them: long voice and typed entries with titles, tidy texts, summaries, tags
// and moods. One entry in eight is written with non-ASCII text (accents,
// emoji, other scripts). The words include "kopi", "café" and "São Paulo", so
// the sidebar's typing sequences hit some entries and miss others.
QList<Entry> entries(int count);

} // namespace jg::GeneratedJournal
