#pragma once

#include "JournalCore/Entries/Entry.h"

#include <QList>
#include <QStringList>

namespace jg::GeneratedJournal {

// A deterministic journal of `count` entries, newest first as the store lists
// them: long voice and typed entries with titles, tidy texts, summaries, tags
// and moods. One entry in eight is written with non-ASCII text (accents,
// emoji, other scripts). The words include "kopi", "café" and "São Paulo", so
// the sidebar's typing sequences hit some entries and miss others.
QList<Entry> entries(int count);

// A deterministic journal of `count` entries, newest first, each with 2-6 KB
// of searchable text in English or Indonesian with the other language mixed
// in. About one word in thirty carries diacritics (both languages); one
// entry in `emojiEvery` (none for 0) holds an emoji in its shown text, the
// texts otherwise the same whatever `emojiEvery` is. Words include "kopi",
// "susu", "énak" and "café"; none holds "xylophonist".
QList<Entry> bilingualEntries(int count, int emojiEvery = 8);

// A journal's tags when there are many of them.
struct TagPoolOptions {
    int size = 2000;
    // One tag in `nonAsciiEvery` has non-ASCII letters (none for 0)...
    int nonAsciiEvery = 5;
    // ...and one of those in `decomposedEvery` is written decomposed (NFD),
    // as some keyboards and imports leave it (none for 0).
    int decomposedEvery = 2;
    // Each entry gets from one to this many tags.
    int mostPerEntry = 5;
};

// `options.size` distinct tags, the same on every call.
QStringList tagPool(const TagPoolOptions& options = {});

// The entries with their tags drawn anew from the pool: one to
// `options.mostPerEntry` each (a tag drawn twice is kept once), skewed so
// that early tags of the pool are common and late ones rare.
QList<Entry> withPooledTags(QList<Entry> entries, const TagPoolOptions& options = {});

} // namespace jg::GeneratedJournal
