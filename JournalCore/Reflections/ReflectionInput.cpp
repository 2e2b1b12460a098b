/*
 * Condenses one week of entries into a value and writes that value out as the message for the
 * language model. build selects and sorts the week, samples it for the shown items and takes the
 * totals from the whole week. promptText then works from the stored result alone, filling one
 * block per item and placing the blocks in the outer message. Counts collected in a QHash get a
 * text-order tie-break, so that results do not depend on its arbitrary order.
 */
#include "JournalCore/Reflections/ReflectionInput.h"

#include "JournalCore/Ask/AskLanguage.h"
#include "JournalCore/Ask/AskRetriever.h"
#include "JournalCore/Ask/PromptDate.h"
#include "JournalCore/Entries/LanguageCode.h"
#include "JournalCore/Reflections/ReflectionPrompt.h"
#include "JournalCore/Reflections/ReflectionWeek.h"
#include "JournalCore/Support/TextOrder.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <QHash>
#include <QMap>

namespace jg {

namespace {

bool isOlder(const Entry& a, const Entry& b)
{
    // Entries created at the same instant fall back to id order, so the result does not hang on
    // how the library listed them.
    if (a.createdAt != b.createdAt) {
        return a.createdAt < b.createdAt;
    }
    return TextOrder::comesFirst(a.id, b.id);
}

ReflectionInput::Item item(const Entry& entry, const Insights::MoodKey& moodKey)
{
    // Designated initialisers must follow the order in which Item declares its fields, so a new
    // field has to go in at the matching place.
    return ReflectionInput::Item{
        .entryID = entry.id,
        .createdAt = entry.createdAt,
        .title = entry.displayTitle(),
        .mood = moodKey(entry.mood),
        .tags = entry.tags,
        .text = AskRetriever::truncate(entry.displayText(), ReflectionInput::maxCharsPerEntry),
        .isTyped = entry.isTyped(),
        .duration = entry.duration,
    };
}

QList<ReflectionInput::MoodCount> countedMoods(const QList<Entry>& entries, const Insights::MoodKey& moodKey)
{
    // Entries without a mood key are skipped, so the counts can add up to less than entryCount.
    QHash<QString, qint64> counts;
    for (const Entry& entry : entries) {
        if (const std::optional<QString> key = moodKey(entry.mood)) {
            ++counts[*key];
        }
    }
    QList<ReflectionInput::MoodCount> ranked;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        ranked.append({it.key(), it.value()});
    }
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        if (a.count != b.count) {
            return a.count > b.count;
        }
        return TextOrder::comesFirst(a.mood, b.mood);
    });
    return ranked;
}

// Adds up what Insights::dayMap counted per day, so which durations count as speech is decided
// there and not here.
double spokenSeconds(const QList<Entry>& entries, const CalendarContext& calendar,
                     const Insights::MoodKey& moodKey)
{
    double seconds = 0;
    for (const Insights::DayAggregate& day : Insights::dayMap(entries, calendar, moodKey)) {
        seconds += day.duration;
    }
    return seconds;
}

// The template with each "{{name}}" it holds replaced by its value, in one
// pass: a value that goes in is never searched again, so an author's
// "{{text}}" in a title, a tag, a mood or an entry stays as it was written.
QString filled(const QString& pattern, std::initializer_list<std::pair<QLatin1StringView, QString>> values)
{
    QString text;
    qsizetype from = 0;
    // For "[{{n}}] x" the braces open at 1 and close at 4, the name is "n", "[" and the value are
    // appended, and copying resumes at 6.
    for (qsizetype open = pattern.indexOf(QLatin1StringView("{{")); open >= 0;
         open = pattern.indexOf(QLatin1StringView("{{"), from)) {
        const qsizetype close = pattern.indexOf(QLatin1StringView("}}"), open + 2);
        if (close < 0) {
            break;
        }
        const QStringView name = QStringView(pattern).sliced(open + 2, close - open - 2);
        const auto value =
            std::find_if(values.begin(), values.end(), [&](const auto& pair) { return pair.first == name; });
        text += QStringView(pattern).sliced(from, open - from);
        // An unknown name gives up just its two opening braces and the search resumes right behind
        // them, so in "{{a {{text}}" the inner {{text}} is still filled.
        if (value == values.end()) {
            text += QLatin1StringView("{{");
            from = open + 2;
        } else {
            text += value->second;
            from = close + 2;
        }
    }
    // Also carries the tail from an unclosed "{{" onwards, which stays as written.
    text += QStringView(pattern).sliced(from);
    return text;
}

QString block(const ReflectionInput::Item& item, qsizetype number, const QTimeZone& timeZone)
{
    return filled(
        ReflectionPrompt::entryTemplate(),
        {
            {QLatin1StringView("n"), QString::number(number)},
            {QLatin1StringView("date"), PromptDate::dateTime(item.createdAt, timeZone)},
            {QLatin1StringView("title"), PromptDate::oneLine(item.title)},
            {QLatin1StringView("mood"), item.mood.value_or(QStringLiteral("none"))},
            {QLatin1StringView("tags"),
             item.tags.isEmpty() ? QStringLiteral("none") : item.tags.join(QLatin1String(", "))},
            {QLatin1StringView("text"), item.text.isEmpty() ? QStringLiteral("(no text)") : item.text},
        });
}

