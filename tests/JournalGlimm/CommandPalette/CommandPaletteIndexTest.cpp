/*
 * Tests the index behind the command palette: what it counts by day, month, tag and mood, how it
 * folds and cuts text, how matches are ranked, and how a stop token ends a match. Journals come
 * from entry(), which sets fixed London times, or from generators when many documents are needed.
 * The index is built once from the list and then read, either through its counts and documents or
 * through hits(), which turns a query into tokens, calls match() and keeps the id and rank of each
 * answer.
 */
#include "bench/support/MixedJournal.h"
#include "JournalCore/Search/EntrySearch.h"
#include "JournalCore/Support/TextUnits.h"
#include "JournalGlimm/CommandPalette/PaletteRecords.h"
#include "JournalGlimm/L10n/MoodText.h"
#include "support/EnglishInterface.h"
#include "support/EntryStoreFixtures.h"
#include "support/GeneratedJournal.h"

#include <atomic>
#include <gtest/gtest.h>
#include <stop_token>
#include <thread>

namespace jg {

namespace {

using IndexRank = CommandPaletteIndex::Rank;

const QTimeZone indexLondon("Europe/London");
const CalendarContext indexLondonCalendar{indexLondon, Qt::Monday};

// Takes London wall time and gives UTC. In October 2026 London is an hour ahead of UTC until the
// 25th, so at(20, 0, 30) is 23:30 UTC on the 19th, which tells a local day from a UTC day.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 10, day), QTime(hour, minute), indexLondon).toUTC();
}

// The default text holds none of the words the tests search for, so a hit on such an entry comes
// from the title or tags the test gave it.
Entry entry(const QString& id, const QDateTime& createdAt, const QString& title, const QStringList& tags = {},
            const QString& text = QStringLiteral("Nothing much."))
{
    Entry made = EntryStoreFixtures::sampleEntry(id, createdAt);
    made.title = title;
    made.tags = tags;
    made.transcript.raw = text;
    return made;
}

QList<QByteArray> tokensOf(const QString& query)
{
    // match() takes tokens as UTF-8 bytes, the form in which a document keeps its folded text.
    QList<QByteArray> tokens;
    for (const QString& token : EntrySearch::tokenize(query)) {
        tokens.append(token.toUtf8());
    }
    return tokens;
}

using Hit = std::pair<QString, IndexRank>;

QList<Hit> hits(const CommandPaletteIndex& index, const QString& query, int limit = 8)
{
    // The order of match() is kept, so comparing with a list checks the ranking as well as the
    // ids.
    QList<Hit> found;
    for (const auto& [document, rank] : index.match(tokensOf(query), limit)) {
        found.append({document.id, rank});
    }
    return found;
}

QStringList documentIDs(const CommandPaletteIndex& index)
{
    QStringList ids;
    for (const CommandPaletteIndex::Document& document : index.documents) {
        ids.append(document.id);
    }
    return ids;
}

class CommandPaletteIndexTest : public test::EnglishInterfaceTest {};

} // namespace

TEST_F(CommandPaletteIndexTest, ADeletedEntryCountsNowhere)
{
    // The deleted entry has a day, tags, a mood and a title word that the kept one lacks, so a
    // leak into one of the counts or into the search shows up in its own check.
    Entry gone = entry("gone", at(20, 9), "Garden secret", {"garden", "Work"});
    gone.mood = QStringLiteral("happy");
    gone.deleted = true;
    const CommandPaletteIndex index({entry("kept", at(19, 9), "Walk", {"walk"}), gone}, indexLondonCalendar,
                                    "en_GB");

    EXPECT_EQ(documentIDs(index), QStringList{"kept"});
    EXPECT_EQ(index.days.size(), 1);
    // Months are keyed by the instant the local month starts: midnight in London on 1 October,
    // which is 23:00 UTC on 30 September.
    EXPECT_EQ(index.months.value(at(1, 0)), 1);
    EXPECT_EQ(index.tagCounts, (QHash<QString, int>{{"walk", 1}}));
    EXPECT_EQ(index.tags, QStringList{"walk"});
    EXPECT_TRUE(index.moodCounts.isEmpty());
    EXPECT_TRUE(hits(index, "secret").isEmpty());
}

TEST_F(CommandPaletteIndexTest, ABlankTitleIsNewEntryWhileTranscribingAndTheFallbackOnceDone)
{
    Entry untitled = entry("2026-10-19_090000_abc", at(19, 9), " \n\t ", {},
                           "Quiet evening reading a novel by the window tonight");
    untitled.pipeline.stage = PipelineStage::transcribing;
    EXPECT_EQ(CommandPaletteIndex({untitled}, indexLondonCalendar, "en_GB").documents.first().title,
              "New entry");
    untitled.pipeline.stage = PipelineStage::done;
    const CommandPaletteIndex done({untitled}, indexLondonCalendar, "en_GB");
    // The text has nine words and the title takes the first six. The stage alone changed since the
    // check above, so it decides between the two titles.
    EXPECT_EQ(done.documents.first().title, "Quiet evening reading a novel by");
    EXPECT_EQ(done.documents.first().foldedTitle, "quiet evening reading a novel by");
}

