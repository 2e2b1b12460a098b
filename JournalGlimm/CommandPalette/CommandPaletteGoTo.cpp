/*
 * Turns a day, month, tag or mood into palette rows that carry a title, a command and, where
 * known, a count of entries. dayItem and monthItem look an instant up in the index; tagItems and
 * moodItems match folded text and sort what they find into strong and weak rows. All rows are put
 * together by goToRow, which fills in what the kinds have in common. Counts come from the index
 * passed in, and the only state kept between calls is the list of mood words, built on first use.
 */
#include "JournalGlimm/CommandPalette/CommandPaletteGoTo.h"

#include "JournalCore/Entries/Formatting.h"
#include "JournalCore/Search/EntrySearch.h"
#include "JournalCore/Support/TextUnits.h"
#include "JournalGlimm/CommandPalette/CommandPaletteTexts.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/MoodText.h"
#include "JournalServices/Refiner/MoodVocabulary.h"

#include <algorithm>
#include <mutex>
#include <QLocale>

namespace jg::CommandPalette {

namespace {

using Command = CommandPaletteCommand;

constexpr qsizetype hashTagRows = 5;
constexpr qsizetype tagPrefixRows = 3;

CommandPaletteItem goToRow(QString id, CommandPaletteItem::Kind kind, QString title,
                           std::optional<QString> detail, std::optional<QString> image, Command command)
{
    CommandPaletteItem item;
    item.id = std::move(id);
    item.kind = kind;
    item.title = std::move(title);
    item.detail = std::move(detail);
    item.systemImage = std::move(image);
    item.command = std::move(command);
    return item;
}

QDateTime monthStart(const QDateTime& instant, const CalendarContext& calendar)
{
    const std::optional<DateInterval> month = calendar.monthInterval(instant);
    // Without a month interval the instant itself is used, so the calendar command still gets a
    // date.
    return month ? month->start : instant;
}

QString monthTitle(const QDateTime& month, const CommandPaletteIndex& index, const QString& localeId)
{
    // The label is made in the index's time zone, because a month starts at midnight there: 1
    // March 00:00 at UTC+7 is still February in UTC and would name the wrong month.
    return L10n::format(QStringLiteral("Open calendar for %@"),
                        MonthLabel::label(month, index.calendar.timeZone, localeId));
}

// "Today" or "Yesterday" leads the count of those two days only.
QString dayDetail(const QDateTime& day, int count, const CalendarContext& calendar, const QDateTime& now,
                  const QString& localeId)
{
    const bool isRecent =
        calendar.isSameDay(day, now) || calendar.isSameDay(day, calendar.addingDays(now, -1));
    if (!isRecent) {
        return countText(count);
    }
    return DayLabel::label(day, now, calendar.timeZone, localeId) + QStringLiteral(" · ") + countText(count);
}

CommandPaletteItem tagRow(const QString& tag, const CommandPaletteIndex& index)
{
    // Counts are looked up by the tag as passed in, so `tag` must be the original spelling, not
    // the folded one. A tag without a count gets no detail, whereas a mood or month then says "No
    // entries".
    const auto counted = index.tagCounts.constFind(tag);
    std::optional<QString> detail;
    if (counted != index.tagCounts.constEnd()) {
        detail = countText(*counted);
    }
    return goToRow(CommandPaletteItem::tagID(tag), CommandPaletteItem::Kind::tag,
                   L10n::format(QStringLiteral("Show entries tagged %@"), QStringLiteral("#") + tag),
                   std::move(detail), QStringLiteral("number"), Command{Command::FilterTag{tag}});
}

CommandPaletteItem moodRow(const QString& key, const CommandPaletteIndex& index, const QString& localeId)
{
    const int count = index.moodCounts.value(key);
    const QString name = QLocale(localeId).toLower(MoodText::display(key));
    CommandPaletteItem item =
        goToRow(CommandPaletteItem::moodID(key), CommandPaletteItem::Kind::mood,
                L10n::format(QStringLiteral("Show entries that felt %@"), name),
                count > 0 ? countText(count) : L10n::string(QStringLiteral("No entries")), std::nullopt,
                Command{Command::FilterMood{key}});
    item.mood = key;
    return item;
}

bool hasWhiteSpace(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// After "#": the tags the name equals, then those it begins, five at most.
GoToRows hashTagRowsFor(const QString& folded, const QList<std::pair<QString, QString>>& tags,
                        const CommandPaletteIndex& index)
{
    QStringView name(folded);
    // Drops any number of leading "#", so "##run" finds the same as "#run".
    while (name.startsWith(u'#')) {
        name = name.mid(1);
    }
    name = TextUnits::trimmedWhiteSpace(name);
    // White space around the name is already trimmed, so "# run" works, while "#run home" gives no
    // rows.
    if (hasWhiteSpace(name)) {
        return {};
    }
    QStringList candidates;
    for (const auto& [tag, foldedTag] : tags) {
        if (foldedTag == name) {
            candidates.append(tag);
        }
    }
    // A second pass keeps equal tags in front: for "#run" and the tags runner, running, run, the
    // rows are run, runner, running. A lone "#" leaves an empty name that begins every tag, so the
    // first five are offered.
    for (const auto& [tag, foldedTag] : tags) {
        if (candidates.size() >= hashTagRows) {
            break;
        }
        if (foldedTag != name && foldedTag.startsWith(name)) {
            candidates.append(tag);
        }
    }
    GoToRows rows;
    // The first pass has no limit, so several tags that fold alike could exceed five; the cut
    // happens here.
    for (const QString& tag : candidates.mid(0, hashTagRows)) {
        rows.strong.append(tagRow(tag, index));
    }
    return rows;
}

QList<MoodWords> buildMoodWords()
{
    const QHash<QString, QString> english = L10n::table(QStringLiteral("en"));
    const QHash<QString, QString> indonesian = L10n::table(QStringLiteral("id"));
    QList<MoodWords> built;
    for (const QString& key : MoodVocabulary::keys()) {
        const QString capitalised = key.left(1).toUpper() + key.mid(1);
        // A missing English entry falls back to the capitalised key, while a missing Indonesian
        // one gives an empty string, which the loop skips. Names that fold alike are kept once.
        const QString candidates[] = {
            key,
            L10n::string(capitalised),
            english.value(capitalised, capitalised),
            indonesian.value(capitalised),
        };
        QStringList words;
        for (const QString& candidate : candidates) {
            if (candidate.isEmpty()) {
                continue;
            }
            const QString word = EntrySearch::fold(candidate);
            if (!word.isEmpty() && !words.contains(word)) {
                words.append(word);
            }
        }
        std::sort(words.begin(), words.end());
        built.append({key, words});
    }
    return built;
}

} // namespace

const QList<MoodWords>& moodWords()
{
    static std::once_flag once;
    static QList<MoodWords> words;
    // call_once lets one thread build the list while others that arrive wait for it. Nothing here
    // changes the list afterwards, so callers can read it through the reference without a lock.
    std::call_once(once, [] { words = buildMoodWords(); });
    return words;
}

CommandPaletteItem dayItem(const QDateTime& day, const CommandPaletteIndex& index, const QDateTime& now,
                           const QString& localeId)
{
    const CalendarContext& calendar = index.calendar;
    const QString id = CommandPaletteItem::dayID(day, calendar);
    // The lookup is by exact instant: `day` must be the start of the day, as another time of that
    // day would miss its entries and yield the month row below.
    const auto info = index.days.constFind(day);
    if (info != index.days.constEnd()) {
        return goToRow(id, CommandPaletteItem::Kind::day,
                       L10n::format(QStringLiteral("Go to %@"), dayText(day, now, calendar, localeId, true)),
                       dayDetail(day, info->count, calendar, now, localeId), QStringLiteral("calendar"),
                       Command{Command::GoToDay{day, info->firstID}});
    }
    const QDateTime month = monthStart(day, calendar);
    return goToRow(
        id, CommandPaletteItem::Kind::month, monthTitle(month, index, localeId),
        L10n::format(QStringLiteral("No entries on %@"), dayText(day, now, calendar, localeId, false)),
        QStringLiteral("calendar"), Command{Command::OpenCalendar{month}});
}

CommandPaletteItem monthItem(const QDateTime& month, const CommandPaletteIndex& index,
                             const QString& localeId)
{
    // A month that is not found counts as 0 and its row is offered all the same. `month` must be
    // the exact first instant, or its entries go unnoticed.
    const int count = index.months.value(month);
    return goToRow(CommandPaletteItem::monthID(month, index.calendar), CommandPaletteItem::Kind::month,
                   monthTitle(month, index, localeId),
                   count > 0 ? countText(count) : L10n::string(QStringLiteral("No entries")),
                   QStringLiteral("calendar"), Command{Command::OpenCalendar{month}});
}

GoToRows tagItems(const QString& folded, const QStringList& tokens, const QStringList& tags,
                  const CommandPaletteIndex& index)
{
    const bool isHashTag = folded.startsWith(u'#');
    const bool isLoneWord = tokens.size() == 1 && TextUnits::characterCount(tokens.first()) >= 2;
    if (!isHashTag && !isLoneWord) {
        return {};
    }
    QList<std::pair<QString, QString>> foldedTags;
    foldedTags.reserve(tags.size());
    for (const QString& tag : tags) {
        foldedTags.append({tag, EntrySearch::fold(tag)});
    }
    if (isHashTag) {
        return hashTagRowsFor(folded, foldedTags, index);
    }
    const QString& token = tokens.first();
    const bool offersPrefixes = TextUnits::characterCount(token) >= 3;
    GoToRows rows;
    // The loop runs on after three weak rows, since an equal tag may still follow. With "run" and
    // the tags runner, running, runs, runway, run, the first three become weak, runway is left out
    // and run is strong; "ru" would find none of them.
    for (const auto& [tag, foldedTag] : foldedTags) {
        if (foldedTag == token) {
            rows.strong.append(tagRow(tag, index));
        } else if (offersPrefixes && rows.weak.size() < tagPrefixRows && foldedTag.startsWith(token)) {
            rows.weak.append(tagRow(tag, index));
        }
    }
    return rows;
}

GoToRows moodItems(const QString& folded, const CommandPaletteIndex& index, const QString& localeId)
{
    const QString query = TextUnits::trimmedWhiteSpace(folded).toString();
    if (TextUnits::characterCount(query) < 3 || query.startsWith(u'#')) {
        return {};
    }
    const QList<MoodWords>& moods = moodWords();
    // A full match ends the search with that one row, so other moods the query begins are not
    // offered. Where two moods share a word, the first in the vocabulary's order wins.
    for (const MoodWords& mood : moods) {
        if (mood.words.contains(query)) {
            return GoToRows{{moodRow(mood.key, index, localeId)}, {}};
        }
    }
    QStringList candidates;
    for (const MoodWords& mood : moods) {
        const bool begins = std::any_of(mood.words.begin(), mood.words.end(),
                                        [&query](const QString& word) { return word.startsWith(query); });
        if (begins) {
            candidates.append(mood.key);
        }
    }
    // A longer word may still name a mood by its stem ("gratitude").
    if (candidates.isEmpty() && TextUnits::characterCount(query) >= 4 && !hasWhiteSpace(query)) {
        // Tried only when no mood word begins with the query, so a stem never adds to prefix
        // matches.
        if (const std::optional<QString> key = MoodVocabulary::normalize(query)) {
            candidates.append(*key);
        }
    }
    GoToRows rows;
    for (const QString& key : candidates) {
        // Weak rows need at least one entry, whether found by prefix or stem; only the full match
        // above can show a mood with "No entries".
        if (index.moodCounts.value(key) > 0) {
            rows.weak.append(moodRow(key, index, localeId));
        }
    }
    return rows;
}

} // namespace jg::CommandPalette
