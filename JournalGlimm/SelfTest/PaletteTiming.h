#pragma once

#include "JournalCore/Entries/Entry.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace jg {

// The palette self-test's query benchmark: a synthetic journal, the
// palette's index over it and the search of fourteen fixed queries, timed
// one by one. Touches no application state, so it runs on any thread.
namespace PaletteTiming {

struct Result {
    // "results(for:) on 2000 synthetic entries off the main thread: …"
    QString summary;
    // The slowest of the fourteen queries, in milliseconds.
    double maxQuery = 0;
};

// 2026-10-21 00:00:00 UTC: the synthetic journal counts back from here.
QDateTime fixedNow();
// The fourteen queries, in the order they are timed.
const QStringList& queries();
// Entry number `index` of the synthetic journal: one every 2.5 hours back
// from fixedNow(), with words, tags and moods drawn in turn from small lists.
Entry syntheticEntry(int index);

// Builds `count` synthetic entries, then times the index build, each query
// and one cold run (a fresh index and "coffee morning"). A negative count
// reads as 0.
Result measure(int count);

// "median 2.000 / max 3.000 ms" of milliseconds (the upper middle value for
// an even count); "n/a" for none. Written in the C locale.
QString stats(QList<double> values);

} // namespace PaletteTiming

} // namespace jg