TEST_F(CommandPaletteIndexTest, FoldingIgnoresCaseAccentsAndWidth)
{
    const CommandPaletteIndex index({entry("cafe", at(19, 9), "Café with Ana")}, indexLondonCalendar,
                                    "en_GB");
    // The last query is written in full-width letters. Title and query must fold to the same
    // bytes, or the rank could not be a title prefix.
    for (const QString query : {"cafe", "CAFÉ", "Café", "ｃａｆｅ"}) {
        EXPECT_EQ(hits(index, query), (QList<Hit>{{"cafe", IndexRank::titlePrefix}})) << query.toStdString();
    }
}

TEST_F(CommandPaletteIndexTest, TheTextIsSearchedToItsTwoHundredthCharacterAndTheSummaryInFull)
{
    // Twenty times 13 characters make 260, so "zebra" starts beyond the 200 characters that are
    // searched. The summary puts 520 characters before "giraffe", which must still be found.
    QString filler;
    for (int n = 0; n < 20; ++n) {
        filler += QStringLiteral("filler words ");
    }
    Entry deep = entry("deep", at(19, 9), "Notes", {}, filler + QStringLiteral("zebra crossing"));
    deep.summary = filler + filler + QStringLiteral("giraffe");
    // Each of these accented characters is two code units once decomposed:
    // the limit counts characters a reader sees.
    const QString accents(199, QChar(0x00E9));
    // The 199 accented letters and the "x" fill the 200 characters exactly. Folded, the last two
    // read "ex", so finding "ex" shows that the 200th character is included, and missing "okapi"
    // shows that the 201st is not. A limit of 200 decomposed units would end at the 100th accent.
    const Entry accented =
        entry("accented", at(18, 9), "Accents", {}, accents + QStringLiteral("x") + "okapi");
    const CommandPaletteIndex index({deep, accented}, indexLondonCalendar, "en_GB");

    EXPECT_TRUE(hits(index, "zebra").isEmpty());
    EXPECT_EQ(hits(index, "giraffe"), (QList<Hit>{{"deep", IndexRank::text}}));
    EXPECT_EQ(hits(index, "filler"), (QList<Hit>{{"deep", IndexRank::text}}));
    EXPECT_EQ(hits(index, "ex"), (QList<Hit>{{"accented", IndexRank::text}}));
    EXPECT_TRUE(hits(index, "okapi").isEmpty());
}

TEST_F(CommandPaletteIndexTest, ADocumentHoldsItsSummaryAndTheTextsStartFoldedAsTheSearchFolds)
{
    Entry entry = EntryStoreFixtures::sampleEntry("e1", at(19, 9));
    entry.title = QString();
    entry.pipeline.stage = PipelineStage::done;
    entry.transcript.tidy = std::nullopt;
    // One run of this text is 33 characters as a reader counts them, so the cut at 200 falls two
    // characters into the seventh run. Half-width kana, emoji with a skin tone, a combining accent
    // and letters whose case folding changes their length all come before it.
    entry.transcript.raw =
        QStringLiteral("Café ｶﾚｰ 😀👍🏽 e\u0301 İstanbul Straße 日記 ").repeated(300);
    entry.summary = QStringLiteral("Résumé ＦＵＬＬ");
    const CommandPaletteIndex::Document document =
        CommandPaletteIndex::documentOf(entry, indexLondonCalendar, "en_GB");
    // The summary comes first and a line feed parts it from the text, so a word cannot form across
    // the join.
    const QString searched =
        *entry.summary + u'\n' + TextUnits::firstCharacters(entry.displayText(), 200).toString();
    // The expected bytes come from foldByNormalizers(), so whatever way documentOf() folds must
    // agree with it byte for byte.
    EXPECT_EQ(document.foldedRest, EntrySearch::foldByNormalizers(searched).toUtf8());
    EXPECT_EQ(document.title, "Café ｶﾚｰ 😀👍🏽 e\u0301 İstanbul Straße");
    EXPECT_EQ(document.foldedTitle, EntrySearch::foldByNormalizers(document.title).toUtf8());
}

