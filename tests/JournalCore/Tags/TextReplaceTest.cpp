/*
 * Checks the text search and replacement on plain strings, then the choice of entries and fields
 * to be searched. Tables of `MatchCase` run through one parameterised test that compares the
 * number of matches, and separate tests fix their positions and the resulting text. Matching works
 * on text normalised to NFC, with case folded one scalar at a time unless case must match, and
 * accepts a match where it starts and ends on whole characters. The last tests use `entryWith` to
 * check which stages and fields are counted.
 */
#include "JournalCore/Tags/TextReplace.h"

#include "support/EntryStoreFixtures.h"

#include <gtest/gtest.h>
#include <QList>
#include <QString>
#include <thread>
#include <vector>

namespace jg {

using TextReplace::ScalarRange;

namespace {

// One row of the tables below. `expected` is the number of matches; where they lie is checked in a
// test of its own.
struct MatchCase {
    const char* name;
    QString find;
    QString text;
    bool matchCase;
    bool wholeWords;
    qsizetype expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `MatchCase`. A failure then shows the name of the case instead of a dump of its bytes.
void PrintTo(const MatchCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class TextReplaceMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(TextReplaceMatchTest, CountsTheMatchesTheRuleAccepts)
{
    const MatchCase& testCase = GetParam();
    EXPECT_EQ(
        TextReplace::matches(testCase.find, testCase.text, testCase.matchCase, testCase.wholeWords).size(),
        testCase.expected);
}

// One letter in two encodings, a single scalar and a letter with a combining mark. Normalisation
// to NFC turns the second into the first.
const QString acuteE = QStringLiteral("\u00E9");
const QString combinedE = QStringLiteral("e\u0301");

// A letter, a digit or a low line next to the match makes it part of a longer word; a hyphen, an
// apostrophe, a bracket or an emoji does not. The search goes on after the end of a match, so "aa"
// is found twice in "aaaa" and once in "aaa". With whole words on, both give 0, because another
// "a" always touches the match.
INSTANTIATE_TEST_SUITE_P(
    WholeWords, TextReplaceMatchTest,
    ::testing::Values(MatchCase{"hyphen", "cat", "cat-food", false, true, 1},
                      MatchCase{"apostrophe", "cat", "the cat's bowl", false, true, 1},
                      MatchCase{"brackets", "cat", "(cat)", false, true, 1},
                      MatchCase{"emoji", "cat", QStringLiteral("cat\U0001F642"), false, true, 1},
                      MatchCase{"start", "cat", "cat sat", false, true, 1},
                      MatchCase{"end", "cat", "the cat", false, true, 1},
                      MatchCase{"plural", "cat", "cats", false, true, 0},
                      MatchCase{"lowLine", "cat", "cat_food", false, true, 0},
                      MatchCase{"wordEnd", "cat", "concat", false, true, 0},
                      MatchCase{"digitAfter", "cat", "cat2", false, true, 0},
                      MatchCase{"digitBefore", "cat", "2cat", false, true, 0},
                      MatchCase{"pluralWithoutWholeWords", "cat", "cats", false, false, 1},
                      MatchCase{"aaInAaaa", "aa", "aaaa", false, false, 2},
                      MatchCase{"aaInAaa", "aa", "aaa", false, false, 1},
                      MatchCase{"aaInAaaaWholeWords", "aa", "aaaa", false, true, 0},
                      MatchCase{"aaInAaaWholeWords", "aa", "aaa", false, true, 0},
                      MatchCase{"spaceIsAValidFindText", " ", "a b c", false, false, 2},
                      MatchCase{"leadingSpaceStillWholeWord", " cat", "so. cat", false, true, 1}));

// Case is compared through the lower-case form of single letters, so a capital sharp s meets the
// small one but "ss" does not. The final sigma stays apart, because the capital sigma becomes the
// ordinary small one. Normalisation is canonical, so accents may be encoded either way, while
// ligatures and full-width letters are not taken for their plain counterparts.
INSTANTIATE_TEST_SUITE_P(
    Letters, TextReplaceMatchTest,
    ::testing::Values(
        MatchCase{"combiningAgainstPrecomposed", acuteE, "caf" + combinedE, false, false, 1},
        MatchCase{"combiningAgainstPrecomposedMatchCase", acuteE, "caf" + combinedE, true, false, 1},
        MatchCase{"precomposedAgainstCombining", combinedE, "caf" + acuteE, true, false, 1},
        MatchCase{"upperCombiningMatchCase", QStringLiteral("\u00C9"), "caf" + combinedE, true, false, 0},
        MatchCase{"upperCombining", QStringLiteral("\u00C9"), "caf" + combinedE, false, false, 1},
        MatchCase{"eAcuteCapital", QStringLiteral("\u00C9"), acuteE, false, false, 1},
        MatchCase{"sigmaCapital", QStringLiteral("\u03A3"), QStringLiteral("\u03C3"), false, false, 1},
        MatchCase{"capitalSharpS", QStringLiteral("\u1E9E"), QStringLiteral("\u00DF"), false, false, 1},
        MatchCase{"eWithoutAccent", "e", acuteE, false, false, 0},
        MatchCase{"finalSigma", QStringLiteral("\u03C2"), QStringLiteral("\u03C3"), false, false, 0},
        MatchCase{"finalSigmaCapital", QStringLiteral("\u03C2"), QStringLiteral("\u03A3"), false, false, 0},
        MatchCase{"sharpSAgainstSS", QStringLiteral("stra\u00DFe"), "STRASSE", false, false, 0},
        MatchCase{"dottedCapitalI", QStringLiteral("\u0130"), "i I", false, false, 0},
        MatchCase{"dottedCapitalIItself", QStringLiteral("\u0130"), QStringLiteral("\u0130"), false, false,
                  1},
        MatchCase{"dotlessI", QStringLiteral("\u0131"), "i I", false, false, 0},
        MatchCase{"ligatureAgainstLetters", QStringLiteral("\uFB01"), "fi", false, false, 0},
        MatchCase{"lettersAgainstLigature", "fi", QStringLiteral("\uFB01"), false, false, 0},
        MatchCase{"ligatureItself", QStringLiteral("\uFB01"), QStringLiteral("\uFB01"), false, false, 1},
        MatchCase{"fullWidthAgainstAscii", QStringLiteral("\uFF21"), "A a", false, false, 0},
        MatchCase{"asciiAgainstFullWidth", "a", QStringLiteral("\uFF21\uFF41"), false, false, 0},
        MatchCase{"fullWidthItself", QStringLiteral("\uFF21"), QStringLiteral("\uFF41"), false, false, 1},
        MatchCase{"matchCaseKeepsCase", "Cat", "cat CAT Cat", true, false, 1}));

// A match may neither begin nor end inside a character: replacing there
// would change text the user never saw matched.
INSTANTIATE_TEST_SUITE_P(
    Characters, TextReplaceMatchTest,
    ::testing::Values(MatchCase{"flagAcrossTwoFlags", QStringLiteral("\U0001F1EA\U0001F1F8"),
                                QStringLiteral("\U0001F1E9\U0001F1EA\U0001F1F8\U0001F1EA"), false, false, 0},
                      MatchCase{"wholeFlag", QStringLiteral("\U0001F1E9\U0001F1EA"),
                                QStringLiteral("\U0001F1E9\U0001F1EA\U0001F1F8\U0001F1EA"), false, false, 1},
                      MatchCase{"letterInsideConjunctWholeWords", QStringLiteral("\u0915"),
                                QStringLiteral("\u0915\u094D\u0937"), false, true, 0},
                      MatchCase{"letterInsideConjunct", QStringLiteral("\u0915"),
                                QStringLiteral("\u0915\u094D\u0937"), false, false, 0},
                      MatchCase{"wholeConjunct", QStringLiteral("\u0915\u094D\u0937"),
                                QStringLiteral("\u0915\u094D\u0937 \u0915"), false, true, 1},
                      MatchCase{"letterBeforeItsMark", "a", QStringLiteral("a\u0331 a"), false, false, 1},
                      MatchCase{"emojiWithoutItsModifier", QStringLiteral("\U0001F44D"),
                                QStringLiteral("\U0001F44D\U0001F3FD \U0001F44D"), false, false, 1},
                      MatchCase{"lineFeedInsideCrLf", "\n", "a\r\nb\nc", false, false, 1}));

TEST(TextReplaceTest, MatchesAreScalarRangesOfTheNormalisedTextInOrder)
{
    // A range is a start and an exclusive end, so two neighbouring matches share the number 2.
    EXPECT_EQ(TextReplace::matches("aa", "aaaa", false, false), (QList<ScalarRange>{{0, 2}, {2, 4}}));
    // Positions count scalars after normalisation. The text becomes "caf", the accented letter, a
    // space and the letter again, which puts the matches at 3 and 5; in the text as passed, the
    // second would start at 6.
    EXPECT_EQ(TextReplace::matches(acuteE, "caf" + combinedE + " " + combinedE, false, false),
              (QList<ScalarRange>{{3, 4}, {5, 6}}));
    // The emoji takes two UTF-16 units in a QString but is one scalar here, so these numbers
    // cannot be used as QString indexes.
    EXPECT_EQ(
        TextReplace::matches(QStringLiteral("\U0001F642"), QStringLiteral("a\U0001F642b"), false, false),
        (QList<ScalarRange>{{1, 2}}));
}

TEST(TextReplaceTest, EmptyTextsMatchNothing)
{
    EXPECT_TRUE(TextReplace::matches("", "text", false, false).isEmpty());
    EXPECT_TRUE(TextReplace::matches("a", "", false, false).isEmpty());
    // An empty text to find makes the query invalid, but a space is a text like any other. An
    // empty replacement is allowed and deletes the matches.
    EXPECT_FALSE(ReplaceQuery("", "x", false, false, true).isValid());
    EXPECT_TRUE(ReplaceQuery(" ", "", false, false, true).isValid());
}

TEST(TextReplaceTest, AFieldWithoutAMatchComesBackExactlyAsStored)
{
    // The decomposed accent would change if the text were normalised. With no match it must come
    // back byte for byte, unlike in the next test, where one match is enough to normalise the
    // whole field.
    const QString decomposed = "caf" + combinedE + "\r\nsecond line";
    const TextReplace::Replaced replaced =
        TextReplace::replacing(ReplaceQuery("xyz", "abc", false, false, true), decomposed);
    EXPECT_EQ(replaced.count, 0);
    EXPECT_EQ(replaced.text.toUtf8(), decomposed.toUtf8());
}

TEST(TextReplaceTest, AReplacedFieldKeepsItsLineBreaksAndIsNormalised)
{
    // The accent stands outside both matches and is still composed in the result. Line breaks and
    // the tab stay as they are, and "CAT" becomes "dog", because the replacement does not take
    // over the case of what it replaces.
    const QString decomposed = "caf" + combinedE + "\r\nthe cat\n\tCAT";
    const TextReplace::Replaced replaced =
        TextReplace::replacing(ReplaceQuery("cat", "dog", false, false, true), decomposed);
    EXPECT_EQ(replaced.count, 2);
    EXPECT_EQ(replaced.text, "caf" + acuteE + "\r\nthe dog\n\tdog");
    EXPECT_EQ(replaced.text, replaced.text.normalized(QString::NormalizationForm_C));
}

TEST(TextReplaceTest, TheReplacementGoesInAsTypedAndIsNotSearchedAgain)
{
    // The new text contains "cat" again. Matches are found in the original text, so each is
    // replaced once and the result does not grow further.
    EXPECT_EQ(TextReplace::replacing(ReplaceQuery("cat", "cats", false, false, true), "Cat cat").text,
              "cats cats");
    // The spaces on both sides of the deleted word stay, which leaves two in a row.
    EXPECT_EQ(TextReplace::replacing(ReplaceQuery("cat", "", false, false, true), "a cat b").text, "a  b");
    // The replacement is normalised with the text around it.
    EXPECT_EQ(TextReplace::replacing(ReplaceQuery("x", combinedE, false, false, true), "x").text, acuteE);
}

TEST(TextReplaceTest, ReplacingLeavesFlagsAndConjunctsWhole)
{
    // Four regional indicators that pair up as two flags. The text searched for is the second and
    // third, the end of one flag and the start of the other, so replacing it would break both.
    const QString flags = QStringLiteral("\U0001F1E9\U0001F1EA\U0001F1F8\U0001F1EA");
    // Two consonants joined by a sign between them, which count as one character. The first
    // consonant alone must not be replaced inside it.
    const QString conjunct = QStringLiteral("\u0915\u094D\u0937");
    EXPECT_EQ(TextReplace::replacing(
                  ReplaceQuery(QStringLiteral("\U0001F1EA\U0001F1F8"), "X", false, false, true), flags)
                  .count,
              0);
    EXPECT_EQ(TextReplace::replacing(ReplaceQuery(QStringLiteral("\u0915"), "X", false, true, true), conjunct)
                  .count,
              0);
}

TEST(TextReplaceTest, LowerCaseKeysOfLongerFormsLieAboveEveryScalar)
{
    EXPECT_EQ(TextReplace::lowercaseKey(U'\u00C9'), 0xE9U);
    // The final sigma is already lower case and keeps its own key. The ordinary small sigma is
    // 0x3C3, so the two never match.
    EXPECT_EQ(TextReplace::lowercaseKey(U'\u03C2'), 0x3C2U);
    // This letter's lower-case form has two scalars, so no single scalar can stand for it. Its key
    // starts at 0x110000, just past the last code point 0x10FFFF, and so cannot equal the key of
    // an ordinary letter. Asking again must give the same number, or the letter would not match
    // itself.
    const quint32 dotted = TextReplace::lowercaseKey(U'\u0130');
    EXPECT_GE(dotted, 0x110000U);
    EXPECT_EQ(TextReplace::lowercaseKey(U'\u0130'), dotted);
}

TEST(TextReplaceTest, FoldingOnManyThreadsAgrees)
{
    // Includes the letter with the longer lower-case form, whose key is not a scalar and must
    // still agree between threads.
    const QString text =
        QStringLiteral("\u00C9t\u00E9 \u03A3\u03C3 \u0130 \U0001F642 \u1E9E\u00DF \u0416\u0436");
    const std::vector<quint32> expected = TextReplace::Folded(TextReplace::nfc(text), false).keys;
    // Sized before the threads start and not resized afterwards. Each thread writes to its own
    // element, so the test needs no lock.
    std::vector<std::vector<quint32>> seen(4);
    {
        // The threads join when this vector goes out of scope at the end of the block, so the
        // results are complete before they are compared.
        std::vector<std::jthread> threads;
        for (size_t i = 0; i < seen.size(); ++i) {
            threads.emplace_back([&seen, &text, i] {
                for (int round = 0; round < 200; ++round) {
                    seen[i] = TextReplace::Folded(TextReplace::nfc(text), false).keys;
                }
            });
        }
    }
    for (const auto& keys : seen) {
        EXPECT_EQ(keys, expected);
    }
}

// The words are chosen to give a different total for the raw transcript: "cat" is once in the
// title, the tidied text and the summary, and twice in the raw transcript. "Cats" counts as long
// as whole words are not asked for.
Entry entryWith(PipelineStage stage, bool deleted = false)
{
    Entry entry = EntryStoreFixtures::sampleEntry("2025-03-14_090000_abcde", EntryStoreFixtures::march14(9));
    entry.title = "The cat";
    entry.transcript.raw = "cat cat";
    entry.transcript.tidy = "A cat.";
    entry.summary = "Cats";
    entry.pipeline.stage = stage;
    entry.deleted = deleted;
    return entry;
}

TEST(TextReplaceTest, OnlyFinishedEntriesAreCounted)
{
    const ReplaceQuery query("cat", "dog", false, false, true);
    for (const PipelineStage stage : PipelineStages::allCases) {
        // A failed entry is finished too, since nothing is working on its text. The loop covers
        // all stages, so a new one is expected to be left out until it is added here.
        const bool finished = stage == PipelineStage::done || stage == PipelineStage::failed;
        EXPECT_EQ(TextReplace::counts(query, entryWith(stage)).isEmpty(), !finished)
            << PipelineStages::rawValue(stage).toStdString();
    }
    EXPECT_TRUE(TextReplace::counts(query, entryWith(PipelineStage::done, true)).isEmpty());
    EXPECT_TRUE(
        TextReplace::counts(ReplaceQuery("", "dog", false, false, true), entryWith(PipelineStage::done))
            .isEmpty());
}

TEST(TextReplaceTest, TheRawTranscriptIsSearchedWhenAskedForOrWhenItIsTheShownText)
{
    Entry entry = entryWith(PipelineStage::done);
    const ReplaceCounts all{{ReplaceField::title, 1},
                            {ReplaceField::tidy, 1},
                            {ReplaceField::raw, 2},
                            {ReplaceField::summary, 1}};
    EXPECT_EQ(TextReplace::counts(ReplaceQuery("cat", "", false, false, true), entry), all);
    // With the last flag off, the raw transcript is left out, because this entry has a tidied text
    // to show in its place.
    EXPECT_EQ(TextReplace::counts(ReplaceQuery("cat", "", false, false, false), entry),
              (ReplaceCounts{{ReplaceField::title, 1}, {ReplaceField::tidy, 1}, {ReplaceField::summary, 1}}));
    EXPECT_FALSE(ReplaceFields::rawIsVisibleText(entry));

    // No tidied text, or one made of white space alone, no-break spaces included. The raw
    // transcript is then what the user sees, so it is searched although the query does not ask for
    // it.
    for (const std::optional<QString>& tidy :
         {std::optional<QString>(), std::optional<QString>(" \n\t"),
          std::optional<QString>(QStringLiteral(u"\u00a0 \u00a0\n\u00a0 "))}) {
        entry.transcript.tidy = tidy;
        EXPECT_TRUE(ReplaceFields::rawIsVisibleText(entry));
        // Fields without a match are missing from the counts instead of being listed with 0, so
        // the tidied text does not appear.
        EXPECT_EQ(
            TextReplace::counts(ReplaceQuery("cat", "", false, false, false), entry),
            (ReplaceCounts{{ReplaceField::title, 1}, {ReplaceField::raw, 2}, {ReplaceField::summary, 1}}));
    }
}

TEST(TextReplaceTest, FieldsKeepTheirRawValues)
{
    for (const ReplaceField field : ReplaceFields::allCases) {
        EXPECT_EQ(ReplaceFields::fromRawValue(ReplaceFields::rawValue(field)), field);
    }
    // The loop above would still pass if a name changed in both directions, so one value is
    // written out here. Names are case-sensitive, and an unknown one gives no field.
    EXPECT_EQ(ReplaceFields::rawValue(ReplaceField::tidy), "tidy");
    EXPECT_FALSE(ReplaceFields::fromRawValue("Title").has_value());
}

} // namespace

} // namespace jg