QString moodsText(const QList<ReflectionInput::MoodCount>& counts)
{
    if (counts.isEmpty()) {
        return QStringLiteral("none recorded");
    }
    QStringList parts;
    for (const ReflectionInput::MoodCount& count : counts) {
        parts.append(count.mood + u' ' + QString::number(count.count));
    }
    return parts.join(QLatin1String(", "));
}

} // namespace

std::optional<ReflectionInput> ReflectionInput::build(const QString& weekID, const QList<Entry>& entries,
                                                      const CalendarContext& calendar,
                                                      const Insights::MoodKey& moodKey)
{
    const std::optional<ReflectionWeek::Days> days = ReflectionWeek::days(weekID, calendar);
    if (!days) {
        return std::nullopt;
    }
    QList<Entry> week = ReflectionWeek::entries(entries, weekID, calendar);
    // Sorting has to come before spread: the items take the order of its result and nothing sorts
    // them later.
    std::stable_sort(week.begin(), week.end(), isOlder);

    ReflectionInput input;
    input.weekID = weekID;
    input.weekStart = days->start;
    input.weekEnd = days->end;
    for (const Entry& entry : AskRetriever::spread(week, maxEntries)) {
        input.items.append(item(entry, moodKey));
    }
    // From here on the whole week counts, not the sample: with 40 entries, 10 of them typed, items
    // holds at most 25 while entryCount is 40, typedCount 10 and voiceCount 30.
    input.entryCount = week.size();
    input.typedCount = std::count_if(week.cbegin(), week.cend(), [](const Entry& e) { return e.isTyped(); });
    input.voiceCount = input.entryCount - input.typedCount;
    input.talkTime = spokenSeconds(week, calendar, moodKey);
    input.moodCounts = countedMoods(week, moodKey);
    input.dominantLanguage = dominantLanguageOf(week);
    // Taken from the calendar that chose the week's entries, so promptText writes their dates in
    // its zone and not in the default UTC.
    input.timeZone = calendar.timeZone;
    return input;
}

std::optional<QString> ReflectionInput::dominantLanguageOf(const QList<Entry>& entries)
{
    QHash<QString, qint64> counts;
    for (const Entry& entry : entries) {
        // The stored code wins; the text is guessed at only when normalisation yields none. An
        // entry with neither casts no vote.
        std::optional<QString> code = LanguageCode::normalized(entry.language);
        if (!code) {
            code = LanguageGuess::guess(entry.displayText());
        }
        if (code) {
            ++counts[*code];
        }
    }
    std::optional<QString> best;
    qint64 bestCount = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // Counts start at 1, so a count can equal bestCount only once best is set, and *best then
        // has a value. With "en" and "id" at 3 each, "en" wins in either visiting order.
        if (it.value() > bestCount || (it.value() == bestCount && TextOrder::comesFirst(it.key(), *best))) {
            best = it.key();
            bestCount = it.value();
        }
    }
    return best;
}

// Works in two rounds: each item's block is filled first, then the finished blocks go into the
// outer template as one value. A talkTime of 90 seconds is given as 2 minutes, 89 as 1 and 20 as
// 0.
QString ReflectionInput::promptText() const
{
    QStringList blocks;
    for (qsizetype index = 0; index < items.size(); ++index) {
        blocks.append(block(items.at(index), index + 1, timeZone));
    }
    // Spoken halves of a minute count up, as people round them.
    const qint64 talkMinutes = std::llround(talkTime / 60);
    // The fallback covers both a week without a dominant language and a code that AskLanguage has
    // no name for.
    const QString language = AskLanguage::name(dominantLanguage)
                                 .value_or(QStringLiteral("the language most entries are written in"));

    return filled(ReflectionPrompt::userTemplate(),
                  {
                      {QLatin1StringView("week"), weekID},
                      {QLatin1StringView("weekStart"), weekStart},
                      {QLatin1StringView("weekEnd"), weekEnd},
                      {QLatin1StringView("entryCount"), QString::number(entryCount)},
                      {QLatin1StringView("voiceCount"), QString::number(voiceCount)},
                      {QLatin1StringView("typedCount"), QString::number(typedCount)},
                      {QLatin1StringView("talkMinutes"), QString::number(talkMinutes)},
                      {QLatin1StringView("moods"), moodsText(moodCounts)},
                      {QLatin1StringView("language"), language},
                      {QLatin1StringView("shown"), QString::number(items.size())},
                      {QLatin1StringView("entries"), blocks.join(QLatin1String("\n\n"))},
                  });
}

// The id at index i belongs to the block numbered i + 1 in promptText, because both walk items in
// order.
QStringList ReflectionInput::entryIDs() const
{
    QStringList ids;
    ids.reserve(items.size());
    for (const Item& item : items) {
        ids.append(item.entryID);
    }
    return ids;
}

} // namespace jg
