// Retrieval of Ask sources: which entries a question picks and what of them
// the model reads; and the shared helpers, even spreads that always keep both
// ends and cuts that end near a word and never split a character.
#include "JournalCore/Ask/AskRetriever.h"

#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Search/EntrySearch.h"
#include "JournalCore/Support/TextUnits.h"
#include "support/GeneratedJournal.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <numeric>

namespace jg {

namespace {

// Counts up from 0, so each value equals its own index; a spread over such a list shows directly
// which places were picked.
QList<int> positions(int count)
{
    QList<int> list(count);
    std::iota(list.begin(), list.end(), 0);
    return list;
}

// The places that remain, in ascending order, when those in left are dropped: allBut(4, {2}) is 0,
// 1, 3. It keeps the expected lists below short where a spread drops few.
QList<int> allBut(int count, QList<int> left)
{
    QList<int> list;
    for (int i = 0; i < count; ++i) {
        if (!left.contains(i)) {
            list.append(i);
        }
    }
    return list;
}

const QTimeZone berlinZone("Europe/Berlin");
// Wednesday 13 March 2024, 15:00: last week is 4 to 11 March.
const QDateTime now = QDateTime(QDate(2024, 3, 13), QTime(15, 0), berlinZone).toUTC();
// Midnight in Berlin, which is 23:00 UTC on 3 March: the start of last week has to be found in the
// writer's zone, not in UTC.
const QDateTime lastMonday = QDateTime(QDate(2024, 3, 4), QTime(0, 0), berlinZone).toUTC();

// Lets a test name just the fields it cares about. Designated initializers must follow the order
// of declaration, so moving a field here breaks the calls that name it out of order.
struct Made {
    QString title;
    QString raw;
    QStringList tags;
    std::optional<QString> mood;
    std::optional<QString> tidy;
};

// Creation and update share one instant, so whichever of the two decides an order, the result is
// the same. Omitted fields stay empty, and an omitted mood or tidied text stays absent.
Entry entry(const QString& id, const QDateTime& createdAt, const Made& made = {})
{
    Entry entry;
    entry.id = id;
    entry.createdAt = createdAt;
    entry.updatedAt = createdAt;
    entry.title = made.title;
    entry.transcript.raw = made.raw;
    entry.transcript.tidy = made.tidy;
    entry.tags = made.tags;
    entry.mood = made.mood;
    return entry;
}

// "down" and "sedih" are the key of "sad"; other moods are their own key.
std::optional<QString> moodKey(const std::optional<QString>& mood)
{
    // The default key is taken first and its result compared with lower-case words. The mood
    // "Down" in the scoring test reaches "sad" through this step.
    const std::optional<QString> key = Insights::defaultMoodKey(mood);
    if (key == u"down" || key == u"sedih") {
        return QStringLiteral("sad");
    }
    return key;
}

// Fixes the clock, zone and first weekday, so that words such as "last week" give the same period
// on whatever day and machine the tests run.
AskRetriever retriever()
{
    return {now, CalendarContext{berlinZone, Qt::Monday}, moodKey};
}

QStringList sourceIDs(const AskContext& context)
{
    return context.entryIDs();
}

// Pads to two digits, 7 giving "e07", so the order of the ids matches the order of the numbers up
// to 99.
QString idAt(int index)
{
    return QStringLiteral("e%1").arg(index, 2, 10, QChar(u'0'));
}

} // namespace

// The question holds nothing but question and calendar words, so no entry is scored and the period
// alone selects. The sources then run from oldest to newest, although the entries come in newest
// first.
TEST(AskRetrieverTest, AnUnscoredPeriodIsSpreadFromItsFirstToItsLastEntry)
{
    // Thirty entries exceed the twelve sources and have to be thinned out; five fit and are all
    // kept.
    for (const int count : {30, 5}) {
        SCOPED_TRACE(count);
        QList<Entry> entries;
        // Given newest first, as the store lists them.
        for (int i = count - 1; i >= 0; --i) {
            // Five hours apart, entry 29 falls 145 hours after Monday's midnight, at 01:00 on
            // Sunday, so all thirty stay inside last week.
            entries.append(entry(idAt(i), lastMonday.addSecs(i * 5 * 3600), {.raw = "A day."}));
        }
        // Lies outside the period: it must not become a source, yet it counts in the total, hence
        // count + 1 below.
        entries.append(entry("this-week", now.addSecs(-3600), {.raw = "Today."}));
        const AskContext context = retriever().retrieve("what did I do last week", entries);

        QStringList expected;
        // Pick i is i × 29/11, rounded: 1 gives 2.64 and so 3, 2 gives 5.27 and so 5, 4 gives
        // 10.55 and so 11, and 11 gives 29, the last entry.
        const QList<int> picks =
            count == 30 ? QList<int>{0, 3, 5, 8, 11, 13, 16, 18, 21, 24, 26, 29} : positions(5);
        for (const int pick : picks) {
            expected.append(idAt(pick));
        }
        EXPECT_EQ(sourceIDs(context), expected);
        EXPECT_FALSE(context.matchedKeywords);
        // Stops the test here if there is no range, since the next line reads through it.
        ASSERT_TRUE(context.range);
        EXPECT_EQ(context.range->label, "last week");
        EXPECT_EQ(context.totalEntries, count + 1);
        EXPECT_EQ(context.question, "what did I do last week");
        EXPECT_EQ(context.now, now);
        EXPECT_EQ(context.timeZone, berlinZone);
        for (const AskSource& source : context.sources) {
            // Numbers count from 1 in the order of the sources.
            EXPECT_EQ(source.number, context.sources.indexOf(source) + 1);
            // The first six sources carry their full text and the later ones an excerpt.
            EXPECT_EQ(source.isFullText, source.number <= 6);
        }
    }
}

TEST(AskRetrieverTest, ScoresWeighRareTermsTitlesTagsSingularsAndMoods)
{
    // Most terms below are held by two of these ten entries, which gives them one common weight. A
    // title hit multiplies it by 1.5 and a tag hit by 1.5 again, hence 2.25 for both. The first
    // entry has two tags that fold to "sailing", and the tag bonus still counts once.
    const QList<Entry> scope = {
        entry("sail-title-tag", now,
              {.title = "Sailing home", .raw = "x", .tags = {"Other", u"SAİLİNG"_qs, "sailing"}}),
        entry("sail-text", now, {.raw = "Went sailing."}),
        entry("harbour-title", now, {.title = "The harbour", .raw = "x"}),
        entry("harbour-text", now, {.raw = u"Härbour lights"_qs}),
        entry("hike-title-tag", now, {.title = "A Hike", .raw = "x", .tags = {"hike"}}),
        entry("hike-text", now, {.raw = "Short hike, then bumper cars."}),
        entry("down", now, {.raw = "x", .mood = "Down"}),
        entry("sedih", now, {.raw = "x", .mood = "sedih"}),
        entry("happy", now, {.raw = "x", .mood = "happy"}),
        entry("walks", now, {.raw = "Two walks and a walk."}),
    };
    const EntrySearch::Index index(scope);
    // The weight of a term is ln(entries / entries with the term + 1): two of ten give ln 6, about
    // 1.79, and one of ten gives ln 11, about 2.40. For a mood word, the entries with that mood
    // are counted instead.
    const double idf = std::log(10.0 / 2.0 + 1.0);
    const struct {
        QStringList terms;
        QHash<QString, double> expected;
    } cases[] = {
        {{"sailing", "harbour"},
         {{"sail-title-tag", 2.25 * idf},
          {"sail-text", idf},
          {"harbour-title", 1.5 * idf},
          {"harbour-text", idf}}},
        // No entry holds "hikes": its singular is scored, bonuses included.
        {{"hikes"}, {{"hike-title-tag", 2.25 * idf}, {"hike-text", idf}}},
        // Three letters are never taken for a plural, nor is a term with hits.
        {{"bus"}, {}},
        {{"walks"}, {{"walks", std::log(10.0 / 1.0 + 1.0)}}},
        // A mood word scores the entries whose mood has its key, with no text hit.
        {{"sad"}, {{"down", idf}, {"sedih", idf}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.terms.join(' ').toStdString());
        // Terms go in directly, so neither stopwords nor periods play a part here.
        const QHash<QString, double> scores = retriever().scores(c.terms, scope, index);
        // Catches entries that were scored but should not be; the loop below looks up the expected
        // ones only.
        EXPECT_EQ(scores.size(), c.expected.size());
        for (auto expected = c.expected.cbegin(); expected != c.expected.cend(); ++expected) {
            // A missing entry reads as -1, which no expected score comes near, so it cannot pass
            // for a low score.
            EXPECT_NEAR(scores.value(expected.key(), -1), expected.value(), 1e-9)
                << expected.key().toStdString();
        }
    }
    // Written-out numbers hold the formula still: the expectations above are built from idf and
    // would move along with a change to it.
    EXPECT_NEAR(2.25 * idf, 4.0315, 1e-4);
    EXPECT_NEAR(1.5 * idf, 2.6876, 1e-4);
    EXPECT_NEAR(idf, 1.7918, 1e-4);
}

// Scores are compared with a tolerance. The lead of 5e-10 counts as a tie, so the date decides and
// "older-higher" falls behind the two entries of yesterday; between those two the greater id wins.
// "low" is the newest but scores less, and "unscored" is left out.
TEST(AskRetrieverTest, NearlyEqualScoresRankNewestFirstThenByGreaterID)
{
    const QList<Entry> scope = {
        entry("older-higher", now.addDays(-2)), entry("newer", now.addDays(-1)), entry("low", now),
        entry("a-same-time", now.addDays(-1)),  entry("unscored", now),
    };
    const QHash<QString, double> scores = {
        {"older-higher", 1.0 + 5e-10}, {"newer", 1.0}, {"low", 0.5}, {"a-same-time", 1.0}};
    QStringList ids;
    for (const Entry& ranked : AskRetriever::ranked(scope, scores)) {
        ids.append(ranked.id);
    }
    EXPECT_EQ(ids, (QStringList{"newer", "a-same-time", "older-higher", "low"}));
}

TEST(AskRetrieverTest, DeletedEntriesAreNeitherSourcesNorCounted)
{
    // Would match best, in title and text and as the newest, so it shows at once if deleted
    // entries are let through.
    Entry gone = entry("gone", now, {.title = "Kayaking", .raw = "kayaking"});
    gone.deleted = true;
    const QList<Entry> entries = {gone, entry("kept", now.addDays(-40), {.raw = "Kayaking at dawn."}),
                                  entry("other", now.addDays(-1), {.raw = "Nothing."})};
    const AskContext context = retriever().retrieve("kayaking", entries);
    EXPECT_EQ(sourceIDs(context), QStringList{"kept"});
    EXPECT_TRUE(context.matchedKeywords);
    EXPECT_EQ(context.totalEntries, 2);

    // No term found: the newest live entries.
    const AskContext fallback = retriever().retrieve("surfing", entries);
    // Without a period the fallback runs newest first, unlike the spread over a period, which runs
    // oldest first.
    EXPECT_EQ(sourceIDs(fallback), (QStringList{"other", "kept"}));
    EXPECT_FALSE(fallback.matchedKeywords);
}

// With no entries there is nothing to pick, but the period is still read from the question.
TEST(AskRetrieverTest, AnEmptyJournalKeepsTheQuestionsPeriod)
{
    const AskContext context = retriever().retrieve("walks last week", {});
    EXPECT_TRUE(context.sources.isEmpty());
    EXPECT_EQ(context.totalEntries, 0);
    EXPECT_FALSE(context.matchedKeywords);
    ASSERT_TRUE(context.range);
    EXPECT_EQ(context.range->interval.start, lastMonday);
}

TEST(AskRetrieverTest, PassagesComeFromTheShownTextWithinTheirLimits)
{
    // 3000 characters, well beyond both the full-text and the excerpt limit.
    const QString longText = QString("word ").repeated(600);
    // The three special entries are the newest, so they become sources 0 to 2. With the ten long
    // ones there are thirteen entries for twelve places.
    QList<Entry> entries = {
        entry("blank-tidy", now, {.title = "  Walk \n", .raw = "Raw walk.", .tidy = "  \n "}),
        entry("tidy", now.addSecs(-1), {.raw = "raw", .tidy = "  Tidied walk.  "}),
        entry("untitled", now.addSecs(-2), {.raw = "", .tidy = std::nullopt}),
    };
    for (int i = 0; i < 10; ++i) {
        entries.append(entry(idAt(i), now.addDays(-1 - i), {.raw = longText}));
    }
    const AskContext context = retriever().retrieve("", entries);
    // The lines below index into the list, so a wrong size has to end the test here.
    ASSERT_EQ(context.sources.size(), 12);
    // A tidied text of nothing but white space does not count, and the raw text is shown instead.
    EXPECT_EQ(context.sources[0].passage, "Raw walk.");
    EXPECT_EQ(context.sources[0].title, "Walk");
    EXPECT_EQ(context.sources[1].passage, "Tidied walk.");
    EXPECT_EQ(context.sources[2].passage, "");
    // Entry and source share index 2 because the entries are listed newest first. A title is made
    // up for an entry that has none.
    EXPECT_EQ(context.sources[2].title, EntryID::fallbackTitle(entries[2]));
    // Back to the last space before character 1500, then the ellipsis.
    EXPECT_EQ(context.sources[3].passage, QString("word ").repeated(298) + u"word\u2026"_qs);
    // Sources 7 to 12 are the excerpts, each at most 320 characters with its ellipsis.
    for (const AskSource& source : context.sources.sliced(6)) {
        EXPECT_FALSE(source.isFullText);
        EXPECT_LE(TextUnits::characterCount(source.passage), 320);
        EXPECT_TRUE(source.passage.startsWith("word word"));
    }
}

// The model reads the title as the user wrote it, however long.
TEST(AskRetrieverTest, ALongTitleReachesTheSourcesWhole)
{
    const QString title =
        QStringLiteral("A long walk along the harbour wall at dawn, with gulls, fog and one "
                       "very cold coffee mug");
    // Guards the sample itself: shortening the title would leave the test passing without testing
    // a long one.
    ASSERT_EQ(title.size(), 88);
    const QList<Entry> entries = {
        entry("long-title", now, {.title = u"  "_qs + title + u"\n"_qs, .raw = "x"})};
    EXPECT_EQ(entries[0].displayTitle(), title);
    const AskContext context = retriever().retrieve("", entries);
    ASSERT_EQ(context.sources.size(), 1);
    EXPECT_EQ(context.sources[0].title, title);
}

// An index passed in may save building one, but must not change the result in any field of the
// context.
TEST(AskRetrieverTest, AGivenIndexChangesNothingButTheWork)
{
    const QList<Entry> entries = GeneratedJournal::entries(300);
    const EntrySearch::Index index(entries);
    // The clock stands at the newest entry, so that "last month" and "this year" reach into the
    // generated journal whatever the real date is.
    const AskRetriever atNewest{entries.first().createdAt, CalendarContext{berlinZone, Qt::Monday}, moodKey};
    for (const QString question : {"kopi café", "what happened last month", "São Paulo this year", ""}) {
        SCOPED_TRACE(question.toStdString());
        const AskContext withIndex = atNewest.retrieve(question, entries, &index);
        EXPECT_EQ(withIndex, atNewest.retrieve(question, entries));
        // Two empty contexts would be equal as well and prove nothing.
        EXPECT_FALSE(withIndex.sources.isEmpty());
    }
}

// Free text of any size or content gives a context, never a failure.
TEST(AskRetrieverTest, OddQuestionsGiveAContext)
{
    const QList<Entry> entries = {
        entry("one", now, {.raw = u"١٢٣ and 🎉 and 99999999999999999999999999999999999999"_qs})};
    // A nul, half a surrogate pair, emoji, digits of another script and a count of forty nines,
    // far beyond any integer type, in the place where "last N days" has its number.
    QString odd = u"\0"_qs + QChar(0xD800) + u" 🎉🎉 ١٢٣ last "_qs + QString(40, u'9') + " days";
    const QStringList questions = {odd, u"🎉🎉🎉"_qs, QString("lorem ipsum dolor ").repeated(60'000),
                                   QString(40, u'9'), u"in ٢٠٢٣"_qs};
    for (const QString& question : questions) {
        const AskContext context = retriever().retrieve(question, entries);
        EXPECT_EQ(context.question, question);
        // The journal has one entry, so it is the source whether a term matches or the fallback
        // applies.
        EXPECT_EQ(context.sources.size(), 1);
        // Neither the oversized number nor the year in Arabic-Indic digits is taken as a period.
        EXPECT_FALSE(context.range);
    }
}

// Pick i of a spread is i × (count − 1) / (limit − 1), rounded. Thirty over 25 has steps of 29/24:
// pick 2 is 2.42 and gives 2, pick 3 is 3.63 and gives 4, so 3 is left out. A limit of 1 would
// divide by zero and gives the first item; zero or less gives none.
TEST(AskRetrieverTest, SpreadKeepsBothEndsAndRoundsHalfStepsAwayFromZero)
{
    const struct {
        int count;
        qsizetype limit;
        QList<int> expected;
    } cases[] = {
        {4, 12, positions(4)},
        {12, 12, positions(12)},
        // 12 over 11 steps: 6 × 12/11 = 6.5454… gives 7, so 6 is the one left out.
        {13, 12, allBut(13, {6})},
        // 12 × 25/24 = 12.5 goes up to 13: banker's rounding would keep 12 and drop 13.
        {26, 25, allBut(26, {12})},
        {30, 25, allBut(30, {3, 9, 14, 20, 26})},
        {3, 2, {0, 2}},
        {5, 1, {0}},
        {5, 0, {}},
        {5, -3, {}},
        {0, 25, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " items, limit " << c.limit);
        EXPECT_EQ(AskRetriever::spread(positions(c.count), c.limit), c.expected);
    }
}

// White space at the ends goes first, then the limit applies and includes the ellipsis: five allow
// four letters and the sign. "Wonderful d" goes back to the space at 9, but "Hello wonde" is cut
// inside the word, as its space at 5 would lose too much. A limit of 1 leaves no room for an
// ellipsis.
TEST(AskRetrieverTest, TruncateCutsNearAWordAndEndsInAnEllipsis)
{
    const struct {
        QString text;
        qsizetype limit;
        QString expected;
    } cases[] = {
        {"Wonderful day at sea", 12, u"Wonderful\u2026"_qs},
        {"Hello wonderful world", 12, u"Hello wonde\u2026"_qs},
        {"abcdefghijklmnop", 5, u"abcd\u2026"_qs},
        {"  short  ", 10, "short"},
        {"abc", 1, "a"},
        {"abc", 0, ""},
        {"\n exactly ten \t", 11, "exactly ten"},
        // The cut is trimmed before the ellipsis goes on.
        {"one two   three four", 10, u"one two\u2026"_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(AskRetriever::truncate(c.text, c.limit), c.expected);
    }
}

// A thumbs-up with a skin tone is four code units and an e with a combining
// acute two: a cut by code units would split them.
TEST(AskRetrieverTest, TruncateCountsAndCutsWholeCharacters)
{
    const QString unit = u"a\U0001F44D\U0001F3FDe\u0301"_qs; // three characters
    const QString exact = unit.repeated(400);
    // 400 units of three characters fill the limit exactly, though they take 2800 code units; a
    // limit in code units would cut this text.
    ASSERT_EQ(TextUnits::characterCount(exact), 1200);
    EXPECT_EQ(AskRetriever::truncate(exact, 1200), exact);

    // Both texts have 1500 characters. The first has no space and is cut between characters, the
    // second can go back to a space.
    for (const QString& text : {unit.repeated(500), (unit + u' ').repeated(375)}) {
        const QString cut = AskRetriever::truncate(text, 1200);
        EXPECT_LE(TextUnits::characterCount(cut), 1200);
        ASSERT_TRUE(cut.endsWith(QChar(0x2026)));
        // The ellipsis is a single code unit, so this leaves exactly what was kept of the text.
        const QString kept = cut.chopped(1);
        // Going back to a space may not cost more than half of the limit.
        EXPECT_GT(TextUnits::characterCount(kept), 600);
        EXPECT_TRUE(text.startsWith(kept));
        EXPECT_TRUE(TextUnits::isCharacterBoundary(text, kept.size()));
    }
}

} // namespace jg
