/*
 * Checks the texts sent to the language model: the fixed system prompts against golden files, and
 * the user messages built from context lines, part numbers, previous tails and excerpts. A Style
 * bundles the prompts and labels for one kind of entry, and the same builders run with the voice
 * and the typed style. Context lines are made first and then passed into the message builders as a
 * finished string. The expected strings are exact, so a changed blank or line feed in a prompt
 * fails here.
 */
#include "JournalServices/Refiner/RefinementPrompts.h"

#include "JournalCore/Support/TextUnits.h"
#include "support/BuildPaths.h"
#include "support/QtPrinters.h"

#include <functional>
#include <gtest/gtest.h>
#include <QFile>
#include <QLocale>

using namespace jg;

namespace {

// A golden prompt text; the file's own final line feed is not part of it.
QString goldenPrompt(const QString& name)
{
    // Opened without text translation, so a carriage return in a fixture would stay in the text
    // and break the comparison.
    QFile file(jg::test::BuildPaths::fixture(u"prompts/") + name + QStringLiteral(".txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        // The failure is recorded but the test goes on; the empty text returned here lets the
        // remaining prompts still be checked.
        ADD_FAILURE() << "missing golden text " << name.toStdString();
        return {};
    }
    QString text = QString::fromUtf8(file.readAll());
    // Just one line feed is dropped. A fixture ending in a blank line keeps the other one and no
    // longer equals its prompt.
    if (text.endsWith(u'\n')) {
        text.chop(1);
    }
    return text;
}

// Tuesday 3 June 2025, 14:05 in Jakarta.
const QDateTime promptRecordedAt = QDateTime(QDate(2025, 6, 3), QTime(7, 5), QTimeZone::utc());
// Jakarta is seven hours ahead of UTC with no daylight saving, so 07:05 UTC reads as 14:05 in the
// expected lines.
const QTimeZone promptJakarta("Asia/Jakarta");

// The default stands for a detected Indonesian code. A test for a missing code must pass an empty
// optional explicitly.
QString promptVoiceContext(const std::optional<QString>& code = QStringLiteral("id"))
{
    return Prompts::contextLines(code, promptRecordedAt, Prompts::voice(), promptJakarta);
}

TEST(RefinementPromptsTest, SystemPromptsEqualTheirGoldenTexts)
{
    // The name is both the fixture's base name and the failure label: "tidy" is compared with
    // prompts/tidy.txt.
    const std::pair<const char*, std::function<const QString&()>> prompts[] = {
        {"tidy", Prompts::tidy},
        {"chunk", Prompts::chunk},
        {"metadata", Prompts::metadata},
        {"typedTidy", Prompts::typedTidy},
        {"typedChunk", Prompts::typedChunk},
        {"typedMetadata", Prompts::typedMetadata},
    };
    for (const auto& [name, prompt] : prompts) {
        EXPECT_EQ(prompt(), goldenPrompt(QString::fromLatin1(name))) << name;
        // Catches a prompt and fixture that both carry an extra line feed, which the comparison
        // above would accept.
        EXPECT_FALSE(prompt().endsWith(u'\n')) << name;
    }
}

TEST(RefinementPromptsTest, LabellingPromptsListTheMoodKeysInOrder)
{
    // Splitting and searching for a whole line means that extra words on the mood line fail too.
    // The order is the one MoodVocabulary::keys() is tested for, so a new key has to change both
    // tests.
    const QString moodLine =
        QStringLiteral("- mood: the author's overall mood as exactly one of these English "
                       "words: calm, happy, grateful, sad, anxious, tired, angry, neutral; "
                       "null if unclear.");
    EXPECT_TRUE(Prompts::metadata().split(u'\n').contains(moodLine));
    EXPECT_TRUE(Prompts::typedMetadata().split(u'\n').contains(moodLine));
}

TEST(RefinementPromptsTest, StylesPairPromptsWithTheirLabels)
{
    const Prompts::Style& voice = Prompts::voice();
    // The values are positional: three system prompts, the text label, the time label, the note
    // after a known language code, the note after an unknown one, and the message for empty text.
    // Swapping two fields of the same type would compile, but fail here.
    EXPECT_EQ(voice, (Prompts::Style{Prompts::tidy(), Prompts::chunk(), Prompts::metadata(), "Transcript",
                                     "Recorded at",
                                     "acoustic detection; may be wrong for short clips, trust the words",
                                     "use the transcript's own language", "The transcript is empty"}));
    const Prompts::Style& typed = Prompts::typed();
    EXPECT_EQ(typed, (Prompts::Style{Prompts::typedTidy(), Prompts::typedChunk(), Prompts::typedMetadata(),
                                     "Text", "Written at",
                                     "a word-count guess or an earlier pass; may be wrong, trust the words",
                                     "use the text's own language", "The text is empty"}));
    // Addresses are compared, not values: forSource() must hand out the same shared objects as
    // voice() and typed().
    EXPECT_EQ(&Prompts::forSource(EntrySource::voice), &voice);
    EXPECT_EQ(&Prompts::forSource(EntrySource::text), &typed);
}

TEST(RefinementPromptsTest, ContextLinesCarryTheRecordingTimeAndLanguage)
{
    EXPECT_EQ(promptVoiceContext(),
              "Recorded at: Tuesday, 3 June 2025, 14:05\n"
              "Detected language code: id (acoustic detection; may be wrong for short clips, "
              "trust the words)");
    // The code is trimmed before it is printed, and the language line is the last one.
    EXPECT_EQ(
        promptVoiceContext(QStringLiteral(" en ")).split(u'\n').last(),
        "Detected language code: en (acoustic detection; may be wrong for short clips, trust the words)");
    // A code of blanks counts as missing, so both inputs give "unknown" with the style's other
    // note.
    for (const std::optional<QString>& missing : {std::optional<QString>(), std::optional<QString>("  ")}) {
        EXPECT_EQ(promptVoiceContext(missing).split(u'\n').last(),
                  "Detected language code: unknown (use the transcript's own language)");
    }
    EXPECT_EQ(Prompts::contextLines(std::nullopt, promptRecordedAt, Prompts::typed(), promptJakarta),
              "Written at: Tuesday, 3 June 2025, 14:05\n"
              "Detected language code: unknown (use the text's own language)");
}

TEST(RefinementPromptsTest, DateLineIsEnglishWithA24HourClockWhateverTheUserLocale)
{
    // The default locale is shared by the whole process. It is saved here and put back before the
    // expectations, so that later tests do not run in Indonesian.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Indonesian, QLocale::Indonesia));
    // 16:30 UTC plus seven hours is 23:30 on the same Thursday; the day has no leading zero.
    const QString late =
        Prompts::contextLines("id", QDateTime(QDate(2025, 1, 9), QTime(16, 30), QTimeZone::utc()),
                              Prompts::voice(), QTimeZone("Asia/Jakarta"));
    QLocale::setDefault(previous);
    EXPECT_TRUE(late.startsWith("Recorded at: Thursday, 9 January 2025, 23:30\n")) << late.toStdString();

    // The refiner's time zone decides the day.
    EXPECT_TRUE(
        Prompts::contextLines("id", promptRecordedAt, Prompts::voice(), QTimeZone("America/Los_Angeles"))
            .startsWith("Recorded at: Tuesday, 3 June 2025, 00:05\n"));
}

TEST(RefinementPromptsTest, ASinglePartIsTidiedWholeWithoutAPartLine)
{
    // With one part the whole-text prompt is used instead of the chunk prompt, and no "Part 1 of
    // 1" line appears.
    const Prompts::Messages messages =
        Prompts::tidyMessages({"Halo semua."}, 0, promptVoiceContext(), Prompts::voice());
    EXPECT_EQ(messages.system, Prompts::tidy());
    EXPECT_EQ(messages.user, promptVoiceContext() + "\n\nTranscript:\nHalo semua.");
}

TEST(RefinementPromptsTest, EachOfSeveralPartsNamesItsNumberAndTheLaterOnesCarryThePreviousTail)
{
    // A hundred times five characters less the trimmed last blank is 499, long enough that its
    // tail must be shortened.
    const QString longFirst = QStringLiteral("kata ").repeated(100).trimmed(); // 499 characters
    const QStringList parts = {longFirst, "Second part.", "Third part.", "Fourth part."};
    const QString context = promptVoiceContext();

    const Prompts::Messages first = Prompts::tidyMessages(parts, 0, context, Prompts::voice());
    EXPECT_EQ(first.system, Prompts::chunk());
    // Nothing comes before the first part, so it has no block with a previous tail.
    EXPECT_EQ(first.user, context + "\nPart 1 of 4.\n\nTranscript part:\n" + longFirst);

    const Prompts::Messages second = Prompts::tidyMessages(parts, 1, context, Prompts::voice());
    EXPECT_EQ(second.system, Prompts::chunk());
    // Sixty words of four letters with single blanks between them are 299 characters. A
    // 300-character window on the 499 would begin on a blank, which is left out.
    EXPECT_EQ(second.user,
              context +
                  "\nPart 2 of 4.\n\n"
                  "Context (end of the previous part, already handled elsewhere; do not include it):\n"
                  "…" +
                  QStringLiteral("kata ").repeated(60).trimmed() + "\n\nTranscript part:\nSecond part.");

    const Prompts::Messages fourth = Prompts::tidyMessages(parts, 3, context, Prompts::voice());
    // "Third part." is short enough to be carried whole, so no ellipsis stands before it.
    EXPECT_TRUE(
        fourth.user.endsWith("\nPart 4 of 4.\n\n"
                             "Context (end of the previous part, already handled elsewhere; do not include "
                             "it):\nThird part.\n\nTranscript part:\nFourth part."))
        << fourth.user.toStdString();

    // The context is passed through as given, while the style decides the system prompt and the
    // label "Text part".
    const Prompts::Messages typed = Prompts::tidyMessages({"a.", "b."}, 1, context, Prompts::typed());
    EXPECT_EQ(typed.system, Prompts::typedChunk());
    EXPECT_TRUE(typed.user.endsWith("\n\nText part:\nb."));
}

TEST(RefinementPromptsTest, LabellingRequestSeesLongTextsAsAnExcerpt)
{
    // 4000 characters is the longest text passed on whole.
    const QString whole = QString(4000, u'w');
    EXPECT_EQ(Prompts::metadataExcerpt(whole), whole);

    const QString longer = QString(3000, u'h') + u'x' + QString(1000, u't');
    // At 4001 characters the first 3000 and the last 1000 are kept, so the single x in the middle
    // is what the marker replaces.
    EXPECT_EQ(Prompts::metadataExcerpt(longer), QString(3000, u'h') + "\n\n[…]\n\n" + QString(1000, u't'));

    // The cut counts user-perceived characters and never splits one.
    const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD");
    EXPECT_EQ(Prompts::metadataExcerpt(thumb.repeated(4000)), thumb.repeated(4000));
    // Each thumb is four UTF-16 units, so a cut by units would keep 750 thumbs at the start
    // instead of 3000.
    EXPECT_EQ(Prompts::metadataExcerpt(thumb.repeated(4001)),
              thumb.repeated(3000) + "\n\n[…]\n\n" + thumb.repeated(1000));

    const Prompts::Messages voice =
        Prompts::metadataMessages("Hari ini capek.", promptVoiceContext(), Prompts::voice());
    EXPECT_EQ(voice.system, Prompts::metadata());
    // The label says "may be an excerpt" even for a short text that was not cut.
    EXPECT_EQ(voice.user, promptVoiceContext() + "\n\nTranscript (may be an excerpt):\nHari ini capek.");
    const Prompts::Messages typed =
        Prompts::metadataMessages("Note.", promptVoiceContext(), Prompts::typed());
    EXPECT_EQ(typed.system, Prompts::typedMetadata());
    EXPECT_TRUE(typed.user.endsWith("\n\nText (may be an excerpt):\nNote."));
}

} // namespace
