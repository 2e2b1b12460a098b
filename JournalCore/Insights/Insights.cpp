/*
 * Computes the figures by first narrowing the entries to a list of pointers, live ones for most
 * figures, and then turning their creation instants into local dates in one batch. Grouping,
 * counting and matching work on those dates or on composed text in hash tables, whose order is
 * arbitrary, so ranked results are sorted or compared with explicit tie-breaks. dayMap() and the
 * mood series share dayMapOf(); weeks() needs only the calendar. The pointers borrow from the
 * caller's list and must not outlive it, which is why results carry copies.
 */
#include "JournalCore/Insights/Insights.h"

#include "JournalCore/Entries/ICUText.h"
#include "JournalCore/Support/TextOrder.h"
#include "JournalCore/Support/TextUnits.h"

#include <algorithm>
#include <cmath>
#include <QSet>
#include <unicode/locid.h>

namespace jg::Insights {

namespace {

// Ids break ties between equal instants, so that std::sort, which is not stable, gives the same
// order however the entries arrive.
bool inDayOrder(const Entry* a, const Entry* b)
{
    if (a->createdAt != b->createdAt) {
        return a->createdAt < b->createdAt;
    }
    return TextOrder::comesFirst(a->id, b->id);
}

// A fixed instant that a whole journal is compared with. Comparing two
// date-times asks each of them for its instant, and one in a time zone asks
// the zone every time; this asks once.
class Bound {
public:
    // The 0 kept for an invalid instant is never compared: isAfter() looks at the validity first.
    explicit Bound(const QDateTime& instant)
        : m_isValid(instant.isValid()), m_msecs(m_isValid ? instant.toMSecsSinceEpoch() : 0)
    {
    }

