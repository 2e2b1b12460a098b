#include "JournalCore/Insights/Insights.h"

#include <algorithm>
#include <cmath>
#include <QSet>

namespace jg::Insights {

namespace {

// Texts are compared as people's text is: canonically equivalent spellings
// are one text, and order follows the Unicode scalar values of the composed
// form (UTF-16 code units would put U+E000 and above before emoji).
QString composed(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

bool comesFirst(const QString& a, const QString& b)
{
    return composed(a).toUcs4() < composed(b).toUcs4();
}

bool inDayOrder(const Entry* a, const Entry* b)
{
    if (a->createdAt != b->createdAt) {
        return a->createdAt < b->createdAt;
    }
    return comesFirst(a->id, b->id);
}

QDateTime dayStart(const QDateTime& instant, const QTimeZone& timeZone)
{
    return instant.toTimeZone(timeZone).date().startOfDay(timeZone).toUTC();
}

// The start of the day `days` after the day of `instant`; invalid when the
// calendar has no such day.
QDateTime dayStartAfter(const QDateTime& instant, qint64 days, const QTimeZone& timeZone)
{
    return instant.toTimeZone(timeZone).date().addDays(days).startOfDay(timeZone).toUTC();
}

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
        Use& use = uses[composed(*key)];
        use.count += 1;
        if (!use.last.isValid() || entry->createdAt > use.last) {
            use.last = entry->createdAt;
        }
    }
    std::optional<QString> best;
    Use bestUse;
    for (auto it = uses.cbegin(); it != uses.cend(); ++it) {
        const Use& use = it.value();
        const bool wins =
            !best || use.count > bestUse.count ||
            (use.count == bestUse.count &&
             (use.last > bestUse.last || (use.last == bestUse.last && comesFirst(it.key(), *best))));
        if (wins) {
            best = it.key();
            bestUse = use;
        }
    }
    return best;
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

QHash<QDateTime, DayAggregate> dayMapOf(const QList<const Entry*>& live, const QTimeZone& timeZone,
                                        const MoodKey& moodKey)
{
    QHash<QDateTime, QList<const Entry*>> groups;
    for (const Entry* entry : live) {
        groups[dayStart(entry->createdAt, timeZone)].append(entry);
    }
    QHash<QDateTime, DayAggregate> days;
    days.reserve(groups.size());
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        QList<const Entry*>& group = it.value();
        std::sort(group.begin(), group.end(), inDayOrder);
        DayAggregate aggregate{it.key(), group.size(), 0, dominantMoodOf(group, moodKey), {}};
        aggregate.entryIDs.reserve(group.size());
        for (const Entry* entry : group) {
            // Durations come from synced files: a damaged one must not spoil the day's total.
            if (entry->source == EntrySource::voice && std::isfinite(entry->duration) &&
                entry->duration >= 0) {
                aggregate.duration += entry->duration;
            }
            aggregate.entryIDs.append(entry->id);
        }
        days.insert(it.key(), aggregate);
    }
    return days;
}

} // namespace

QHash<QDateTime, DayAggregate> dayMap(const QList<Entry>& entries, const QTimeZone& timeZone,
                                      const MoodKey& moodKey)
{
    return dayMapOf(liveEntries(entries), timeZone, moodKey);
}

std::optional<QString> dominantMood(const QList<Entry>& entries, const MoodKey& moodKey)
{
    QList<const Entry*> all;
    all.reserve(entries.size());
    for (const Entry& entry : entries) {
        all.append(&entry);
    }
    return dominantMoodOf(all, moodKey);
}

QList<DayMood> moodSeries(const QList<Entry>& entries, const QDateTime& since, const QDateTime& through,
                          const QTimeZone& timeZone, const MoodKey& moodKey)
{
    const QDateTime start = dayStart(since, timeZone);
    const QDateTime end = dayStart(through, timeZone);
    if (!start.isValid() || !end.isValid() || start > end) {
        return {};
    }
    QList<const Entry*> recent;
    for (const Entry* entry : liveEntries(entries)) {
        if (entry->createdAt >= start) {
            recent.append(entry);
        }
    }
    const QHash<QDateTime, DayAggregate> days = dayMapOf(recent, timeZone, moodKey);
    QList<DayMood> series;
    for (QDateTime day = start; day.isValid() && day <= end; day = dayStartAfter(day, 1, timeZone)) {
        const auto found = days.constFind(day);
        series.append(found == days.cend() ? DayMood{day, std::nullopt, 0}
                                           : DayMood{day, found->dominantMood, found->count});
    }
    return series;
}

QList<DayMood> moodSeries(const QList<Entry>& entries, qint64 lastDays, const QDateTime& today,
                          const QTimeZone& timeZone, const MoodKey& moodKey)
{
    if (lastDays <= 0) {
        return {};
    }
    const QDateTime start = dayStartAfter(today, 1 - lastDays, timeZone);
    if (!start.isValid()) {
        return {};
    }
    return moodSeries(entries, start, today, timeZone, moodKey);
}

Streak streak(const QList<Entry>& entries, const QDateTime& today, const QTimeZone& timeZone)
{
    QSet<QDateTime> days;
    for (const Entry* entry : liveEntries(entries)) {
        const QDateTime day = dayStart(entry->createdAt, timeZone);
        if (day.isValid()) {
            days.insert(day);
        }
    }
    if (days.isEmpty()) {
        return {};
    }

    Streak result;
    const QDateTime todayStart = dayStart(today, timeZone);
    const QDateTime yesterday = dayStartAfter(todayStart, -1, timeZone);
    QDateTime day = days.contains(todayStart) ? todayStart : yesterday;
    while (day.isValid() && days.contains(day)) {
        ++result.current;
        day = dayStartAfter(day, -1, timeZone);
    }

    QList<QDateTime> ascending(days.cbegin(), days.cend());
    std::sort(ascending.begin(), ascending.end());
    qint64 run = 0;
    QDateTime previous;
    for (const QDateTime& each : std::as_const(ascending)) {
        const QDateTime next = previous.isValid() ? dayStartAfter(previous, 1, timeZone) : QDateTime();
        run = next.isValid() && next == each ? run + 1 : 1;
        result.best = std::max(result.best, run);
        previous = each;
    }
    result.best = std::max(result.best, result.current);
    return result;
}

} // namespace jg::Insights
