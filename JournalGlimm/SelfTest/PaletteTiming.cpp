/*
 * Times the palette's index and search over a journal generated from small word lists. measure()
 * first builds the entries, then clocks one index build, each query against that shared index, and
 * finally a cold run that pays for an index and a query together. An entry's text, tags, mood and
 * creation date follow from its number alone, so runs with the same count search the same content.
 * stats() stands apart and only formats times it is given.
 */
#include "JournalGlimm/SelfTest/PaletteTiming.h"

#include "JournalCore/Entries/CalendarContext.h"
#include "JournalGlimm/CommandPalette/CommandPaletteResults.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <numeric>

namespace jg {

namespace {

using SteadyClock = std::chrono::steady_clock;

const std::array<const char*, 20> words{
    "morning", "coffee", "walk",     "rain",  "work",  "family",   "dinner",  "market", "garden",  "train",
    "music",   "café",   "deadline", "river", "sleep", "notebook", "friends", "travel", "Bandung", "mangoes"};
const std::array<const char*, 10> tags{"work",  "family", "friends", "home",    "travel",
                                       "sleep", "food",   "running", "reading", "health"};
const std::array<const char*, 8> moods{"happy",   "calm",     "tired", "sad",
                                       "anxious", "grateful", "angry", "neutral"};

const QString timingLocaleId = QStringLiteral("en_GB");

// Wraps round the list: 23 gives index 3, "rain". `k` must not be negative, because % keeps the
// sign and the cast would make a huge index of it.
QString word(qint64 k)
{
    return QString::fromUtf8(words[size_t(k % qint64(words.size()))]);
}

QString tag(qint64 k)
{
    return QString::fromUtf8(tags[size_t(k % qint64(tags.size()))]);
}

// First letter upper case, the rest lower case: each word is one word.
QString capitalised(const QString& text)
{
    return text.left(1).toUpper() + text.mid(1).toLower();
}

double elapsedMilliseconds(SteadyClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

} // namespace

QDateTime PaletteTiming::fixedNow()
{
    return QDateTime::fromSecsSinceEpoch(1'792'540'800, QTimeZone::utc());
}

const QStringList& PaletteTiming::queries()
{
    static const QStringList fixed{"m",    "mo",   "mor",   "morn",   "morning", "coffee morning",
                                   "cafe", "zzzz", "#work", "12 oct", "happy",   "yesterday",
                                   "set",  "e"};
    return fixed;
}

Entry PaletteTiming::syntheticEntry(int index)
{
    // Widened before the multiplications: 9000 * i passes the 32-bit range from index 238610 on.
    const qint64 i = index;
    QStringList text;
    // 13 and 20 share no factor, so any 20 steps in a row visit the whole list and a transcript
    // holds each word three times. Entry 0 begins "morning river dinner".
    for (qint64 k = 0; k < 60; ++k) {
        text.append(word(i + 13 * k));
    }
    const QString joined = text.join(u' ');
    const QDateTime createdAt = fixedNow().addSecs(-9000 * i);
    // Entry 1 is titled "Coffee music 1", tagged "family" and "travel", and has the mood "calm".
    // The two tags always differ: their numbers lie 2i + 1 apart, which is odd, and the list has
    // ten.
    return Entry(
        1, QString::asprintf("2025-01-01_000000_p%05d", index), createdAt, std::nullopt, 1, false,
        capitalised(word(i)) + u' ' + word(7 * i + 3) + u' ' + QString::number(i), EntrySource::voice,
        std::nullopt, 0, std::nullopt, std::nullopt, {}, Transcript{joined, joined, std::nullopt},
        QStringLiteral("A note about ") + word(3 * i) + u'.', QStringList{tag(i), tag(3 * i + 1)},
        QString::fromUtf8(moods[size_t(i % qint64(moods.size()))]),
        PipelineState{PipelineStage::done, std::nullopt, 0, std::nullopt, QDateTime::currentDateTimeUtc()});
}

PaletteTiming::Result PaletteTiming::measure(int count)
{
    // Everything is built before the clock starts, so the times hold only
    // the index and the searches.
    QList<Entry> entries;
    entries.reserve(std::max(count, 0));
    for (int i = 0; i < count; ++i) {
        entries.append(syntheticEntry(i));
    }
    const QDateTime now = fixedNow();
    const CommandPaletteContext context{};

    SteadyClock::time_point start = SteadyClock::now();
    const CommandPaletteIndex index(entries, CalendarContext::current(), timingLocaleId);
    const double indexMilliseconds = elapsedMilliseconds(start);

    QList<double> times;
    for (const QString& query : queries()) {
        start = SteadyClock::now();
        // Named so that it lives to the end of the loop body: freeing the groups falls after the
        // clock is read.
        const QList<CommandPaletteGroup> dropped =
            CommandPalette::results(query, index, {}, now, timingLocaleId, context);
        times.append(elapsedMilliseconds(start));
    }

    start = SteadyClock::now();
    {
        // Here the inner block frees the index and the groups before the clock is read, so the
        // cold time includes that.
        const CommandPaletteIndex fresh(entries, CalendarContext::current(), timingLocaleId);
        const QList<CommandPaletteGroup> dropped = CommandPalette::results(
            QStringLiteral("coffee morning"), fresh, {}, now, timingLocaleId, context);
    }
    const double coldMilliseconds = elapsedMilliseconds(start);

    const double average =
        std::accumulate(times.begin(), times.end(), 0.0) / double(std::max<qsizetype>(times.size(), 1));
    const double maximum = times.isEmpty() ? 0 : *std::max_element(times.begin(), times.end());
    // times[i] belongs to queries()[i]. The exact comparison works because `maximum` is a copy of
    // one of the values; on a tie the earlier query is named.
    const qsizetype slowest = std::max<qsizetype>(times.indexOf(maximum), 0);
    const QString slowestQuery = queries().value(slowest);

    // QString::asprintf writes numbers in the C locale whatever the user's.
    Result result;
    result.summary = QString::asprintf(
        "results(for:) on %d synthetic entries off the main thread: index build %.1f ms (once per opening); "
        "per query avg %.3f ms, max %.3f ms ('%s'), %d queries; cold (index + query) %.1f ms",
        std::max(count, 0), indexMilliseconds, average, maximum, slowestQuery.toUtf8().constData(),
        int(queries().size()), coldMilliseconds);
    result.maxQuery = maximum;
    return result;
}

QString PaletteTiming::stats(QList<double> values)
{
    if (values.isEmpty()) {
        return QStringLiteral("n/a");
    }
    // Sorts its own copy, so the caller's order stays. Of 1, 2, 3, 4 the median is index 2, which
    // is 3.
    std::sort(values.begin(), values.end());
    return QString::asprintf("median %.3f / max %.3f ms", values[values.size() / 2], values.last());
}

} // namespace jg