    // `other < bound`, as date-times order: an invalid one comes before every
    // valid one.
    bool isAfter(const QDateTime& other) const
    {
        if (!other.isValid()) {
            // An invalid date-time lies before a valid bound but not before an invalid one, as two
            // invalid ones count as equal.
            return m_isValid;
        }
        return m_isValid && other.toMSecsSinceEpoch() < m_msecs;
    }

private:
    bool m_isValid;
    qint64 m_msecs;
};

QList<const Entry*> everyEntry(const QList<Entry>& entries)
{
    QList<const Entry*> all;
    all.reserve(entries.size());
    for (const Entry& entry : entries) {
        // The address of the element in the caller's list, not of a copy: the loop variable is a
        // reference.
        all.append(&entry);
    }
    return all;
}

QList<const Entry*> liveEntries(const QList<Entry>& entries)
{
    QList<const Entry*> live;
    live.reserve(entries.size());
    for (const Entry& entry : entries) {
        if (!entry.deleted) {
            live.append(&entry);
        }
    }
    return live;
}

// The local date of each entry's creation, in order, from one reading of
// the zone's offsets.
QList<QDate> creationDatesOf(const QList<const Entry*>& entries, const CalendarContext& calendar)
{
    QList<QDateTime> instants;
    instants.reserve(entries.size());
    for (const Entry* entry : entries) {
        instants.append(entry->createdAt);
    }
    return calendar.dates(instants);
}

QDateTime nextDay(const QDateTime& instant, const CalendarContext& calendar)
{
    // Taking the start of the day again keeps the result equal to the keys of dayMapOf(), even
    // where a day does not begin at the same clock time as the one before.
    return calendar.startOfDay(calendar.addingDays(instant, 1));
}

bool isLeapYear(int year, const CalendarContext& calendar)
{
    const QDateTime february = calendar.firstOfMonth(year, 2);
    return february.isValid() && calendar.daysInMonth(february) == 29;
}

// The entries grouped by their local date: the start of a day (a zone
// question of its own) is then asked once per day rather than per entry.
QHash<QDate, QList<const Entry*>> byDate(const QList<const Entry*>& entries, const CalendarContext& calendar)
{
    // dates[i] belongs to entries[i], so neither list may be filtered or sorted before the loop
    // below has paired them.
    const QList<QDate> dates = creationDatesOf(entries, calendar);
    QHash<QDate, QList<const Entry*>> groups;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // An entry without a valid creation instant belongs to no day and drops out here, and so
        // out of every day's count.
        if (dates[i].isValid()) {
            groups[dates[i]].append(entries[i]);
        }
    }
    return groups;
}

// Tallies each key with its number of uses and its latest use, then picks the winner in one pass
// over the tallies.
std::optional<QString> dominantMoodOf(const QList<const Entry*>& entries, const MoodKey& moodKey)
{
    struct Use {
        qint64 count = 0;
        QDateTime last;
    };
    QHash<QString, Use> uses;
    for (const Entry* entry : entries) {
        const std::optional<QString> key = moodKey(entry->mood);
        if (!key) {
            continue;
        }
        // Composing the key lets two spellings of the same accented letter add up in one tally
        // instead of splitting the vote.
        Use& use = uses[TextOrder::composed(*key)];
        use.count += 1;
        if (!use.last.isValid() || entry->createdAt > use.last) {
            use.last = entry->createdAt;
        }
    }
    std::optional<QString> best;
    Use bestUse;
    for (auto it = uses.cbegin(); it != uses.cend(); ++it) {
        const Use& use = it.value();
        // Count decides first, then the later last use, then text order. With "calm" and "happy"
        // used twice each and "happy" used last, "happy" wins. Keys in the table are distinct, so
        // the last step always settles it and the table's arbitrary order never shows.
        const bool wins = !best || use.count > bestUse.count ||
                          (use.count == bestUse.count &&
                           (use.last > bestUse.last ||
                            (use.last == bestUse.last && TextOrder::comesFirst(it.key(), *best))));
        if (wins) {
            best = it.key();
            bestUse = use;
        }
    }
    return best;
}

QHash<QDateTime, DayAggregate> dayMapOf(const QList<const Entry*>& live, const CalendarContext& calendar,
                                        const MoodKey& moodKey)
{
    // Not const, because each group is sorted in place below.
    QHash<QDate, QList<const Entry*>> groups = byDate(live, calendar);
    QHash<QDateTime, DayAggregate> days;
    days.reserve(groups.size());
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        const QDateTime day = calendar.startOfDay(it.key());
        if (!day.isValid()) {
            continue;
        }
        QList<const Entry*>& group = it.value();
        // Sorting comes before the ids are collected, since firstEntryID() relies on the earliest
        // entry being first.
        std::sort(group.begin(), group.end(), inDayOrder);
        // The count takes in every live entry of the day, with or without a mood and whether typed
        // or spoken; only the duration is selective.
        DayAggregate aggregate{day, group.size(), 0, dominantMoodOf(group, moodKey), {}};
        aggregate.entryIDs.reserve(group.size());
        for (const Entry* entry : std::as_const(group)) {
            // Durations come from synced files: a damaged one must not spoil the day's total.
            if (entry->source == EntrySource::voice && std::isfinite(entry->duration) &&
                entry->duration >= 0) {
                aggregate.duration += entry->duration;
            }
            aggregate.entryIDs.append(entry->id);
        }
        days.insert(day, aggregate);
    }
    return days;
}

} // namespace

std::optional<QString> defaultMoodKey(const std::optional<QString>& mood)
{
    if (!mood) {
        return std::nullopt;
    }
    // A view into the caller's string, so it is copied before anything is returned.
    const QStringView trimmed = TextUnits::trimmedWhiteSpace(*mood);
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    // ASCII lower-cases the same in every mapping, and most moods are
    // ASCII: only other text needs ICU.
    const bool ascii =
        std::all_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        return trimmed.toString().toLower();
    }
    // The root locale: the same key whatever language the user runs in.
    icu::UnicodeString text = ICUText::toUnicode(trimmed);
    return ICUText::fromUnicode(text.toLower(icu::Locale::getRoot()));
}

QHash<QDateTime, DayAggregate> dayMap(const QList<Entry>& entries, const CalendarContext& calendar,
                                      const MoodKey& moodKey)
{
    return dayMapOf(liveEntries(entries), calendar, moodKey);
}

std::optional<QString> dominantMood(const QList<Entry>& entries, const MoodKey& moodKey)
{
    return dominantMoodOf(everyEntry(entries), moodKey);
}

QList<QDate> creationDates(const QList<Entry>& entries, const CalendarContext& calendar)
{
    return creationDatesOf(everyEntry(entries), calendar);
}

