/*
 * Checks what the command palette answers to typed queries, using a small journal whose dates and
 * current time are fixed. run() builds one FixedJournal and passes it to five groups of checks,
 * which send queries through it, pick rows or commands out of the result and report a condition
 * with a label to the caller's callback. The expected values are worked out by hand from the entry
 * list, so changing an entry's date, title, tag or position can change the results of several
 * groups. The groups only read the journal and can run in any order.
 */
#include "JournalGlimm/SelfTest/PaletteResultChecks.h"

#include "JournalCore/Entries/CalendarContext.h"
#include "JournalCore/Entries/Entry.h"
#include "JournalGlimm/CommandPalette/CommandPaletteResults.h"
#include "JournalGlimm/CommandPalette/CommandPaletteTexts.h"
#include "JournalGlimm/CommandPalette/PaletteDates.h"

#include <algorithm>
#include <optional>

namespace jg {

namespace {

using Command = CommandPaletteCommand;
using Groups = QList<CommandPaletteGroup>;

// Expected texts such as 'Mon 19 Oct' hold for this locale. The Indonesian queries run under it
// too, so those words have to be understood whatever the interface language is.
const QString localeId = QStringLiteral("en_GB");

// The first flag makes 'Sync now' available and the second 'Lock journal'; the third is false in
// all four.
const CommandPaletteContext plain{false, false, false};
const CommandPaletteContext withSync{true, false, false};
const CommandPaletteContext withLock{false, true, false};
const CommandPaletteContext withSyncAndLock{true, true, false};

// These builders wrap one alternative of the command's variant each, so the checks can compare
// commands with == instead of taking them apart.
Command openEntry(const QString& id)
{
    return {Command::OpenEntry{id}};
}
// The checks expect `day` to be the start of the day and `id` to be that day's earliest entry.
Command goToDay(const QDateTime& day, const QString& id)
{
    return {Command::GoToDay{day, id}};
}
// `month` is expected as the first of the month at 00:00 in the journal's zone, also when the
// query named a day in the middle of it.
Command openCalendar(const QDateTime& month)
{
    return {Command::OpenCalendar{month}};
}
Command filterTag(const QString& tag)
{
    return {Command::FilterTag{tag}};
}
Command filterMood(const QString& mood)
{
    return {Command::FilterMood{mood}};
}
Command action(PaletteAction value)
{
    return {Command::Action{value}};
}

// The fixed journal and the search over it. Every query builds its index
// afresh: nothing is carried from one check to the next.
class FixedJournal {
public:
    // The calendar is set in the initialiser list because date(), called throughout the body,
    // reads its time zone.
    explicit FixedJournal(const QTimeZone& zone) : m_calendar{zone, Qt::Monday}
    {
        // A Wednesday. 'today', 'yesterday', weekday names and dates without a year are resolved
        // against this moment, not the wall clock.
        m_now = date(2026, 10, 21, 12);
        // The checks refer to entries by their position in `ids`, so a new entry has to be
        // appended after the ninth or the indexes used below shift.
        ids.append(add(QStringLiteral("Café with Kiwi"), date(2026, 10, 20, 9), EntrySource::voice, {},
                       {"friends"}, "happy"));
        // The one entry of the current day and the one with a text source: the checks for 'Today
        // 07:00' and for the pencil both rest on it.
        ids.append(add(QStringLiteral("Morning pages"), date(2026, 10, 21, 7), EntrySource::text,
                       QStringLiteral("Slow start."), {}, "calm"));
        // From here to 'Notes', five entries match 'garden' in different places: two at the start
        // of the title, one inside it, one by tag and one by text. The weaker the match, the newer
        // the entry, so sorting by date alone would give a clearly different order from the
        // expected ranking.
        ids.append(add(QStringLiteral("Garden party"), date(2026, 10, 1, 9)));
        ids.append(add(QStringLiteral("Garden again"), date(2026, 10, 5, 9)));
        ids.append(add(QStringLiteral("Our new garden"), date(2026, 10, 10, 9)));
        ids.append(
            add(QStringLiteral("Saturday"), date(2026, 10, 15, 9), EntrySource::voice, {}, {"garden"}));
        ids.append(add(QStringLiteral("Notes"), date(2026, 10, 19, 9), EntrySource::voice,
                       QStringLiteral("We dug in the garden all day.")));
        // The filler is 13 characters repeated 20 times, so 'zebra' starts after 260 characters,
        // beyond the 200 that are searched.
        ids.append(add(QStringLiteral("Long one"), date(2026, 10, 16, 9), EntrySource::voice,
                       QStringLiteral("filler words ").repeated(20) + QStringLiteral("zebra crossing")));
        // A second entry on 19 October, later than 'Notes', so going to that day has to choose
        // between two. Its title also begins with 'Monday', which gives the 'monday' query an
        // entry match competing with the date.
        ids.append(
            add(QStringLiteral("Monday blues"), date(2026, 10, 19, 20), EntrySource::voice, {}, {}, "sad"));
        // The walks are left out of `ids`. They all lie in September, before the other entries, so
        // they never reach the five newest, and twelve of them are enough to exceed the limit of
        // eight rows.
        const auto walk = [this](int number) {
            add(QStringLiteral("Walk %1").arg(number), date(2026, 9, number, 9));
        };
        for (int number = 1; number <= 12; ++number) {
            walk(number);
        }
    }

