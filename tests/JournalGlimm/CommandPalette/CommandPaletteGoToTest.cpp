/*
 * Checks the palette rows that lead to a day, a month, a tag or a mood, built from an index of
 * entries. Most tests share one small journal, a London calendar and a fixed current time, so
 * wording such as "Yesterday" or a left-out year does not depend on when they run. Day and month
 * rows are asked for directly by date. Tag and mood rows start from typed text, which helpers trim
 * and fold first, and come back as a strong and a weak list that are compared separately.
 */
#include "JournalGlimm/CommandPalette/CommandPaletteGoTo.h"

#include "JournalCore/Search/EntrySearch.h"
#include "support/EnglishInterface.h"
#include "support/EntryStoreFixtures.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace jg {

namespace {

using Command = CommandPaletteCommand;
using Kind = CommandPaletteItem::Kind;
using CommandPalette::GoToRows;

// The calendar and the current time below are built from this zone. Constants in one file are
// initialised from top to bottom, so it has to stay above them.
const QTimeZone london("Europe/London");
const CalendarContext londonCalendar{london, Qt::Monday};
// Wednesday 21 October 2026, noon in London.
const QDateTime now(QDate(2026, 10, 21), QTime(12, 0), london);

// Without an hour this is midnight in London, the form in which the tests name days and months.
// London is an hour ahead of UTC on the October dates used here, so 19 October begins at 23:00 UTC
// on the 18th.
QDateTime londonDay(int year, int month, int day, int hour = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), london);
}

Entry entry(const QString& id, const QDateTime& createdAt, const QStringList& tags = {},
            std::optional<QString> mood = std::nullopt)
{
    // Entries are given their time in UTC, so 07:00 in London becomes 06:00, and the index needs
    // the calendar's zone to place an entry on its day.
    Entry made = EntryStoreFixtures::sampleEntry(id, createdAt.toUTC());
    made.tags = tags;
    made.mood = std::move(mood);
    return made;
}

// Two entries on Monday the 19th, one yesterday, one a year ago.
CommandPaletteIndex journal()
{
    // Monday's later entry is listed before the earlier one, so picking the first of the day in
    // list order would fail the day test. Friends and calm are each used twice, and the last entry
    // has no mood.
    return CommandPaletteIndex(
        {
            entry("monday-late", londonDay(2026, 10, 19, 20), {"friends", "Work"}, "calm"),
            entry("monday-early", londonDay(2026, 10, 19, 7), {"friends"}, "calm"),
            entry("tuesday", londonDay(2026, 10, 20, 9), {"friendsgiving", "fr"}, "tired"),
            entry("last-year", londonDay(2025, 10, 12, 9), {"friendship", "family", "food", "fun"}),
        },
        londonCalendar, "en_GB");
}

QStringList titles(const QList<CommandPaletteItem>& items)
{
    QStringList found;
    for (const CommandPaletteItem& item : items) {
        found.append(item.title);
    }
    return found;
}

GoToRows tagRows(const CommandPaletteIndex& index, const QString& query)
{
    const QString trimmed = query.trimmed();
    // The index's own tags are offered here, but they are a separate argument, so a caller can
    // also offer tags that no entry carries.
    return CommandPalette::tagItems(EntrySearch::fold(trimmed), EntrySearch::tokenize(trimmed), index.tags,
                                    index);
}

GoToRows moodRows(const CommandPaletteIndex& index, const QString& query)
{
    // Moods are matched against the whole folded text, without tokens.
    return CommandPalette::moodItems(EntrySearch::fold(query.trimmed()), index, "en_GB");
}

class CommandPaletteGoToTest : public test::EnglishInterfaceTest {};

} // namespace

TEST_F(CommandPaletteGoToTest, ADayWithEntriesGoesToItsEarliestEntry)
{
    const CommandPaletteIndex index = journal();
    const QDateTime monday = londonDay(2026, 10, 19);
    const CommandPaletteItem item = CommandPalette::dayItem(monday, index, now, "en_GB");
    // The command carries both the midnight of the day and the entry to open, which is the 07:00
    // one although the 20:00 one is listed first. Two days back is neither today nor yesterday, so
    // the detail holds just the count.
    EXPECT_EQ(item, (CommandPaletteItem{CommandPaletteItem::dayID(monday, londonCalendar), Kind::day,
                                        "Go to Monday 19 October", QStringLiteral("2 entries"), std::nullopt,
                                        QStringLiteral("calendar"), std::nullopt, false,
                                        Command{Command::GoToDay{monday, "monday-early"}}}));

    const CommandPaletteItem yesterday =
        CommandPalette::dayItem(londonDay(2026, 10, 20), index, now, "en_GB");
    EXPECT_EQ(yesterday.title, "Go to Tuesday 20 October");
    EXPECT_EQ(yesterday.detail, "Yesterday · 1 entry");

    const CommandPaletteItem lastYear = CommandPalette::dayItem(londonDay(2025, 10, 12), index, now, "en_GB");
    // The year appears because it differs from that of the fixed current time. The dates in 2026
    // above go without it.
    EXPECT_EQ(lastYear.title, "Go to Sunday 12 October 2025");
}

