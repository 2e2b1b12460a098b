/*
 * Tests the groups and rows the palette lists for a query. resultsFor() calls
 * CommandPalette::results with a fixed time, locale and context, so that the index, query, tags
 * and stop token are what varies, and kindsOf() and idsOf() reduce the answer to plain lists. The
 * tests cover blanks around the query, rows reached twice, the form that takes entries instead of
 * an index, stopping, and long input full of odd characters.
 */
#include "JournalGlimm/CommandPalette/CommandPaletteResults.h"

#include "support/EnglishInterface.h"
#include "support/EntryStoreFixtures.h"
#include "support/GeneratedJournal.h"

#include <atomic>
#include <gtest/gtest.h>
#include <stop_token>
#include <thread>

namespace jg {

namespace {

using GroupKind = CommandPaletteGroup::Kind;

const QTimeZone resultsLondon("Europe/London");
const CalendarContext resultsLondonCalendar{resultsLondon, Qt::Monday};
// A fixed noon keeps date queries such as "12 oct" from depending on the day the tests run.
const QDateTime resultsNow(QDate(2026, 10, 21), QTime(12, 0), resultsLondon);
const CommandPaletteContext resultsEverything{
    .syncAvailable = true, .lockAvailable = true, .isRecording = false};

Entry entry(const QString& id, int day, const QString& title, const QStringList& tags = {})
{
    Entry made = EntryStoreFixtures::sampleEntry(
        id, QDateTime(QDate(2026, 10, day), QTime(9, 0), resultsLondon).toUTC());
    made.title = title;
    made.tags = tags;
    return made;
}

// The default stop token has no stop source behind it, so it never reports a stop.
QList<CommandPaletteGroup> resultsFor(const CommandPaletteIndex& index, const QString& query,
                                      const QStringList& tags = {}, std::stop_token stop = {})
{
    return CommandPalette::results(query, index, tags, resultsNow, "en_GB", resultsEverything,
                                   std::move(stop));
}

QList<GroupKind> kindsOf(const QList<CommandPaletteGroup>& groups)
{
    QList<GroupKind> kinds;
    for (const CommandPaletteGroup& group : groups) {
        kinds.append(group.kind);
    }
    return kinds;
}

QStringList idsOf(const CommandPaletteGroup& group)
{
    QStringList ids;
    for (const CommandPaletteItem& item : group.items) {
        ids.append(item.id);
    }
    return ids;
}

class CommandPaletteResultsTest : public test::EnglishInterfaceTest {};

} // namespace

TEST_F(CommandPaletteResultsTest, BlanksAndLineBreaksAroundTheQueryChangeNothing)
{
    const CommandPaletteIndex index({entry("garden", 19, "Garden party", {"friends"})}, resultsLondonCalendar,
                                    "en_GB");
    // The queries reach different kinds of rows: an action, a title, a tag, a date, a tag with its
    // sign, and the list shown for no query.
    for (const QString query : {"home", "garden", "friends", "12 oct", "#fri", ""}) {
        const auto plain = resultsFor(index, query);
        EXPECT_EQ(resultsFor(index, QStringLiteral(" \t\n") + query + QStringLiteral("\n  ")), plain)
            << query.toStdString();
        // Without this check, two empty answers would pass as equal.
        EXPECT_FALSE(plain.isEmpty());
    }
}

TEST_F(CommandPaletteResultsTest, TheSameRowReachedTwiceIsListedOnce)
{
    const CommandPaletteIndex index({entry("garden", 19, "Garden party", {"friends"})}, resultsLondonCalendar,
                                    "en_GB");
    const auto groups = resultsFor(index, "friends", {"friends", "friends", "Friends"});
    ASSERT_FALSE(groups.isEmpty());
    EXPECT_EQ(groups.first().kind, GroupKind::goTo);
    // The tag is given twice in the same spelling and is also on the entry, yet gives one row.
    // "Friends" has another id because the id keeps the case, so it stays as a second row.
    EXPECT_EQ(idsOf(groups.first()), (QStringList{"tag:friends", "tag:Friends"}));
}

TEST_F(CommandPaletteResultsTest, TheFormOverEntriesIndexesOnlyTheFiveNewestForAnEmptyQuery)
{
    QList<Entry> entries;
    for (int day = 1; day <= 9; ++day) {
        entries.append(entry(QStringLiteral("e%1").arg(day), day, QStringLiteral("Walk %1").arg(day)));
    }
    // This is e9, the newest. Leaving it out moves the five recent rows to e8 down to e4, which
    // shows that deleted entries are dropped before the five are chosen.
    entries[8].deleted = true;
    const auto empty = CommandPalette::results(" ", entries, {}, resultsNow, "en_GB", resultsEverything,
                                               resultsLondonCalendar);
    ASSERT_EQ(kindsOf(empty), (QList<GroupKind>{GroupKind::recent, GroupKind::actions}));
    EXPECT_EQ(idsOf(empty.first()),
              (QStringList{"recent:e8", "recent:e7", "recent:e6", "recent:e5", "recent:e4"}));

    const CommandPaletteIndex index(entries, resultsLondonCalendar, "en_GB");
    // With a real query the form over entries must give the same groups as a search over a full
    // index.
    EXPECT_EQ(CommandPalette::results("walk", entries, {}, resultsNow, "en_GB", resultsEverything,
                                      resultsLondonCalendar),
              resultsFor(index, "walk"));
}

TEST_F(CommandPaletteResultsTest, AStopRequestedBeforeOrDuringTheSearchGivesNothing)
{
    const CommandPaletteIndex index(GeneratedJournal::entries(2'000), resultsLondonCalendar, "en_GB");
    ASSERT_FALSE(resultsFor(index, "e").isEmpty());

    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_TRUE(resultsFor(index, "e", {}, stopped.get_token()).isEmpty());
    // An empty query has no words to match, but it must respect the stop as well.
    EXPECT_TRUE(resultsFor(index, "", {}, stopped.get_token()).isEmpty());

    // A token no entry holds makes every search visit all 2,000 documents;
    // the worker searches until the stop, requested while it runs, empties
    // an answer.
    std::stop_source source;
    std::atomic<int> completed{0};
    std::jthread worker([&] {
        for (;;) {
            // Even a word that no entry holds gets an answer, since the row that searches all
            // entries is still offered. An empty list can therefore only mean the stop.
            if (resultsFor(index, "xylophonistqq", {}, source.get_token()).isEmpty()) {
                return;
            }
            completed.fetch_add(1);
        }
    });
    while (completed.load() == 0) {
        std::this_thread::yield();
    }
    source.request_stop();
    worker.join();
    EXPECT_GE(completed.load(), 1);
}

TEST_F(CommandPaletteResultsTest, AHostilePasteGetsAnAnswerOrNothingWithoutFailing)
{
    const CommandPaletteIndex index(GeneratedJournal::entries(200), resultsLondonCalendar, "en_GB");
    QString pasted;
    // These include a null character, both halves of a surrogate pair on their own, marks that
    // change the writing direction, a combining accent and a byte order mark. They alternate by n
    // % 10 between ordinary words.
    const QChar odd[] = {QChar(u'\0'), QChar(0xD800), QChar(0xDC00), QChar(0x202E), QChar(0x2066),
                         QChar(u'#'),  QChar(u'%'),   QChar(u'\n'),  QChar(0x0301), QChar(0xFEFF)};
    for (int n = 0; pasted.size() < 10'000; ++n) {
        pasted += QStringLiteral("kopi ") + odd[n % std::size(odd)] + QStringLiteral("%1 ").arg(n);
    }
    // The last round can overshoot, so the text is cut to exactly 10,000 code units, which may end
    // it in the middle of a piece.
    pasted.truncate(10'000);
    for (const QString& query : {pasted, QString(10'000, QChar(0xD800)), QString(10'000, u'#'),
                                 QString(10'000, u'a'), QStringLiteral("%1 %@ %d")}) {
        QList<CommandPaletteGroup> groups;
        EXPECT_NO_THROW(groups = resultsFor(index, query));
        for (const CommandPaletteGroup& group : groups) {
            // A group without rows must be left out, not listed empty.
            EXPECT_FALSE(group.items.isEmpty());
        }
    }
    // Placeholders typed in the query come back as typed.
    const auto placeholders = resultsFor(index, "%1 %@ %d");
    ASSERT_FALSE(placeholders.isEmpty());
    // The row that searches all entries is the last one of the last group. Its title has the query
    // put into a text, and a "%1" inside the query must not be taken for a place to fill.
    EXPECT_EQ(placeholders.last().items.last().title, "Search all entries for “%1 %@ %d”");
}

} // namespace jg