Streak streak(const QList<Entry>& entries, const QDateTime& today, const CalendarContext& calendar)
{
    // Each day is walked as its local date: a day plus one day is the next
    // date, which is how the calendar adds days, without asking the zone for
    // every step. Only which days have entries counts, not which entries.
    QSet<QDate> days;
    // Several entries on one date collapse into one element of the set, so the runs count days and
    // not entries.
    for (const QDate& date : creationDatesOf(liveEntries(entries), calendar)) {
        if (date.isValid()) {
            days.insert(date);
        }
    }
    if (days.isEmpty()) {
        return {};
    }

    Streak result;
    const QDate todayDate = calendar.date(today);
    if (todayDate.isValid()) {
        // With entries on the 3rd, 4th and 5th and today the 6th, the walk starts at the 5th and
        // gives 3. With today the 7th it starts at the 6th, finds nothing and gives 0.
        QDate day = days.contains(todayDate) ? todayDate : todayDate.addDays(-1);
        while (day.isValid() && days.contains(day)) {
            ++result.current;
            day = day.addDays(-1);
        }
    }

    QList<QDate> ascending(days.cbegin(), days.cend());
    std::sort(ascending.begin(), ascending.end());
    qint64 run = 0;
    QDate previous;
    for (const QDate& day : std::as_const(ascending)) {
        // The first day has no valid predecessor and starts a run at 1. Days 1, 2, 3 and 5 give
        // runs of 1, 2, 3 and 1, so the best is 3. This needs the ascending order made above.
        run = previous.isValid() && previous.addDays(1) == day ? run + 1 : 1;
        result.best = std::max(result.best, run);
        previous = day;
    }
    result.best = std::max(result.best, result.current);
    return result;
}

QList<TagCount> topTags(const QList<Entry>& entries, const QDateTime& since, qint64 limit)
{
    // Also keeps a negative limit from reaching the resize at the end.
    if (limit < 1) {
        return {};
    }
    QHash<QString, qint64> counts;
    QSet<QString> ofEntry;
    // An invalid `since` sets no lower limit: isAfter() is then false for every entry, and all
    // live ones are counted.
    const Bound bound(since);
    for (const Entry* entry : liveEntries(entries)) {
        if (bound.isAfter(entry->createdAt)) {
            continue;
        }
        // One set serves all entries, so it must be emptied for each; otherwise a tag would count
        // only for the first entry that has it.
        ofEntry.clear();
        for (const QString& tag : entry->tags) {
            if (tag.isEmpty()) {
                continue;
            }
            // Composed before the duplicate check, so an entry with both spellings of one tag
            // still adds 1. Letter case is kept: "Work" and "work" are two tags.
            const QString key = TextOrder::composed(tag);
            if (!ofEntry.contains(key)) {
                ofEntry.insert(key);
                counts[key] += 1;
            }
        }
    }
    QList<TagCount> ranked;
    ranked.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        ranked.append({it.key(), it.value()});
    }
    // Tags are unique here, so the order is complete and the cut at the limit drops the same tags
    // on every run.
    std::sort(ranked.begin(), ranked.end(), [](const TagCount& a, const TagCount& b) {
        if (a.count != b.count) {
            return a.count > b.count;
        }
        return TextOrder::comesFirst(a.tag, b.tag);
    });
    if (ranked.size() > limit) {
        ranked.resize(limit);
    }
    return ranked;
}

QList<DayMood> moodSeries(const QList<Entry>& entries, const QDateTime& since, const QDateTime& through,
                          const CalendarContext& calendar, const MoodKey& moodKey)
{
    // Both ends are moved to the start of their day, so a `since` in the afternoon still takes in
    // that morning's entries.
    const QDateTime start = calendar.startOfDay(since);
    const QDateTime end = calendar.startOfDay(through);
    if (!start.isValid() || !end.isValid() || start > end) {
        return {};
    }
    QList<const Entry*> recent;
    // Only older entries are filtered out, to spare grouping them. Entries after the last day may
    // be grouped too, but the loop below never looks their days up.
    const Bound bound(start);
    for (const Entry* entry : liveEntries(entries)) {
        if (!bound.isAfter(entry->createdAt)) {
            recent.append(entry);
        }
    }
    const QHash<QDateTime, DayAggregate> days = dayMapOf(recent, calendar, moodKey);
    QList<DayMood> series;
    // Steps from day start to day start, which are the keys of the map. The validity test ends the
    // loop if the calendar cannot give a next day.
    for (QDateTime day = start; day.isValid() && day <= end; day = nextDay(day, calendar)) {
        const auto found = days.constFind(day);
        series.append(found == days.cend() ? DayMood{day, std::nullopt, 0}
                                           : DayMood{day, found->dominantMood, found->count});
    }
    return series;
}

