/*
 * Turns typed text into the palette's groups of rows. Blank text takes a short path: the recent
 * entries and the actions, with no matching. Other text is folded and split into tokens once, then
 * read separately as places to go, as words of entries and as names of actions; a reading that
 * yields rows becomes a group with a score, and the scores are what the groups are ordered by.
 * Nothing is kept between calls: rows are made from the index, the context and the arguments. The
 * overload that takes entries builds a temporary index and hands over to the other.
 */
#include "JournalGlimm/CommandPalette/CommandPaletteResults.h"

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Entries/Formatting.h"
#include "JournalCore/Search/EntrySearch.h"
#include "JournalCore/Support/TextUnits.h"
#include "JournalGlimm/CommandPalette/CommandPaletteActions.h"
#include "JournalGlimm/CommandPalette/CommandPaletteGoTo.h"
#include "JournalGlimm/CommandPalette/PaletteDates.h"
#include "JournalGlimm/CommandPalette/PaletteOrder.h"
#include "JournalGlimm/L10n/L10n.h"

#include <QSet>

namespace jg::CommandPalette {

namespace {

using Command = CommandPaletteCommand;
using GroupKind = CommandPaletteGroup::Kind;

constexpr qsizetype recentRows = 5;
constexpr int entryRows = 8;
constexpr qsizetype goToRows = 5;

// Group scores: lower comes first.
constexpr double exactActionScore = -1;
constexpr double strongGoToScore = 0;
// The entries group adds the rank of its best match, 0 to 3, so it lands between 1 and 4, and the
// other scores are placed around that span. With rank 0 it scores 1 and stays ahead of a
// title-prefix action at 1.5; with rank 1 it scores 2 and falls behind. Weak go-to rows at 5 come
// after entries whatever the rank. A changed score has to be checked against the whole span.
constexpr double entriesScore = 1;
constexpr double titlePrefixActionScore = 1.5;
constexpr double weakGoToScore = 5;
constexpr double looseActionScore = 10;

CommandPaletteGroup group(GroupKind kind, QList<CommandPaletteItem> items)
{
    return CommandPaletteGroup{kind, CommandPaletteGroup::localizedTitle(kind), std::move(items)};
}

// "Today 07:00" for today's entries, the day alone for older ones.
QString entryDate(const QDateTime& createdAt, const QDateTime& now, const CalendarContext& calendar,
                  const QString& localeId)
{
    QString text = DayLabel::label(createdAt, now, calendar.timeZone, localeId);
    if (calendar.isSameDay(createdAt, now)) {
        text += u' ' + ClockTime::string(createdAt, localeId, calendar.timeZone);
    }
    return text;
}

// The caller passes the row's id because a document is listed under recentID or entryID depending
// on the group; the command opens document.id either way.
CommandPaletteItem entryItem(QString id, const CommandPaletteIndex::Document& document,
                             const CommandPaletteIndex& index, const QDateTime& now, const QString& localeId)
{
    CommandPaletteItem item;
    item.id = std::move(id);
    item.kind = CommandPaletteItem::Kind::entry;
    item.title = document.title;
    item.detail = entryDate(document.createdAt, now, index.calendar, localeId);
    item.mood = document.mood;
    item.isTyped = document.isTyped;
    item.command = Command{Command::OpenEntry{document.id}};
    return item;
}

CommandPaletteItem actionItem(const ActionSpec& spec)
{
    CommandPaletteItem item;
    item.id = CommandPaletteItem::actionID(spec.action);
    item.kind = CommandPaletteItem::Kind::action;
    item.title = spec.title;
    item.shortcut = spec.shortcut;
    item.systemImage = spec.systemImage;
    item.command = Command{Command::Action{spec.action}};
    return item;
}

// The title and the command carry the text as typed, with only its ends trimmed, not the folded
// form used for matching.
CommandPaletteItem searchItem(const QString& trimmed)
{
    CommandPaletteItem item;
    item.id = CommandPaletteItem::searchID();
    item.kind = CommandPaletteItem::Kind::search;
    item.title = L10n::format(QStringLiteral("Search all entries for “%@”"), trimmed);
    item.systemImage = QStringLiteral("text.magnifyingglass");
    item.command = Command{Command::SearchAll{trimmed}};
    return item;
}

// The rows are taken from the front of the index without sorting, so the index's own newest-first
// order is what makes them recent. The recent group is left out when there are no documents; the
// actions group is added regardless.
QList<CommandPaletteGroup> unfiltered(const CommandPaletteIndex& index, const QDateTime& now,
                                      const QString& localeId, const CommandPaletteContext& context)
{
    QList<CommandPaletteGroup> groups;
    QList<CommandPaletteItem> recent;
    for (const CommandPaletteIndex::Document& document : index.documents.mid(0, recentRows)) {
        recent.append(entryItem(CommandPaletteItem::recentID(document.id), document, index, now, localeId));
    }
    if (!recent.isEmpty()) {
        groups.append(group(GroupKind::recent, std::move(recent)));
    }
    QList<CommandPaletteItem> actions;
    for (const ActionSpec& spec : actionSpecs(context)) {
        actions.append(actionItem(spec));
    }
    groups.append(group(GroupKind::actions, std::move(actions)));
    return groups;
}

// One text can have several readings, and each becomes a row of its own. The reading's strong flag
// picks the list, which later decides both the row's place and the score of the group.
GoToRows dateRows(const QString& trimmed, const CommandPaletteIndex& index, const QDateTime& now,
                  const QString& localeId)
{
    GoToRows rows;
    for (const PaletteDates::Match& reading : PaletteDates::parse(trimmed, now, index.calendar)) {
        CommandPaletteItem item = reading.kind == PaletteDates::Match::Kind::day
                                      ? dayItem(reading.date, index, now, localeId)
                                      : monthItem(reading.date, index, localeId);
        (reading.strong ? rows.strong : rows.weak).append(std::move(item));
    }
    return rows;
}

// Keeps the order of the calls within each list, so dates stand before tags and tags before moods
// when goToGroup cuts the rows to its limit.
void append(GoToRows& rows, GoToRows more)
{
    rows.strong.append(std::move(more.strong));
    rows.weak.append(std::move(more.weak));
}

// Strong rows first; the same day reached twice is listed once.
std::optional<PaletteOrder::ScoredGroup> goToGroup(const GoToRows& rows)
{
    QList<CommandPaletteItem> items;
    QSet<QString> seen;
    for (const QList<CommandPaletteItem>* list : {&rows.strong, &rows.weak}) {
        for (const CommandPaletteItem& item : *list) {
            // This leaves only the inner loop. When strong rows have filled the limit, the weak
            // list meets the same test at its first item and adds nothing. Only kept rows count,
            // so ids A, A, B give two rows and use two places.
            if (items.size() == goToRows) {
                break;
            }
            if (!seen.contains(item.id)) {
                seen.insert(item.id);
                items.append(item);
            }
        }
    }
    if (items.isEmpty()) {
        return std::nullopt;
    }
    // One strong row lifts the whole group to 0, ahead of entries, and its weak rows come along.
    // With weak rows alone it scores 5 and goes behind them.
    const double score = rows.strong.isEmpty() ? weakGoToScore : strongGoToScore;
    return PaletteOrder::ScoredGroup{group(GroupKind::goTo, std::move(items)), score};
}

// An exact name beats everything; a title the query begins counts only from
// two characters on, since one letter begins too many titles.
double actionsScore(const QList<PaletteOrder::RankedAction>& ranked, const QString& folded)
{
    // No action matched, so the group holds at most the search row and goes last.
    if (ranked.isEmpty()) {
        return looseActionScore;
    }
    // Only the first action is looked at, which relies on the ranked list starting with its best
    // rank.
    switch (ranked.first().rank) {
    case ActionSpec::Rank::exact:
        return exactActionScore;
    case ActionSpec::Rank::titlePrefix:
        // A folded query of one character scores 10 here, one of two characters 1.5.
        return TextUnits::characterCount(folded) >= 2 ? titlePrefixActionScore : looseActionScore;
    case ActionSpec::Rank::words:
        return looseActionScore;
    }
    return looseActionScore;
}

// The index keeps its folded texts as UTF-8 bytes and is searched byte by byte, so the tokens need
// the same encoding.
QList<QByteArray> utf8Tokens(const QStringList& tokens)
{
    QList<QByteArray> bytes;
    bytes.reserve(tokens.size());
    for (const QString& token : tokens) {
        bytes.append(token.toUtf8());
    }
    return bytes;
}

} // namespace

QList<CommandPaletteGroup> results(const QString& query, const CommandPaletteIndex& index,
                                   const QStringList& tags, const QDateTime& now, const QString& localeId,
                                   const CommandPaletteContext& context, std::stop_token stop)
{
    if (stop.stop_requested()) {
        return {};
    }
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty()) {
        return unfiltered(index, now, localeId, context);
    }
    const QString folded = EntrySearch::fold(trimmed);
    const QStringList tokens = EntrySearch::tokenize(trimmed);
    const QStringList& tagList = tags.isEmpty() ? index.tags : tags;