TEST_F(CommandPaletteGoToTest, ADayWithoutEntriesOpensItsMonthUnderTheDaysID)
{
    const CommandPaletteIndex index = journal();
    const QDateTime twelfth = londonDay(2026, 10, 12);
    const QDateTime october = londonDay(2026, 10, 1);
    const CommandPaletteItem item = CommandPalette::dayItem(twelfth, index, now, "en_GB");
    // The row opens a month but keeps the ID of the day asked for, so it has the same identity
    // whether or not the day has entries. Midnight of 12 October 2026 in London is 23:00 UTC on
    // the 11th, which gives "day:1791759600". The command holds the first of the month instead of
    // the day.
    EXPECT_EQ(item, (CommandPaletteItem{QStringLiteral("day:%1").arg(twelfth.toSecsSinceEpoch()), Kind::month,
                                        "Open calendar for October 2026",
                                        QStringLiteral("No entries on Mon 12 Oct"), std::nullopt,
                                        QStringLiteral("calendar"), std::nullopt, false,
                                        Command{Command::OpenCalendar{october}}}));
    EXPECT_EQ(CommandPalette::dayItem(londonDay(2025, 10, 13), index, now, "en_GB").detail,
              "No entries on Mon 13 Oct 2025");
}

TEST_F(CommandPaletteGoToTest, MonthRowsCountTheirEntries)
{
    const CommandPaletteIndex index = journal();
    const QDateTime october = londonDay(2026, 10, 1);
    // No current time is passed, and the title names the year even for 2026. The count of three is
    // the two Monday entries and the Tuesday one.
    const CommandPaletteItem item = CommandPalette::monthItem(october, index, "en_GB");
    EXPECT_EQ(item.id, CommandPaletteItem::monthID(october, londonCalendar));
    EXPECT_EQ(item.kind, Kind::month);
    EXPECT_EQ(item.title, "Open calendar for October 2026");
    EXPECT_EQ(item.detail, "3 entries");
    EXPECT_EQ(item.command, (Command{Command::OpenCalendar{october}}));
    EXPECT_EQ(CommandPalette::monthItem(londonDay(2025, 10, 1), index, "en_GB").detail, "1 entry");
    EXPECT_EQ(CommandPalette::monthItem(londonDay(2026, 3, 1), index, "en_GB").detail, "No entries");
}

// A leading # asks for tags outright, so every tag that begins with the text is strong. Without it
// just the tag equal to the query is strong and longer ones are weak: "friends" puts
// #friendsgiving in the weak list, "#friends" in the strong one. Beginnings without # count from
// three letters: "fri" finds three tags, but "fr" finds just the tag of that name. A bare # lists
// the five most used, so friendsgiving, friendship and fun drop out.
TEST_F(CommandPaletteGoToTest, TagRowsFollowHowTheQueryNamesTheTag)
{
    const CommandPaletteIndex index = journal();
    // By use: friends (2), then Work, family, food, fr, friendsgiving,
    // friendship and fun (1 each, by code point).
    const std::pair<const char*, std::pair<QStringList, QStringList>> cases[] = {
        {"#friends",
         {{"Show entries tagged #friends", "Show entries tagged #friendsgiving",
           "Show entries tagged #friendship"},
          {}}},
        {"#fri",
         {{"Show entries tagged #friends", "Show entries tagged #friendsgiving",
           "Show entries tagged #friendship"},
          {}}},
        {"##  fri ",
         {{"Show entries tagged #friends", "Show entries tagged #friendsgiving",
           "Show entries tagged #friendship"},
          {}}},
        {"#fri end", {{}, {}}},
        {"#",
         {{"Show entries tagged #friends", "Show entries tagged #Work", "Show entries tagged #family",
           "Show entries tagged #food", "Show entries tagged #fr"},
          {}}},
        {"friends",
         {{"Show entries tagged #friends"},
          {"Show entries tagged #friendsgiving", "Show entries tagged #friendship"}}},
        {"FRIENDS",
         {{"Show entries tagged #friends"},
          {"Show entries tagged #friendsgiving", "Show entries tagged #friendship"}}},
        {"fri",
         {{},
          {"Show entries tagged #friends", "Show entries tagged #friendsgiving",
           "Show entries tagged #friendship"}}},
        {"fr", {{"Show entries tagged #fr"}, {}}},
        {"f", {{}, {}}},
        {"work", {{"Show entries tagged #Work"}, {}}},
        {"friends party", {{}, {}}},
    };
    // The first list of each pair holds the strong titles and the second the weak ones, both in
    // order.
    for (const auto& [query, expected] : cases) {
        const GoToRows rows = tagRows(index, query);
        EXPECT_EQ(titles(rows.strong), expected.first) << query;
        EXPECT_EQ(titles(rows.weak), expected.second) << query;
    }
    const GoToRows friends = tagRows(index, "#friends");
    ASSERT_FALSE(friends.strong.isEmpty());
    // The row's ID and its filter command hold the bare tag, and the # is part of the title alone.
    EXPECT_EQ(friends.strong.first(),
              (CommandPaletteItem{"tag:friends", Kind::tag, "Show entries tagged #friends",
                                  QStringLiteral("2 entries"), std::nullopt, QStringLiteral("number"),
                                  std::nullopt, false, Command{Command::FilterTag{"friends"}}}));
    // A tag offered by the caller that no entry carries has no count.
    const GoToRows offered = CommandPalette::tagItems("holiday", {"holiday"}, {"holiday"}, index);
    ASSERT_EQ(offered.strong.size(), 1);
    // The count is left out altogether here, unlike a mood without entries, whose row says "No
    // entries".
    EXPECT_EQ(offered.strong.first().detail, std::nullopt);
}