TEST_F(CommandPaletteIndexTest, MatchesRankByWhereTheWordsAreFoundThenNewestFirst)
{
    // The dates run against the ranks: the newest entry matches in its text alone and the title
    // matches are older. Sorting by date first would therefore give a different list.
    const CommandPaletteIndex index(
        {
            entry("text", at(21, 9), "Digging day", {}, "We dug in the garden all day."),
            entry("tag", at(20, 9), "Weekend chores", {"garden"}),
            entry("contains", at(19, 9), "Our new garden"),
            entry("again", at(18, 9), "Garden again"),
            entry("party", at(17, 9), "Garden party", {"friends"}),
            entry("other", at(16, 9), "Bus ride"),
        },
        indexLondonCalendar, "en_GB");

    EXPECT_EQ(hits(index, "garden"), (QList<Hit>{{"again", IndexRank::titlePrefix},
                                                 {"party", IndexRank::titlePrefix},
                                                 {"contains", IndexRank::titleContains},
                                                 {"tag", IndexRank::tag},
                                                 {"text", IndexRank::text}}));
    EXPECT_EQ(hits(index, "garden party"), (QList<Hit>{{"party", IndexRank::titlePrefix}}));
    // Both words are in the title, but it does not begin with them in this order, so the rank
    // drops from prefix to contains.
    EXPECT_EQ(hits(index, "party garden"), (QList<Hit>{{"party", IndexRank::titleContains}}));
    // A title word and a tag find the entry through both fields.
    EXPECT_EQ(hits(index, "party friends"), (QList<Hit>{{"party", IndexRank::tag}}));
    EXPECT_EQ(hits(index, "#friends"), (QList<Hit>{{"party", IndexRank::tag}}));
    // One entry has to hold all the words: "weekend" is in one and "dug" in another, so neither is
    // found.
    EXPECT_EQ(hits(index, "weekend dug"), QList<Hit>{});
    EXPECT_TRUE(hits(index, "").isEmpty());
    EXPECT_TRUE(hits(index, "garden", 0).isEmpty());
    EXPECT_EQ(hits(index, "garden", 3).size(), 3);
}

TEST_F(CommandPaletteIndexTest, TwelveMatchesWithALimitOfEightGiveTheEightNewest)
{
    QList<Entry> entries;
    QStringList newest;
    for (int n = 1; n <= 12; ++n) {
        // Entries are added oldest first, so a match that stopped after the first eight in the
        // given order would return the wrong ones. The loop below counts from 12 down to 5, which
        // makes the eight expected ids.
        const QString id = QStringLiteral("walk%1").arg(n, 2, 10, QLatin1Char('0'));
        entries.append(entry(id, at(n, 9), QStringLiteral("Walk %1").arg(n)));
    }
    for (int n = 12; n > 4; --n) {
        newest.append(QStringLiteral("walk%1").arg(n, 2, 10, QLatin1Char('0')));
    }
    const CommandPaletteIndex index(entries, indexLondonCalendar, "en_GB");
    QStringList found;
    for (const auto& [id, rank] : hits(index, "walk")) {
        found.append(id);
    }
    EXPECT_EQ(found, newest);
}

TEST_F(CommandPaletteIndexTest, ADayPointsAtItsEarliestEntryAndTiesAtTheSmallestID)
{
    const CommandPaletteIndex index(
        {
            entry("b-late", at(19, 20), "Evening"),
            entry("c-early", at(19, 7), "Morning"),
            entry("a-early", at(19, 7), "Morning too"),
            entry("d-other", at(20, 0, 30), "Just after midnight"),
        },
        indexLondonCalendar, "en_GB");
    const QDateTime nineteenth = indexLondonCalendar.startOfDay(at(19, 12));
    ASSERT_TRUE(index.days.contains(nineteenth));
    // Two entries share 07:00 and "a-early" wins by its id although "c-early" is given first. The
    // count is 3, not 4, because the entry at 00:30 on the 20th belongs to the next local day,
    // though in UTC it is still the 19th.
    EXPECT_EQ(index.days.value(nineteenth), (CommandPaletteIndex::DayInfo{"a-early", at(19, 7), 3}));
    EXPECT_EQ(index.days.value(indexLondonCalendar.startOfDay(at(20, 12))).count, 1);
    EXPECT_EQ(index.months, (QMap<QDateTime, int>{{indexLondonCalendar.firstOfMonth(2026, 10), 4}}));
    EXPECT_EQ(documentIDs(index), (QStringList{"d-other", "b-late", "c-early", "a-early"}));
}