    GoToRows goTo = dateRows(trimmed, index, now, localeId);
    append(goTo, tagItems(folded, tokens, tagList, index));
    append(goTo, moodItems(folded, index, localeId));
    if (stop.stop_requested()) {
        return {};
    }

    const auto matches = index.match(utf8Tokens(tokens), entryRows, stop);
    // A stopped match returns an empty list, just as one that found nothing does. Without this
    // check the groups would be put together as if no entry matched.
    if (stop.stop_requested()) {
        return {};
    }
    QList<CommandPaletteItem> entries;
    for (const auto& [document, rank] : matches) {
        entries.append(entryItem(CommandPaletteItem::entryID(document.id), document, index, now, localeId));
    }

    const QList<PaletteOrder::RankedAction> ranked =
        PaletteOrder::rankedActions(actionSpecs(context), folded, tokens);
    QList<CommandPaletteItem> actions;
    for (const PaletteOrder::RankedAction& action : ranked) {
        actions.append(actionItem(action.spec));
    }
    // Text without tokens leaves nothing to search for, so it gets no search row. The row follows
    // the ranked actions and has no part in the group's score.
    if (!tokens.isEmpty()) {
        actions.append(searchItem(trimmed));
    }

    QList<PaletteOrder::ScoredGroup> groups;
    if (std::optional<PaletteOrder::ScoredGroup> places = goToGroup(goTo)) {
        groups.append(std::move(*places));
    }
    if (!entries.isEmpty()) {
        // The matches come best rank first, so the first one speaks for the group.
        const double score = entriesScore + static_cast<int>(matches.first().second);
        groups.append(PaletteOrder::ScoredGroup{group(GroupKind::entries, std::move(entries)), score});
    }
    if (!actions.isEmpty()) {
        groups.append(PaletteOrder::ScoredGroup{group(GroupKind::actions, std::move(actions)),
                                                actionsScore(ranked, folded)});
    }
    return PaletteOrder::groupOrder(std::move(groups));
}

QList<CommandPaletteGroup> results(const QString& query, const QList<Entry>& entries, const QStringList& tags,
                                   const QDateTime& now, const QString& localeId,
                                   const CommandPaletteContext& context, const CalendarContext& calendar,
                                   std::stop_token stop)
{
    // Trimmed as the other overload trims it, so both agree on what counts as an empty query.
    const bool isEmpty = query.trimmed().isEmpty();
    // Five entries suffice for an empty query because unfiltered reads no more than recentRows
    // documents, also five. Raising that constant alone would not show more rows here.
    const CommandPaletteIndex index(isEmpty ? PaletteOrder::newestFive(entries) : entries, calendar,
                                    localeId);
    return results(query, index, tags, now, localeId, context, std::move(stop));
}

} // namespace jg::CommandPalette
