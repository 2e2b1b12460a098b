#pragma once

#include "JournalCore/Entries/Entry.h"

#include <functional>
#include <optional>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

namespace jg {

// The numbers the looking-back views show, computed afresh from a list of
// entries on every use: per-day totals with the day's dominant mood, and a
// day-by-day mood series. Pure functions: nothing here reads a clock, keeps
// state or fails, so they run on any thread. Deleted entries never count.
//
// Days begin at midnight in the time zone the caller passes (the calendar of
// the view asking); every day is keyed by its start as a UTC instant, so
// records made with the same zone find each other by plain lookup.
namespace Insights {

// The current run of days with entries and the longest run, in days.
struct Streak {
    qint64 current = 0;
    qint64 best = 0;

    bool operator==(const Streak&) const = default;
};

// One day that has live entries.
struct DayAggregate {
    QDateTime day; // the start of the day; also its key in dayMap
    qint64 count = 0;
    double duration = 0; // seconds of the day's voice entries
    std::optional<QString> dominantMood;
    QStringList entryIDs; // in day order: by creation time, then id

    bool operator==(const DayAggregate&) const = default;
    // The earliest entry of the day; every aggregate dayMap makes has one.
    const QString& firstEntryID() const { return entryIDs.first(); }
};

// One day of a mood series; days without entries have no mood and count 0.
struct DayMood {
    QDateTime day;
    std::optional<QString> mood;
    qint64 count = 0;

    bool operator==(const DayMood&) const = default;
};

// Turns an entry's stored mood word into the key it counts under; nothing
// means the entry has no mood here. The application passes a key that also
// folds synonyms in both languages.
using MoodKey = std::function<std::optional<QString>(const std::optional<QString>&)>;

// One aggregate per day with live entries, keyed by the day's start. A
// day's duration adds the finite, non-negative durations of its voice
// entries; typed entries add nothing.
QHash<QDateTime, DayAggregate> dayMap(const QList<Entry>& entries, const QTimeZone& timeZone,
                                      const MoodKey& moodKey);

// The key used most often among the entries' moods; a tie goes to the key
// used last, then to the key first in text order. Nothing when no entry has
// a key. Does not depend on the order of the entries.
std::optional<QString> dominantMood(const QList<Entry>& entries, const MoodKey& moodKey);

// One DayMood per day from the day of `since` through the day of `through`,
// oldest first; empty when `since` falls on a later day.
QList<DayMood> moodSeries(const QList<Entry>& entries, const QDateTime& since, const QDateTime& through,
                          const QTimeZone& timeZone, const MoodKey& moodKey);
// The last `lastDays` days through today's day; empty for 0 days or fewer.
QList<DayMood> moodSeries(const QList<Entry>& entries, qint64 lastDays, const QDateTime& today,
                          const QTimeZone& timeZone, const MoodKey& moodKey);

// The current run counts the days with entries back from today, or from
// yesterday while today has none yet, so a run is not broken before today
// has passed. The best run is the longest run of consecutive days anywhere,
// and never shorter than the current one; days after today count only there.
Streak streak(const QList<Entry>& entries, const QDateTime& today, const QTimeZone& timeZone);

} // namespace Insights

} // namespace jg