TEST_F(CommandPaletteGoToTest, MoodRowsNameAMoodInEitherLanguage)
{
    const CommandPaletteIndex index = journal();
    // A mood named in full gets its row even when no entry has it, as in this journal, and the
    // detail then says so.
    const CommandPaletteItem happy{"mood:happy",
                                   Kind::mood,
                                   "Show entries that felt happy",
                                   QStringLiteral("No entries"),
                                   std::nullopt,
                                   std::nullopt,
                                   QStringLiteral("happy"),
                                   false,
                                   Command{Command::FilterMood{"happy"}}};
    EXPECT_EQ(moodRows(index, "happy"), (GoToRows{{happy}, {}}));
    EXPECT_EQ(moodRows(index, " Bahagia "), (GoToRows{{happy}, {}}));
    EXPECT_EQ(titles(moodRows(index, "calm").strong), QStringList{"Show entries that felt calm"});
    EXPECT_EQ(moodRows(index, "calm").strong.first().detail, "2 entries");
    // A beginning offers only moods some entry has.
    EXPECT_EQ(moodRows(index, "hap"), GoToRows{});
    // Tired is the mood of an entry, so this list is empty because two letters are too few. The
    // third letter brings the row.
    EXPECT_EQ(titles(moodRows(index, "ti").weak), QStringList{});
    EXPECT_EQ(titles(moodRows(index, "tir").weak), QStringList{"Show entries that felt tired"});
    // The key "calm" does not begin with "ten". The row is found through another of the mood's
    // names.
    EXPECT_EQ(titles(moodRows(index, "ten").weak), QStringList{"Show entries that felt calm"});
    // A leading # means a tag, so even the full name of a mood finds nothing behind it.
    EXPECT_EQ(moodRows(index, "#happy"), GoToRows{});
    EXPECT_EQ(moodRows(index, "ha"), GoToRows{});

    Entry cheerful = entry("cheerful", londonDay(2026, 10, 18, 9), {}, "happy");
    const CommandPaletteIndex withHappy({cheerful}, londonCalendar, "en_GB");
    // The same beginning found nothing in the shared journal. One entry with the mood is enough to
    // bring the row, as a weak match.
    EXPECT_EQ(titles(moodRows(withHappy, "hap").weak), QStringList{"Show entries that felt happy"});
    EXPECT_EQ(moodRows(withHappy, "hap").weak.first().detail, "1 entry");
}

TEST_F(CommandPaletteGoToTest, MoodWordsHoldEachKeyWithItsNamesSorted)
{
    const QList<CommandPalette::MoodWords>& words = CommandPalette::moodWords();
    ASSERT_EQ(words.size(), 8);
    EXPECT_EQ(words.first().key, "calm");
    // The names are in sorted order, not with the key first: "bahagia" stands before "happy".
    EXPECT_EQ(words[1], (CommandPalette::MoodWords{"happy", {"bahagia", "happy"}}));
    for (const CommandPalette::MoodWords& mood : words) {
        EXPECT_TRUE(std::is_sorted(mood.words.begin(), mood.words.end())) << mood.key.toStdString();
        EXPECT_TRUE(mood.words.contains(mood.key));
        // Each mood needs at least one name besides its key, which is itself in the list.
        EXPECT_GE(mood.words.size(), 2) << mood.key.toStdString();
    }
    // Comparing addresses checks that repeated calls hand out the same list, so references to it,
    // such as the one held here, stay usable.
    EXPECT_EQ(&CommandPalette::moodWords(), &words);
}

TEST_F(CommandPaletteGoToTest, TextsHoldingPlaceholdersComeOutAsTyped)
{
    // These tags look like the placeholders of Qt and of format strings. If a finished title went
    // through another round of substitution, "%1" would be replaced by some other text.
    const CommandPaletteIndex index({entry("odd", londonDay(2026, 10, 19, 9), {"%1", "%@"})}, londonCalendar,
                                    "en_GB");
    // Both tags are used once, so code point decides their order, and "1" comes before "@".
    EXPECT_EQ(titles(tagRows(index, "#%").strong),
              (QStringList{"Show entries tagged #%1", "Show entries tagged #%@"}));
}

} // namespace jg