    // E1 … E9.
    QStringList ids;

    const CalendarContext& calendar() const { return m_calendar; }
    const QDateTime& now() const { return m_now; }

    // Made by the calendar; the wall clock when it cannot form the date, so
    // the checks that need it fail with their usual labels.
    QDateTime date(int year, int month, int day, int hour = 0) const
    {
        const QDateTime made(QDate(year, month, day), QTime(hour, 0), m_calendar.timeZone);
        return made.isValid() ? made : QDateTime::currentDateTime();
    }
    QDateTime day(int year, int month, int dayOfMonth) const
    {
        // Starts from noon, well inside the day, so a clock change around midnight cannot move the
        // time to a neighbouring day before startOfDay() is applied.
        return m_calendar.startOfDay(date(year, month, dayOfMonth, 12));
    }

    Groups run(const QString& query, const CommandPaletteContext& context = plain) const
    {
        // Only the choice of entries looks at the trimmed query: a blank one
        // indexes the five newest, as the palette does on opening.
        QList<Entry> indexed = m_entries;
        if (query.trimmed().isEmpty()) {
            // Deleted entries go before the cut to five; otherwise each would take the place of a
            // live one.
            indexed.removeIf([](const Entry& entry) { return entry.deleted; });
            // Sorts the local copy, so m_entries keeps its order for the next query. Entries with
            // equal times stay in the order they were added.
            std::stable_sort(indexed.begin(), indexed.end(),
                             [](const Entry& a, const Entry& b) { return a.createdAt > b.createdAt; });
            indexed = indexed.mid(0, 5);
        }
        const CommandPaletteIndex index(indexed, m_calendar, localeId);
        return CommandPalette::results(query, index, {}, m_now, localeId, context);
    }

    // The command of the top row in the plain context, which is what pressing return would be
    // judged by. Without rows it is none, which equals no expected command, so the check fails
    // instead of reading past an empty list.
    std::optional<Command> first(const QString& query) const
    {
        const Groups groups = run(query);
        if (groups.isEmpty() || groups.first().items.isEmpty()) {
            return std::nullopt;
        }
        return groups.first().items.first().command;
    }

private:
    // Stores the entry and returns its id; recording the id in `ids` is left to the caller.
    QString add(const QString& title, const QDateTime& createdAt, EntrySource source = EntrySource::voice,
                const QString& text = {}, const QStringList& tags = {}, const char* mood = nullptr)
    {
        // The time part of the id is always 09:00, whatever the hour.
        const QDate day = createdAt.toTimeZone(m_calendar.timeZone).date();
        // The number is the entry's position counted from 1, taken before the append. It keeps ids
        // apart on a shared day: 19 October has 2026-10-19_090000_t0007 and
        // 2026-10-19_090000_t0009.
        const QString id = QString::asprintf("2026-%02d-%02d_090000_t%04d", day.month(), day.day(),
                                             int(m_entries.size()) + 1);
        // A null `mood` becomes an absent mood, not an empty string.
        m_entries.append(
            Entry(1, id, createdAt, std::nullopt, 1, false, title, source, std::nullopt, 0, std::nullopt,
                  std::nullopt, {}, Transcript{text, std::nullopt, std::nullopt}, std::nullopt, tags,
                  mood != nullptr ? std::optional<QString>(QString::fromLatin1(mood)) : std::nullopt,
                  PipelineState{PipelineStage::done, std::nullopt, 0, std::nullopt,
                                QDateTime::currentDateTimeUtc()}));
        return id;
    }

