/*
 * The palette's plain values and its sorting rules are checked here without opening a palette. The
 * first half covers rows, commands and groups: what makes two equal, when they hash alike, and the
 * exact ids they carry. The second half covers order, for entries in the index, the five newest,
 * tags and groups, with most of the attention on how ties are settled. Small builders make rows
 * and entries that differ just in the field a test is about.
 */
#include "JournalGlimm/CommandPalette/PaletteRecords.h"

#include "JournalGlimm/CommandPalette/PaletteOrder.h"
#include "support/EnglishInterface.h"
#include "support/EntryStoreFixtures.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>

namespace jg {

namespace {

using Command = CommandPaletteCommand;
using Kind = CommandPaletteItem::Kind;

const QTimeZone recordsJakarta("Asia/Jakarta");
const CalendarContext recordsJakartaCalendar{recordsJakarta, Qt::Monday};

// 12:00 UTC is 19:00 in Jakarta, so this instant falls on 3 June in both zones.
const QDateTime noon(QDate(2024, 6, 3), QTime(12, 0), QTimeZone::utc());

// The values are given by position, so their order must follow the fields of the row. Two calls
// with the same action differ at most in their detail.
CommandPaletteItem actionRow(PaletteAction action, std::optional<QString> detail = std::nullopt)
{
    return {CommandPaletteItem::actionID(action),
            Kind::action,
            PaletteActions::rawValue(action),
            std::move(detail),
            std::nullopt,
            QStringLiteral("house"),
            std::nullopt,
            false,
            Command{Command::Action{action}}};
}

using EntryStoreFixtures::idsOf;

// Starts from the shared sample entry and sets just what ordering looks at: id, creation time and
// the deleted flag.
Entry recordsEntry(const QString& id, const QDateTime& createdAt, bool deleted = false)
{
    Entry made = EntryStoreFixtures::sampleEntry(id, createdAt);
    made.deleted = deleted;
    return made;
}

class PaletteRecordsEnglishTest : public test::EnglishInterfaceTest {};

} // namespace

TEST(PaletteRecordsTest, RowsDifferingOnlyInTheirDetailAreUnequalButShareTheirID)
{
    // The id comes from the action alone, so a row whose count changes is still the same row, yet
    // its inequality shows that its content is new.
    const CommandPaletteItem one = actionRow(PaletteAction::home, "1 entry");
    const CommandPaletteItem two = actionRow(PaletteAction::home, "2 entries");
    EXPECT_NE(one, two);
    EXPECT_EQ(one.id, two.id);
    EXPECT_EQ(one, actionRow(PaletteAction::home, "1 entry"));

    CommandPaletteItem typed = one;
    typed.isTyped = true;
    EXPECT_NE(typed, one);
    CommandPaletteItem moody = one;
    moody.mood = QStringLiteral("calm");
    EXPECT_NE(moody, one);
}

TEST(PaletteRecordsTest, CommandsAreEqualWithTheSameCaseAndPayloadAndThenHashAlike)
{
    const QDateTime day = noon;
    const QDateTime sameInstantElsewhere = noon.toTimeZone(recordsJakarta);
    // The first two pairs hold one instant written in two zones, 12:00 UTC and 19:00 in Jakarta.
    // Equality goes by instant, so the hash must as well, or a set would keep both.
    const std::pair<Command, Command> equal[] = {
        {Command{Command::GoToDay{day, "a"}}, Command{Command::GoToDay{sameInstantElsewhere, "a"}}},
        {Command{Command::OpenCalendar{day}}, Command{Command::OpenCalendar{sameInstantElsewhere}}},
        {Command{Command::OpenEntry{"a"}}, Command{Command::OpenEntry{"a"}}},
        {Command{Command::FilterTag{"Work"}}, Command{Command::FilterTag{"Work"}}},
        {Command{Command::FilterMood{"calm"}}, Command{Command::FilterMood{"calm"}}},
        {Command{Command::SearchAll{"garden"}}, Command{Command::SearchAll{"garden"}}},
        {Command{Command::Action{PaletteAction::home}}, Command{Command::Action{PaletteAction::home}}},
    };
    for (const auto& [a, b] : equal) {
        EXPECT_EQ(a, b) << a.value.index();
        // Both sides get the same seed, since hashes made with different seeds need not agree even
        // for equal values.
        EXPECT_EQ(qHash(a, 11), qHash(b, 11)) << a.value.index();
    }
    // Among these are two commands that carry the same text "a" but are of different kinds, and
    // two tags that differ only in case. Neither pair may be taken for the same command.
    const std::pair<Command, Command> unequal[] = {
        {Command{Command::GoToDay{day, "a"}}, Command{Command::GoToDay{day, "b"}}},
        {Command{Command::GoToDay{day, "a"}}, Command{Command::GoToDay{day.addDays(1), "a"}}},
        {Command{Command::OpenEntry{"a"}}, Command{Command::FilterTag{"a"}}},
        {Command{Command::FilterTag{"Work"}}, Command{Command::FilterTag{"work"}}},
        {Command{Command::Action{PaletteAction::home}}, Command{Command::Action{PaletteAction::calendar}}},
    };
    for (const auto& [a, b] : unequal) {
        EXPECT_NE(a, b) << a.value.index();
    }
    // Usable as a key.
    QSet<Command> commands{equal[0].first, equal[0].second, unequal[0].second};
    // Three commands go in, but the first two are the same day in different zones and count as
    // one.
    EXPECT_EQ(commands.size(), 2);
}

TEST(PaletteRecordsTest, DayAndMonthIDsAreTheWholeSecondsOfTheirStartInTheCalendar)
{
    // 3 June 2024 begins at 17:00 UTC on the 2nd in Jakarta.
    const QDateTime lateOnTheThird(QDate(2024, 6, 3), QTime(23, 59, 59, 999), recordsJakarta);
    // A millisecond before Jakarta's midnight still belongs to the 3rd. Its start, 17:00 UTC on
    // the 2nd, is 1717372800 (midnight UTC on the 3rd) less 7 hours, or 25200 seconds.
    EXPECT_EQ(CommandPaletteItem::dayID(lateOnTheThird, recordsJakartaCalendar), "day:1717347600");
    EXPECT_EQ(CommandPaletteItem::dayID(noon, recordsJakartaCalendar), "day:1717347600");
    // The month begins on 1 June at Jakarta's midnight, which is 1717200000 less the same 25200
    // seconds.
    EXPECT_EQ(CommandPaletteItem::monthID(lateOnTheThird, recordsJakartaCalendar), "month:1717174800");
    // Before 1970 the seconds are negative, and the day's start still lies below the instant:
    // 18:00 is -21600 and its day begins at -86400. Rounding towards zero would give day 0
    // instead.
    EXPECT_EQ(CommandPaletteItem::dayID(QDateTime(QDate(1969, 12, 31), QTime(18, 0), QTimeZone::utc()),
                                        CalendarContext{}),
              "day:-86400");

    // The prefix keeps ids of different kinds apart, so one entry can have both an "entry" row and
    // a "recent" row without a clash.
    EXPECT_EQ(CommandPaletteItem::entryID("e1"), "entry:e1");
    EXPECT_EQ(CommandPaletteItem::recentID("e1"), "recent:e1");
    EXPECT_EQ(CommandPaletteItem::tagID("Work"), "tag:Work");
    EXPECT_EQ(CommandPaletteItem::moodID("calm"), "mood:calm");
    EXPECT_EQ(CommandPaletteItem::actionID(PaletteAction::lockJournal), "action:lockJournal");
    EXPECT_EQ(CommandPaletteItem::searchID(), "search");
}

TEST(PaletteRecordsTest, GroupKindsReadBackFromTheirExactRawValues)
{
    using GroupKind = CommandPaletteGroup::Kind;
    EXPECT_EQ(CommandPaletteGroup::fromRawValue("goTo"), GroupKind::goTo);
    // Reading is case-sensitive, and an unknown value gives nothing instead of some default kind.
    EXPECT_EQ(CommandPaletteGroup::fromRawValue("goto"), std::nullopt);
    for (const GroupKind kind :
         {GroupKind::recent, GroupKind::goTo, GroupKind::entries, GroupKind::actions}) {
        EXPECT_EQ(CommandPaletteGroup::fromRawValue(CommandPaletteGroup::rawValue(kind)), kind);
    }
    const CommandPaletteGroup group{GroupKind::actions, "Actions", {actionRow(PaletteAction::home)}};
    EXPECT_EQ(group.id(), "actions");
    CommandPaletteGroup changed = group;
    // Copies of a QList share their storage until one is written to; first() detaches the copy
    // here, so the original group keeps its row unchanged.
    changed.items.first().detail = "1 entry";
    EXPECT_NE(changed, group);
}

// Uses the English fixture, unlike the plain tests around it, because the titles depend on the
// language of the interface.
TEST_F(PaletteRecordsEnglishTest, GroupTitlesAreLookedUp)
{
    EXPECT_EQ(CommandPaletteGroup::localizedTitle(CommandPaletteGroup::Kind::goTo), "Go to");
    EXPECT_EQ(CommandPaletteGroup::localizedTitle(CommandPaletteGroup::Kind::recent), "Recent");
}

TEST(PaletteOrderTest, TheIndexTakesLiveEntriesNewestFirstAndEqualTimesByTheLargerID)
{
    const QDateTime earlier = noon.addSecs(-60);
    const QList<Entry> journal{recordsEntry("b", noon), recordsEntry("old", earlier), recordsEntry("c", noon),
                               recordsEntry("gone", noon.addSecs(60), true), recordsEntry("a", noon),
                               // Compared by code points: U+1F600 comes after U+FF5E, though its
                               // first UTF-16 unit does not.
                               recordsEntry(QString::fromUtf8("\U0001F600"), earlier),
                               recordsEntry(QString::fromUtf8("\uFF5E"), earlier)};
    // The deleted entry is the newest of all and still must not appear. The three entries at noon
    // follow by id from the largest down, and the same rule puts "old" behind the two symbols a
    // minute earlier.
    EXPECT_EQ(
        idsOf(PaletteOrder::indexOrder(journal)),
        (QStringList{"c", "b", "a", QString::fromUtf8("\U0001F600"), QString::fromUtf8("\uFF5E"), "old"}));
}

TEST(PaletteOrderTest, TheFiveNewestKeepTheJournalsOrderForEqualTimes)
{
    const QList<Entry> journal{recordsEntry("a", noon.addSecs(-5)),
                               recordsEntry("b", noon),
                               recordsEntry("z", noon, true),
                               recordsEntry("c", noon),
                               recordsEntry("a2", noon),
                               recordsEntry("d", noon.addSecs(-10)),
                               recordsEntry("e", noon.addSecs(-20)),
                               recordsEntry("f", noon.addSecs(60))};
    // "f" is last in the journal but newest, so it leads. "b", "c" and "a2" share one instant and
    // keep the journal's order, unlike in the index, where the larger id would win. "z" is
    // deleted, and "a", five seconds older, takes the fifth place.
    EXPECT_EQ(idsOf(PaletteOrder::newestFive(journal)), (QStringList{"f", "b", "c", "a2", "a"}));
    EXPECT_TRUE(PaletteOrder::newestFive({}).isEmpty());

    // Against a stable sort of the live entries, over journals where many
    // entries share a few instants and some are deleted.
    for (int seed = 1; seed <= 20; ++seed) {
        QList<Entry> many;
        for (int i = 0; i < 30; ++i) {
            // Gives 0 to 10 by arithmetic, so each seed always makes the same journal. With seed
            // 1, entry 0 gets 13 % 11 = 2 and is live at two seconds past noon, while entry 8 gets
            // 69 % 11 = 3 and is deleted. The remainder by 4 leaves just four instants for 30
            // entries, so ties are certain.
            const int mix = (i * 7 + seed * 13) % 11;
            many.append(recordsEntry(QStringLiteral("m%1").arg(i), noon.addSecs(mix % 4), mix == 3));
        }
        QList<Entry> sorted;
        std::copy_if(many.begin(), many.end(), std::back_inserter(sorted),
                     [](const Entry& entry) { return !entry.deleted; });
        // The sort has to be stable: a plain sort makes no promise about entries with equal times,
        // and their order is what is being compared.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Entry& a, const Entry& b) { return a.createdAt > b.createdAt; });
        EXPECT_EQ(idsOf(PaletteOrder::newestFive(many)), idsOf(sorted.mid(0, 5))) << seed;
    }
}

TEST(PaletteOrderTest, TagsGoByCountThenByPlainTextOrder)
{
    // A hash has no dependable order of its own, so the four tags with a count of 2 must be fully
    // ordered by their text. Plain character order puts "W" before "h" and "w", and "Ä" after them
    // all, where a dictionary order would not.
    const QHash<QString, int> counts{{"home", 2}, {"Work", 2},  {"garden", 5},
                                     {"work", 2}, {"Ärger", 2}, {"a", 1}};
    EXPECT_EQ(PaletteOrder::tagOrder(counts),
              (QStringList{"garden", "Work", "home", "work", QString::fromUtf8("Ärger"), "a"}));
}

TEST(PaletteOrderTest, GroupsGoByScoreAndEqualScoresKeepTheOrderMade)
{
    using GroupKind = CommandPaletteGroup::Kind;
    const CommandPaletteGroup goTo{GroupKind::goTo, "Go to", {}};
    const CommandPaletteGroup entries{GroupKind::entries, "Entries", {}};
    const CommandPaletteGroup actions{GroupKind::actions, "Actions", {}};
    // The lowest score comes first, and it may be negative: -1, 1, 5.
    EXPECT_EQ(PaletteOrder::groupOrder({{goTo, 5}, {entries, 1}, {actions, -1}}),
              (QList<CommandPaletteGroup>{actions, entries, goTo}));
    // Go to and Entries tie at 1 and stay in the order they were given, ahead of 1.5.
    EXPECT_EQ(PaletteOrder::groupOrder({{goTo, 1}, {entries, 1}, {actions, 1.5}}),
              (QList<CommandPaletteGroup>{goTo, entries, actions}));
}

} // namespace jg
