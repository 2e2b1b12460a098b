#pragma once

#include <QDateTime>

namespace jg {

// How sync compares instants. Every instant it meets has passed through one
// conversion (the ISO-8601 text of the state file or of entry.json, or a
// target's listing), which keeps milliseconds and nothing finer, so "less
// than a millisecond apart" is "the same millisecond". Comparing seconds as
// doubles would let a value that went through a text differ from the one
// kept in memory.
namespace SyncTime {

// Whether the two instants fall in the same millisecond. Two invalid
// instants are the same; an invalid one never equals a valid one.
bool same(const QDateTime& first, const QDateTime& second);

} // namespace SyncTime

} // namespace jg