    CalendarContext m_calendar;
    QDateTime m_now;
    // Kept in the order added. The garden and walk entries go in oldest first, so a newest-first
    // result for those queries cannot come from the list order by accident.
    QList<Entry> m_entries;
};

// The pointer leads into `groups`, so the caller has to keep that list alive and unchanged while
// using it; for a result of run() that means a named local.
const CommandPaletteGroup* firstGroup(const Groups& groups, CommandPaletteGroup::Kind kind)
{
    const auto found = std::find_if(groups.begin(), groups.end(),
                                    [kind](const CommandPaletteGroup& group) { return group.kind == kind; });
    return found != groups.end() ? &*found : nullptr;
}

// Looks only at the entries group, so tag, date or action rows for the same query do not matter.
// Without such a group the list is empty, which is what the 'zebra' check expects.
QStringList entryIDs(const Groups& groups)
{
    QStringList ids;
    if (const CommandPaletteGroup* entries = firstGroup(groups, CommandPaletteGroup::Kind::entries)) {
        for (const CommandPaletteItem& item : entries->items) {
            if (const auto* open = std::get_if<Command::OpenEntry>(&item.command.value)) {
                ids.append(open->entryID);
            }
        }
    }
    return ids;
}

// "recent[5] actions[14]"
QString shape(const Groups& groups)
{
    QStringList parts;
    for (const CommandPaletteGroup& group : groups) {
        parts.append(
            QStringLiteral("%1[%2]").arg(CommandPaletteGroup::rawValue(group.kind)).arg(group.items.size()));
    }
    return parts.join(u' ');
}

// Keeps the order of the rows, since offeredOnlyWith() also checks which action comes first.
QList<Command> actionCommands(const Groups& groups)
{
    QList<Command> commands;
    if (const CommandPaletteGroup* actions = firstGroup(groups, CommandPaletteGroup::Kind::actions)) {
        for (const CommandPaletteItem& item : actions->items) {
            commands.append(item.command);
        }
    }
    return commands;
}

// Finds the row by its command, not its title. A null group is accepted, so a missing group and a
// missing row both end as null.
const CommandPaletteItem* rowOf(const CommandPaletteGroup* group, const QString& entryID)
{
    if (group == nullptr) {
        return nullptr;
    }
    for (const CommandPaletteItem& item : group->items) {
        if (item.command == openEntry(entryID)) {
            return &item;
        }
    }
    return nullptr;
}

// A missing row and a row without detail both give an empty text, so the check fails and its label
// shows that nothing was found.
QString detailOf(const CommandPaletteItem* item)
{
    return item != nullptr ? item->detail.value_or(QString()) : QString();
}

// Points into `groups`, with the same lifetime rule as firstGroup().
const CommandPaletteItem* firstRow(const Groups& groups)
{
    return !groups.isEmpty() && !groups.first().items.isEmpty() ? &groups.first().items.first() : nullptr;
}

void checkEmptyQuery(const FixedJournal& journal, const PaletteResultChecks::Check& check)
{
    const QStringList& e = journal.ids;
    const Groups groups = journal.run(QString());
    QList<CommandPaletteGroup::Kind> kinds;
    for (const CommandPaletteGroup& group : groups) {
        kinds.append(group.kind);
    }
    QList<Command> recent;
    if (!groups.isEmpty()) {
        for (const CommandPaletteItem& item : groups.first().items) {
            recent.append(item.command);
        }
    }
    // By date: 21 October 07:00, 20 October, 19 October 20:00, 19 October 09:00, 16 October. The
    // two on the 19th show that the hour counts in the order.
    const QList<Command> newest{openEntry(e[1]), openEntry(e[0]), openEntry(e[8]), openEntry(e[6]),
                                openEntry(e[7])};
    // Both lists are compared whole, so an additional group or a different order of groups fails
    // as well.
    check(kinds == QList{CommandPaletteGroup::Kind::recent, CommandPaletteGroup::Kind::actions} &&
              recent == newest,
          QStringLiteral("empty query: Recent (5 newest) + Actions (") + shape(groups) + u')');

    const CommandPaletteItem* top = firstRow(groups);
    const QString topDetail = detailOf(top);
    // The hour has to come from the creation time: the same entry's id says 09:00.
    check(topDetail == QLatin1String("Today 07:00"),
          QStringLiteral("entry date 'Today 07:00' (got '") + topDetail + QStringLiteral("')"));
    check(top != nullptr && top->isTyped, QStringLiteral("typed entry row carries the pencil"));
    const CommandPaletteGroup* recentGroup = groups.isEmpty() ? nullptr : &groups.first();
    const QString mondayDetail = detailOf(rowOf(recentGroup, e[8]));
    check(mondayDetail == QLatin1String("Mon 19 Oct"),
          QStringLiteral("entry date 'Mon 19 Oct' (got '") + mondayDetail + QStringLiteral("')"));
    // Of the three dates checked here, only today's is expected to carry a time.
    const QString yesterdayDetail = detailOf(rowOf(recentGroup, e[0]));
    check(yesterdayDetail == QLatin1String("Yesterday"),
          QStringLiteral("entry date 'Yesterday' (got '") + yesterdayDetail + QStringLiteral("')"));

    // With true as the last argument the weekday and month are expected in full, with false in
    // short form. The first date is the journal's yesterday and is still written out; the second
    // lies in 2025, so it carries its year.
    const QString indonesian = CommandPalette::dayText(journal.day(2026, 10, 20), journal.now(),
                                                       journal.calendar(), QStringLiteral("id_ID"), true);
    const QString otherYear = CommandPalette::dayText(journal.date(2025, 10, 12, 9), journal.now(),
                                                      journal.calendar(), localeId, false);
    check(indonesian == QLatin1String("Selasa, 20 Oktober") && otherYear == QLatin1String("Sun 12 Oct 2025"),
          QStringLiteral("day text '") + indonesian + QStringLiteral("' (id) and '") + otherYear +
              QStringLiteral("' (another year)"));
}

void checkRanking(const FixedJournal& journal, const PaletteResultChecks::Check& check)
{
    const QStringList& e = journal.ids;
    const auto ids = [&journal](const QString& query) {
        return entryIDs(journal.run(query));
    };
    // Case and accents are ignored on both sides: a plain query finds the accented title, and so
    // does an accented one in capitals.
    check(ids(QStringLiteral("cafe")) == QStringList{e[0]} &&
              ids(QStringLiteral("CAFÉ")) == QStringList{e[0]},
          QStringLiteral("'cafe' and 'CAFÉ' match 'Café with Kiwi'"));
    check(ids(QStringLiteral("garden")) == QStringList{e[3], e[2], e[4], e[5], e[6]},
          QStringLiteral("ranking for 'garden': title prefix (newest first) > title contains > tag > text"));
    // 'garden' alone matches five entries; 'party' leaves one of them.
    check(ids(QStringLiteral("garden party")) == QStringList{e[2]},
          QStringLiteral("every word must match ('garden party')"));
    // 'kiwi' is in the title and 'friends' is a tag of the same entry.
    check(ids(QStringLiteral("kiwi friends")) == QStringList{e[0]},
          QStringLiteral("words may match in different fields ('kiwi friends')"));
    check(ids(QStringLiteral("zebra")).isEmpty(),
          QStringLiteral("text past the first 200 characters is not searched ('zebra')"));
    check(ids(QStringLiteral("walk")).size() == 8, QStringLiteral("at most 8 entries ('walk' has 12)"));
    // Held in a local because `entries` points into it.
    const Groups walks = journal.run(QStringLiteral("walk"));
    const CommandPaletteGroup* entries = firstGroup(walks, CommandPaletteGroup::Kind::entries);
    check(entries != nullptr && !entries->items.isEmpty() &&
              entries->items.first().title == QLatin1String("Walk 12"),
          QStringLiteral("newest first within a rank ('Walk 12')"));
}

// A day with entries is expected to give a command that goes to its earliest entry, a day without
// any one that opens the calendar at its month. English and Indonesian words have to lead to the
// same command.
void checkDates(const FixedJournal& journal, const PaletteResultChecks::Check& check)
{
    const QStringList& e = journal.ids;
    const auto first = [&journal](const char* query) {
        return journal.first(QString::fromUtf8(query));
    };
    const QDateTime today = journal.calendar().startOfDay(journal.now());
    const QDateTime yesterday = journal.day(2026, 10, 20);
    const QDateTime monday = journal.day(2026, 10, 19);
    const QDateTime october = journal.date(2026, 10, 1);

    check(first("today") == goToDay(today, e[1]) && first("hari ini") == goToDay(today, e[1]),
          QStringLiteral("'today' / 'hari ini' -> Go to today"));
    // Used only for the label, to show the title the row really had.
    const CommandPaletteItem* yesterdayRow = nullptr;
    const Groups yesterdayGroups = journal.run(QStringLiteral("yesterday"));
    yesterdayRow = firstRow(yesterdayGroups);
    const std::optional<Command> yesterdayCommand = first("yesterday");
    check(yesterdayCommand == goToDay(yesterday, e[0]) && first("kemarin") == yesterdayCommand,
          QStringLiteral("'yesterday' / 'kemarin' -> Go to yesterday ('") +
              (yesterdayRow != nullptr ? yesterdayRow->title : QString()) + QStringLiteral("')"));
    // Each spelling means 12 October 2026, a Monday between the entries of the 10th and the 15th,
    // so there is nothing to go to and the calendar opens at October.
    for (const char* phrase :
         {"12 oct", "12 october", "12 okt", "oct 12", "2026-10-12", "12 Oct 2026", "mon 12 oct"}) {
        check(first(phrase) == openCalendar(october),
              u'\'' + QString::fromUtf8(phrase) +
                  QStringLiteral("' -> 12 Oct (no entries: open calendar for October)"));
    }
    // The temporary result lives until the end of this statement, and detailOf() returns a copy of
    // the text, so no pointer outlives it.
    const QString emptyDay = detailOf(firstRow(journal.run(QStringLiteral("12 oct"))));
    check(emptyDay == QLatin1String("No entries on Mon 12 Oct"),
          QStringLiteral("a day without entries says so ('") + emptyDay + QStringLiteral("')"));
    // Two entries share this day; the one at 09:00 is expected, not the one at 20:00.
    check(first("19 oct") == goToDay(monday, e[6]), QStringLiteral("'19 oct' -> that day's earliest entry"));
    // The current month counts as reached although it is not over, so 'october' stays in 2026.
    check(first("october") == openCalendar(october) && first("oktober 2026") == openCalendar(october),
          QStringLiteral("'october' / 'oktober 2026' -> calendar for October 2026"));
    // November 2026 is still ahead of the fixed 21 October, so the name falls back a year.
    check(first("november") == openCalendar(journal.date(2025, 11, 1)),
          QStringLiteral("'november' -> November 2025 (the latest past one)"));
    // The same rule for a day: 25 December 2026 has not come yet. The calendar opens at the month,
    // hence the first of December.
    check(first("25 dec") == openCalendar(journal.date(2025, 12, 1)),
          QStringLiteral("'25 dec' -> 25 Dec 2025"));
    // The latest Monday is two days back. The date has to come before the entry titled 'Monday
    // blues', which matches the same word.
    const std::optional<Command> mondayCommand = first("monday");
    check(mondayCommand == goToDay(monday, e[6]) && first("senin") == mondayCommand,
          QStringLiteral("'monday' / 'senin' -> Mon 19 Oct"));
    // Today counts as the latest Wednesday; the answer is not the 14th.
    check(first("wednesday") == goToDay(today, e[1]), QStringLiteral("'wednesday' on a Wednesday -> today"));
    // Asks the parser directly, because in the palette's results an impossible date could not be
    // told from a query that matched nothing.
    check(PaletteDates::parse(QStringLiteral("31 feb"), journal.now(), journal.calendar()).isEmpty(),
          QStringLiteral("'31 feb' is not a date"));
    // The false marks the match as weak: the word is only partly typed.
    check(PaletteDates::parse(QStringLiteral("yest"), journal.now(), journal.calendar()) ==
              QList{PaletteDates::Match::day(yesterday, false)},
          QStringLiteral("'yest' is a weak yesterday"));
    const Groups fullDate = journal.run(QStringLiteral("2026-10-12"));
    check(!fullDate.isEmpty() && fullDate.first().kind == CommandPaletteGroup::Kind::goTo,
          QStringLiteral("a full date leads the results"));
}

void checkTagsAndMoods(const FixedJournal& journal, const PaletteResultChecks::Check& check)
{
    const auto first = [&journal](const char* query) {
        return journal.first(QString::fromUtf8(query));
    };
    const Command friends = filterTag(QStringLiteral("friends"));
    check(first("#friends") == friends && first("#fri") == friends,
          QStringLiteral("'#friends' / '#fri' -> Show entries tagged #friends"));
    // The entry carrying this tag matches the word too, yet the tag filter is expected above it
    // even without the '#'.
    check(first("friends") == friends, QStringLiteral("'friends' (a known tag) -> the tag first"));
    const Command happy = filterMood(QStringLiteral("happy"));
    // The command carries the mood as the entry stores it, in English, whichever language the
    // query used.
    check(first("happy") == happy && first("senang") == happy,
          QStringLiteral("'happy' / 'senang' -> entries that felt happy"));
    check(first("sedih") == filterMood(QStringLiteral("sad")),
          QStringLiteral("'sedih' -> entries that felt sad"));
}

// The first action of the query in the plain context must not be `shown`;
// then, with `context`, it must be.
bool offeredOnlyWith(const FixedJournal& journal, const QString& query, PaletteAction shown,
                     const CommandPaletteContext& context)
{
    // Stricter than a look at the first row: without the flag the action may not appear in any row
    // of the group.
    if (actionCommands(journal.run(query)).contains(action(shown))) {
        return false;
    }
    // With the flag it has to lead the group. The empty test comes first because first() may not
    // be called on an empty list.
    const QList<Command> offered = actionCommands(journal.run(query, context));
    return !offered.isEmpty() && offered.first() == action(shown);
}

void checkActions(const FixedJournal& journal, const PaletteResultChecks::Check& check)
{
    const auto first = [&journal](const char* query) {
        return journal.first(QString::fromUtf8(query));
    };
    // These compare the very first row of the whole result, so the action has to come before rows
    // of other groups too.
    check(first("home") == action(PaletteAction::home), QStringLiteral("'home' -> Home first"));
    check(first("beranda") == action(PaletteAction::home), QStringLiteral("'beranda' (Indonesian) -> Home"));
    check(first("sett") == action(PaletteAction::settings), QStringLiteral("'sett' -> Settings"));
    check(first("dark") == action(PaletteAction::appearanceDark),
          QStringLiteral("'dark' -> Appearance: Dark"));
    check(offeredOnlyWith(journal, QStringLiteral("lock"), PaletteAction::lockJournal, withLock),
          QStringLiteral("'Lock journal' only when the lock is enabled"));
    check(offeredOnlyWith(journal, QStringLiteral("sync"), PaletteAction::syncNow, withSync),
          QStringLiteral("'Sync now' only when sync is configured"));
    // The count includes 'Sync now' and 'Lock journal', which is why both flags are set. An action
    // added to the empty query's list changes this number.
    check(actionCommands(journal.run(QString(), withSyncAndLock)).size() == 16,
          QStringLiteral("every action listed on the empty query when available"));

    // Collected from the plain context, so the shortcuts expected below belong to actions that
    // need neither sync nor the lock.
    QStringList shortcuts;
    const Groups empty = journal.run(QString());
    if (const CommandPaletteGroup* actions = firstGroup(empty, CommandPaletteGroup::Kind::actions)) {
        for (const CommandPaletteItem& item : actions->items) {
            if (item.shortcut) {
                shortcuts.append(*item.shortcut);
            }
        }
    }
    // The keys as the menus print them on this desktop.
    const QStringList expected{"Ctrl+N", "Ctrl+Shift+N", "Ctrl+0", "Ctrl+2", "Ctrl+,", "Ctrl+F"};
    // Each expected shortcut has to be present; their order and further shortcuts do not matter.
    check(std::all_of(expected.begin(), expected.end(),
                      [&shortcuts](const QString& shortcut) { return shortcuts.contains(shortcut); }),
          QStringLiteral("actions show their shortcuts (") + shortcuts.join(u' ') + u')');

    // The letters occur in no entry, tag or action, so one row is left. It sits in the actions
    // group but has its own kind, which tells it from an ordinary action.
    const Groups miss = journal.run(QStringLiteral("zzqx"));
    check(miss.size() == 1 && miss.first().kind == CommandPaletteGroup::Kind::actions &&
              miss.first().items.size() == 1 &&
              miss.first().items.first().kind == CommandPaletteItem::Kind::search,
          QStringLiteral("no match: only 'Search all entries for “zzqx”'"));
}

} // namespace

// Dates are built in `zone` and the current time is fixed, so the same expectations apply
// whichever zone the caller passes.
void PaletteResultChecks::run(const Check& check, const QTimeZone& zone)
{
    const FixedJournal journal(zone);
    checkEmptyQuery(journal, check);
    checkRanking(journal, check);
    checkDates(journal, check);
    checkTagsAndMoods(journal, check);
    checkActions(journal, check);
}

} // namespace jg
