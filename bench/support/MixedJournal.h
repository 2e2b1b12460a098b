#pragma once

#include "JournalCore/Entries/Entry.h"

#include <QList>

namespace jg::bench {

// An entry of a journal unlike the one the search was tuned on: texts of
// several paragraphs with line breaks and lists, in Indonesian, German,
// English or Japanese (with half-width katakana beside full-width), emoji
// (skin tones, flags, joined sequences), 3 to 35 tags, and one entry in about
// sixteen 20 to 50 KB long. The same index always gives the same entry; entry
// 0 is the newest, each older by about three hours.
Entry mixedEntry(int index);

// Entries 0 … count − 1, newest first as the store lists them.
QList<Entry> mixedJournal(int count);

} // namespace jg::bench