TEST_F(CommandPaletteIndexTest, TagsAreCountedAsWrittenAndMoodsByTheirFilterKey)
{
    Entry work = entry("one", at(19, 9), "One", {"Work", "walk", "walk"});
    work.mood = QStringLiteral("Happy");
    Entry lower = entry("two", at(18, 9), "Two", {"work"});
    lower.mood = QStringLiteral("bahagia");
    Entry blank = entry("three", at(17, 9), "Three", {"work"});
    blank.mood = QStringLiteral("  ");
    const CommandPaletteIndex index({work, lower, blank}, indexLondonCalendar, "en_GB");

    // Case keeps "Work" and "work" apart, and a tag repeated within one entry counts each time,
    // which gives "walk" its 2.
    EXPECT_EQ(index.tagCounts, (QHash<QString, int>{{"Work", 1}, {"work", 2}, {"walk", 2}}));
    EXPECT_EQ(index.tags, (QStringList{"walk", "work", "Work"}));
    // "Happy" and "bahagia" share one filter key and add up to 2, while the blank mood has no key
    // and is not counted.
    EXPECT_EQ(index.moodCounts, (QHash<QString, int>{{"happy", 2}}));
}

TEST_F(CommandPaletteIndexTest, CountsEqualAPlainCountOverJournalsOfManyTagsMoodsAndDays)
{
    QList<Entry> mixed = bench::mixedJournal(400);
    const QStringList moods{"Happy", "bahagia", "  ", "Tired", "lelah", "sad"};
    for (qsizetype i = 0; i < mixed.size(); ++i) {
        // Steps of 7, 6 and 11 share no factor, so missing moods, the six mood texts and deletions
        // meet in many combinations.
        mixed[i].mood = i % 7 == 0 ? std::nullopt : std::optional<QString>(moods[i % moods.size()]);
        mixed[i].deleted = i % 11 == 0;
    }
    // The same day twice in one journal, apart in the list given.
    mixed.append(mixed[3]);
    // Entry 3 is neither deleted nor without a mood, as 3 is no multiple of 11 or 7, so its copy
    // must raise the counts of its day, tags and mood.
    mixed.last().id = QStringLiteral("again");
    for (const QList<Entry>& entries : {GeneratedJournal::entries(400), mixed}) {
        QHash<QString, int> tagCounts;
        QHash<QString, int> moodCounts;
        QMap<QDateTime, int> dayCounts;
        QMap<QDateTime, int> monthCounts;
        for (const Entry& counted : entries) {
            if (counted.deleted) {
                continue;
            }
            for (const QString& tag : counted.tags) {
                ++tagCounts[tag];
            }
            if (const std::optional<QString> mood = MoodText::filterKey(counted.mood)) {
                ++moodCounts[*mood];
            }
            const QDateTime day = indexLondonCalendar.startOfDay(counted.createdAt);
            ++dayCounts[day];
            ++monthCounts[indexLondonCalendar.monthInterval(day)->start];
        }
        const CommandPaletteIndex index(entries, indexLondonCalendar, "en_GB");
        EXPECT_EQ(index.tagCounts, tagCounts);
        EXPECT_EQ(index.moodCounts, moodCounts);
        EXPECT_EQ(index.months, monthCounts);
        // The keys are compared first, because the loop below walks the days of the index and
        // would not notice one that is absent there.
        ASSERT_EQ(index.days.keys(), dayCounts.keys());
        for (auto day = index.days.cbegin(); day != index.days.cend(); ++day) {
            EXPECT_EQ(day->count, dayCounts.value(day.key()));
        }
    }
    // More tags than are counted without hashing.
    EXPECT_GT(CommandPaletteIndex(mixed, indexLondonCalendar, "en_GB").tagCounts.size(), 16);
}

TEST_F(CommandPaletteIndexTest, AStopRequestedBeforeOrDuringAMatchGivesNothing)
{
    const CommandPaletteIndex index(GeneratedJournal::entries(2'000), indexLondonCalendar, "en_GB");
    const QList<QByteArray> tokens = tokensOf("e");
    // Shows that the token does match, so the empty answers below can only come from the stop.
    ASSERT_FALSE(index.match(tokens, 8).isEmpty());

    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_TRUE(index.match(tokens, 8, stopped.get_token()).isEmpty());

    // "e" is in every document, so with a limit of 2,000 each match visits
    // all of them, reading the stop token on the way. The worker matches
    // until the stop, requested while it runs, makes a match answer nothing.
    std::stop_source source;
    std::atomic<int> completed{0};
    // The worker ends when match() returns nothing, not through the jthread's own stop token. It
    // uses index, tokens, source and completed by reference; they are declared earlier and so
    // outlive it.
    std::jthread worker([&] {
        for (;;) {
            const auto found = index.match(tokens, 2'000, source.get_token());
            if (found.isEmpty()) {
                return;
            }
            completed.fetch_add(1);
        }
    });
    // Waiting for one full answer makes sure the stop is requested while the worker is running,
    // not before it has started.
    while (completed.load() == 0) {
        std::this_thread::yield();
    }
    source.request_stop();
    worker.join();
    EXPECT_TRUE(index.match(tokens, 2'000, source.get_token()).isEmpty());
}

} // namespace jg