QList<DayMood> moodSeries(const QList<Entry>& entries, qint64 lastDays, const QDateTime& today,
                          const CalendarContext& calendar, const MoodKey& moodKey)
{
    if (lastDays <= 0) {
        return {};
    }
    // Today is one of the days, hence the 1: for 7 days the start lies 6 days back, and for 1 day
    // it is today itself.
    const QDateTime start = calendar.addingDays(calendar.startOfDay(today), 1 - lastDays);
    if (!start.isValid()) {
        return {};
    }
    return moodSeries(entries, start, today, calendar, moodKey);
}

QList<Entry> onThisDay(const QList<Entry>& entries, const QDateTime& today, const CalendarContext& calendar)
{
    const QDate date = calendar.date(today);
    if (!date.isValid()) {
        return {};
    }
    // True only on 28 February of a common year; in a leap year the entries of the 29th have their
    // own day.
    const bool leapDayMissing = date.month() == 2 && date.day() == 28 && !isLeapYear(date.year(), calendar);
    const auto matches = [&](const QDate& day) {
        // Entries from today's own year are left out, today's included, and so are those dated in
        // later years.
        if (!day.isValid() || day.year() >= date.year() || day.month() != date.month()) {
            return false;
        }
        return day.day() == date.day() || (leapDayMissing && day.day() == 29);
    };
    struct Match {
        // Kept next to the pointer so that the sort does not have to work out the local date
        // again.
        int year;
        const Entry* entry;
    };
    const QList<const Entry*> live = liveEntries(entries);
    // Has the same length and order as `live`, so one index serves both in the loop below.
    const QList<QDate> days = creationDatesOf(live, calendar);
    QList<Match> found;
    for (qsizetype at = 0; at < live.size(); ++at) {
        if (matches(days.at(at))) {
            found.append({days.at(at).year(), live.at(at)});
        }
    }
    std::sort(found.begin(), found.end(), [](const Match& a, const Match& b) {
        if (a.year != b.year) {
            return a.year > b.year;
        }
        return inDayOrder(a.entry, b.entry);
    });
    QList<Entry> result;
    result.reserve(found.size());
    for (const Match& match : std::as_const(found)) {
        // Entries are copied only now, once the matches are known and in order.
        result.append(*match.entry);
    }
    return result;
}

QList<QList<QDateTime>> weeks(const QDateTime& inMonthOf, const CalendarContext& calendar)
{
    const std::optional<DateInterval> month = calendar.monthInterval(inMonthOf);
    if (!month) {
        return {};
    }
    const QDateTime monthStart = calendar.startOfDay(month->start);
    // How many days of the month before fill the first row: 2 when the week starts on Monday and
    // the 1st is a Wednesday.
    const std::optional<int> leadingDays = calendar.daysIntoWeek(monthStart);
    if (!leadingDays) {
        return {};
    }
    const QDateTime gridStart = calendar.addingDays(monthStart, -*leadingDays);
    // The interval ends where the next month begins, so the last day is one day before its end.
    const QDateTime lastDay = calendar.startOfDay(calendar.addingDays(month->end, -1));
    if (!gridStart.isValid() || !lastDay.isValid()) {
        return {};
    }
    const std::optional<qint64> wholeDays = calendar.wholeDaysBetween(monthStart, lastDay);
    // From the 1st to the 30th are 29 whole days, so 1 is added to count both ends. If the
    // calendar cannot count them, 30 is assumed.
    const qint64 length = wholeDays ? *wholeDays + 1 : 30;
    // Rounds up so that a partly used week gets its row: 2 leading days and 30 days make 32, which
    // needs 5 rows. A 28-day month starting on the first weekday needs just 4.
    const auto rows = qint64(std::ceil(double(*leadingDays + length) / 7.0));

    QList<QList<QDateTime>> grid;
    grid.reserve(rows);
    for (qint64 row = 0; row < rows; ++row) {
        QList<QDateTime> cells;
        cells.reserve(7);
        for (qint64 column = 0; column < 7; ++column) {
            // Counted from the grid's start each time and not from the cell before, so an invalid
            // cell does not affect those after it. Row 1, column 3 is day 10 after the start.
            const QDateTime cell = calendar.startOfDay(calendar.addingDays(gridStart, 7 * row + column));
            if (cell.isValid()) {
                cells.append(cell);
            }
        }
        grid.append(cells);
    }
    return grid;
}

} // namespace jg::Insights
