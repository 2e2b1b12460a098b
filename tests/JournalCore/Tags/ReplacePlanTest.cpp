/*
 * Checks which entries a find-and-replace plan takes in, in what order and with what counts, and
 * how the text around a match is cut into a snippet. The plan tests share one fixed library,
 * passed in directly or stored on disk first, and one encoded plan is compared byte for byte with
 * a golden file. The snippet tests skip the library and hand a text and a match range straight to
 * the cutter.
 */
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Tags/TextReplace.h"
#include "support/BuildPaths.h"
#include "support/EntryStoreFixtures.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

namespace jg {

using namespace EntryStoreFixtures;

namespace {

// A snippet holds up to this many scalars before the match and up to twice as many, 96, after it.
// The sizes expected below are written out for 48 and change with it.
constexpr qsizetype radius = 48;

struct Fields {
    QString title;
    // Absent and empty are separate cases: the 09:00 entry ending in fghij has no tidy text, the
    // 08:00 entry has an empty one.
    std::optional<QString> tidy;
    QString raw;
    std::optional<QString> summary;
};

Entry fixtureEntry(const QString& id, const QDateTime& createdAt, const Fields& fields,
                   PipelineStage stage = PipelineStage::done)
{
    Entry entry = sampleEntry(id, createdAt);
    entry.source = EntrySource::voice;
    // The title, both transcript texts and the summary are all overwritten, so sample text in them
    // cannot add matches.
    entry.title = fields.title;
    entry.transcript.tidy = fields.tidy;
    entry.transcript.raw = fields.raw;
    entry.summary = fields.summary;
    entry.pipeline.stage = stage;
    return entry;
}

// The fixture library of the golden plan: every ordering, title, snippet and
// field rule shows in one of its entries.
QList<Entry> fixtureLibrary()
{
    // That makes 200 scalars before the match and 300 after it, well past 48 and 96, so this
    // snippet is cut on both sides.
    const QString before = QString("word ").repeated(40);
    const QString after = QString(" more").repeated(60);
    // The list is not in plan order, and two entries share 09:00, so a plan has to sort and to
    // break a tie.
    QList<Entry> entries{
        fixtureEntry("2025-03-14_090000_abcde", march14(9),
                     {"Cat notes", "The cat sat on the mat.", "the cat sat", "A cat."}),
        fixtureEntry("2025-03-14_090000_fghij", march14(9),
                     {"   ", std::nullopt, "Line one\nthe CAT\n\ttabbed", {}}),
        fixtureEntry("2025-03-14_100000_abcde", march14(10), {"Lunch", "Nothing here.", "", "Fed the cat."}),
        fixtureEntry("2025-03-14_110000_abcde", march14(11), {"Long", before + "cat" + after, "", {}}),
        fixtureEntry("2025-03-14_120000_abcde", march14(12),
                     {"Word", QString("x").repeated(100) + "-cat-" + QString("y").repeated(200), "", {}}),
        fixtureEntry("2025-03-14_130000_abcde", march14(13), {"Cat", "cat", "cat", {}},
                     PipelineStage::refining),
        fixtureEntry("2025-03-14_140000_abcde", march14(14), {"Cat", "cat", "cat", {}}),
        fixtureEntry("2025-03-14_150000_abcde", march14(15), {"Tea", "Nothing.", "the cat", {}}),
        fixtureEntry("2025-03-14_080000_abcde", march14(8), {"My cat", "", "", {}}),
    };
    // The indexes depend on the order above: 6 is the 14:00 entry, which holds the same texts as
    // the 13:00 one, and 8 is the 08:00 entry.
    entries[6].deleted = true;
    entries[8].source = EntrySource::text;
    return entries;
}

TEST(ReplacePlanTest, TheFixtureLibraryPlansAsTheGoldenFileSays)
{
    QTemporaryDir folder;
    EntryStore store(folder.path() + "/Journal");
    for (const Entry& entry : fixtureLibrary()) {
        store.create(entry);
    }
    const ReplacePlan plan =
        TextReplace::plan(ReplaceQuery("cat", "dog", false, true, false), store.listAll(true), radius);
    const QByteArray actual = JSONCoding::sharedEncoder().encode(plan.toJson());

    QFile golden(test::BuildPaths::fixture(u"replace/plan.json"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const QByteArray expected = golden.readAll();
    // The actual bytes go beside the temporary folder, not into it, because QTemporaryDir removes
    // its contents when the test ends and the file is needed for comparing afterwards.
    if (actual != expected) {
        QFile written(folder.path() + "/../replace-plan-actual.json");
        written.open(QIODevice::WriteOnly);
        written.write(actual);
    }
    EXPECT_EQ(actual.toStdString(), expected.toStdString());
}

TEST(ReplacePlanTest, ItemsAreNewestFirstWithTiesByLargerID)
{
    const ReplacePlan plan =
        TextReplace::plan(ReplaceQuery("cat", "", false, false, true), fixtureLibrary(), radius);
    QStringList ids;
    for (const ReplacePlan::Item& item : plan.items) {
        ids.append(item.id);
    }
    // The 13:00 entry is missing because it is still refining, the 14:00 one because it is
    // deleted. The 15:00 entry has "cat" only in its raw text, so it appears because the query
    // includes the original.
    EXPECT_EQ(ids,
              (QStringList{"2025-03-14_150000_abcde", "2025-03-14_120000_abcde", "2025-03-14_110000_abcde",
                           "2025-03-14_100000_abcde", "2025-03-14_090000_fghij", "2025-03-14_090000_abcde",
                           "2025-03-14_080000_abcde"}));
    // One match each in the title, the tidy text, the raw text and the summary.
    EXPECT_EQ(plan.matches({"2025-03-14_090000_abcde"}), 4);
    EXPECT_EQ(plan.totalMatches(), plan.matches(QSet<QString>(ids.begin(), ids.end())));
}

TEST(ReplacePlanTest, AnEmptyFindTextOrAnEmptyJournalPlansNothing)
{
    const ReplaceQuery query("", "x", false, false, true);
    const ReplacePlan plan = TextReplace::plan(query, fixtureLibrary(), radius);
    // The plan carries its query even when there is nothing to search for.
    EXPECT_EQ(plan.query, query);
    EXPECT_TRUE(plan.items.isEmpty());
    const ReplaceQuery common("the", "x", false, false, true);
    EXPECT_TRUE(TextReplace::plan(common, {}, radius).items.isEmpty());
}

TEST(ReplacePlanTest, PlanCountsAgreeWithEntryCounts)
{
    for (const bool wholeWords : {false, true}) {
        const ReplaceQuery query("cat", "", false, wholeWords, false);
        const QList<Entry> entries = fixtureLibrary();
        const ReplacePlan plan = TextReplace::plan(query, entries, radius);
        for (const ReplacePlan::Item& item : plan.items) {
            // Plan items take their ids from this same list, so the search finds an entry and the
            // iterator can be dereferenced.
            const auto entry = std::find_if(entries.begin(), entries.end(),
                                            [&item](const Entry& e) { return e.id == item.id; });
            EXPECT_EQ(item.counts, TextReplace::counts(query, *entry));
        }
    }
}

std::u32string scalars(const QString& text)
{
    std::u32string result;
    // toUcs4 joins surrogate pairs, so an emoji that takes two QChars becomes one element and
    // match offsets count scalars.
    for (const uint c : text.toUcs4()) {
        result.push_back(char32_t(c));
    }
    return result;
}

// The range is half open: 3 to 6 covers the three letters of "cat".
ReplaceSnippet cut(const QString& text, qsizetype start, qsizetype end)
{
    return TextReplace::snippet(ReplaceField::tidy, scalars(text), {start, end}, radius);
}

TEST(ReplacePlanTest, ASnippetNearTheStartAndEndIsNotMarkedAsCut)
{
    const ReplaceSnippet snippet = cut("  \ncat and\tmore  \n", 3, 6);
    // Only white space precedes the match, and it is trimmed away. Inside the snippet a tab turns
    // into a space, and the trailing white space goes too.
    EXPECT_EQ(snippet.before, "");
    EXPECT_EQ(snippet.match, "cat");
    EXPECT_EQ(snippet.after, " and more");
}

TEST(ReplacePlanTest, ASnippetStartsAfterASpaceAndEndsBeforeOne)
{
    // 60 scalars before the match: the window starts 48 before it, inside
    // "abcdefghij", and moves to just after the next space.
    const QString text = QString("abcdefghij ").repeated(6) + "cat" + QString(" klmnopqrs").repeated(20);
    // Six groups of 11 scalars put the match at 66. The window opens at 18, inside the second
    // group, and moves to 22, leaving 44 scalars. After the match, 96 scalars end inside the tenth
    // group, so the cut falls back to 90.
    const ReplaceSnippet snippet = cut(text, 66, 69);
    EXPECT_TRUE(snippet.before.startsWith(QStringLiteral("\u2026abcdefghij ")));
    EXPECT_LE(snippet.before.size(), 1 + 48);
    EXPECT_TRUE(snippet.after.endsWith(QStringLiteral("klmnopqrs\u2026")));
    EXPECT_LE(snippet.after.size(), 96 + 1);
    EXPECT_FALSE(snippet.text().contains('\n'));
}

TEST(ReplacePlanTest, ASnippetInsideALongWordIsCutInsideIt)
{
    const QString text = QString("x").repeated(100) + "cat" + QString("y").repeated(200);
    const ReplaceSnippet snippet = cut(text, 100, 103);
    // With no space inside the window there is no word edge to move to, so both sides keep their
    // full 48 and 96 scalars.
    EXPECT_EQ(snippet.before, QStringLiteral("\u2026") + QString("x").repeated(48));
    EXPECT_EQ(snippet.after, QString("y").repeated(96) + QStringLiteral("\u2026"));
}

TEST(ReplacePlanTest, TheMatchRangeCountsCharacters)
{
    const ReplaceSnippet snippet{ReplaceField::tidy, QStringLiteral("\U0001F1E9\U0001F1EA e\u0301 "),
                                 QStringLiteral("\U0001F44D\U0001F3FD"), " after"};
    // The range is a start and a length in user-perceived characters: the flag, a space, the
    // accented e and a space make 4, although they are 6 scalars. The thumb with its skin tone
    // counts as 1.
    EXPECT_EQ(snippet.matchRange(), (ReplaceSnippet::CharacterRange{4, 1}));
}

} // namespace

} // namespace jg
