#pragma once

#include "JournalCore/Entries/CalendarContext.h"
#include "JournalCore/Entries/Entry.h"

#include <functional>
#include <optional>
#include <QDateTime>
#include <QHash>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

namespace jg {

// The numbers the looking-back views show, computed afresh from a list of
// entries on every use: per-day totals with the day's dominant mood, streaks,
// top tags, a day-by-day mood series, on-this-day entries and the week rows
// of a month. Pure functions: nothing here reads a clock, keeps state or
// fails, so they run on any thread. Deleted entries never count.
//
// Days, weeks and months follow the calendar the caller passes (the time
// zone and first weekday of the view asking); every day is keyed by its
// start as a UTC instant, so records made with the same calendar find each
// other by plain lookup. Ties on text follow TextOrder.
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

// How many entries use a tag.
struct TagCount {
    QString tag;
    qint64 count = 0;

    bool operator==(const TagCount&) const = default;
};

inline size_t qHash(const TagCount& tagCount, size_t seed = 0)
{
    return qHashMulti(seed, tagCount.tag, tagCount.count);
}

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

// The plain key: the mood without white space at its ends, in lower case by
// the locale-free Unicode mapping; nothing for a blank mood.
std::optional<QString> defaultMoodKey(const std::optional<QString>& mood);

// One aggregate per day with live entries, keyed by the day's start. A
// day's duration adds the finite, non-negative durations of its voice
// entries; typed entries add nothing.
QHash<QDateTime, DayAggregate> dayMap(const QList<Entry>& entries, const CalendarContext& calendar,
                                      const MoodKey& moodKey);

// The key used most often among the entries' moods; a tie goes to the key
// used last, then to the key first in text order. Nothing when no entry has
// a key. Does not depend on the order of the entries.
std::optional<QString> dominantMood(const QList<Entry>& entries, const MoodKey& moodKey);

// The local date of each entry's creation, deleted entries included, in
// the entries' order; an invalid date for an entry without a valid instant.
// The zone's offsets are read once for all of them.
QList<QDate> creationDates(const QList<Entry>& entries, const CalendarContext& calendar);

// The current run counts the days with entries back from today, or from
// yesterday while today has none yet, so a run is not broken before today
// has passed. The best run is the longest run of consecutive days anywhere,
// and never shorter than the current one; days after today count only there.
Streak streak(const QList<Entry>& entries, const QDateTime& today, const CalendarContext& calendar);

// The `limit` tags used by the most live entries created at or after
// `since`, equal counts in text order. A tag counts once per entry; tags are
// told apart by their exact text (canonically equivalent spellings are one
// tag, reported composed); empty tags never count.
QList<TagCount> topTags(const QList<Entry>& entries, const QDateTime& since, qint64 limit);

// One DayMood per day from the day of `since` through the day of `through`,
// oldest first; empty when `since` falls on a later day.
QList<DayMood> moodSeries(const QList<Entry>& entries, const QDateTime& since, const QDateTime& through,
                          const CalendarContext& calendar, const MoodKey& moodKey);
// The last `lastDays` days through today's day; empty for 0 days or fewer.
QList<DayMood> moodSeries(const QList<Entry>& entries, qint64 lastDays, const QDateTime& today,
                          const CalendarContext& calendar, const MoodKey& moodKey);

// The live entries written on today's month and day in an earlier year, the
// most recent year first and, within a year, by creation time, then id. On
// 28 February of a year without a 29th, entries of 29 February count too, so
// they still come round. Empty when `today` is not a valid date.
QList<Entry> onThisDay(const QList<Entry>& entries, const QDateTime& today, const CalendarContext& calendar);

// The rows of a month's calendar grid: each row seven day starts beginning
// on the calendar's first weekday, the first row holding the 1st and the
// last the month's last day, days of the neighbouring months filling them.
QList<QList<QDateTime>> weeks(const QDateTime& inMonthOf, const CalendarContext& calendar);

} // namespace Insights

} // namespace jg
