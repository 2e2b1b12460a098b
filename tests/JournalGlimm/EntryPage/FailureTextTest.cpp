// The sentences of the failure and sign-in cards, from what the pipeline
// stored with the entry.
#include "JournalGlimm/EntryPage/FailureText.h"

#include "support/EnglishInterface.h"

#include <gtest/gtest.h>

namespace jg {

namespace {

using FailureTextTest = test::EnglishInterfaceTest;

// Checks how a stored error text, together with the stage and source of an entry, becomes the
// words on a card. The two helpers build the input: one makes an entry in the failed stage, the
// other writes the error text of an entry held for the account. Each test then runs a table of
// cases through FailureText::describe, for failures, or FailureText::waiting, for held entries.
// Since waiting gives nothing for a failed entry, its tests must replace the stage the helper set.
// The sentences are compared word for word, so the tests run on the fixture for the English
// interface.
Entry failed(EntrySource source, std::optional<PipelineStage> failedStage, std::optional<QString> lastError)
{
    Entry entry;
    entry.id = QStringLiteral("2025-03-14_080000_abcde");
    entry.source = source;
    entry.pipeline.stage = PipelineStage::failed;
    entry.pipeline.failedStage = failedStage;
    entry.pipeline.lastError = std::move(lastError);
    return entry;
}

// The block's raw value goes in the brackets, where waiting has to recognise it: the same sentence
// with "nonsense" there counts as no hold. Taking both parts from PlanBlocks keeps this text in
// step with the enum. The two-argument arg() fills both places in one pass, so a percent sign in
// the first part cannot be taken for a place marker.
QString failureWaitingFor(PlanBlock block)
{
    return QStringLiteral("Waiting for the account (%1): %2")
        .arg(PlanBlocks::rawValue(block), PlanBlocks::summary(block));
}

} // namespace

// The order of the rules matters where a text could fit several. A time-out also begins with
// "Network problem:", yet must get its own sentence and not the offline one. The prefix counts
// only at the start: "Storage problem: Network problem" is about storage.
TEST_F(FailureTextTest, DescribesEachStoredErrorByTheFirstRuleThatMatches)
{
    // The stage and the error are optional because an entry may have stored neither. In the
    // expected Failure, the flag after the sentence is true in the rows where a key is missing or
    // was rejected, and false in the others.
    struct Case {
        const char* name;
        EntrySource source;
        std::optional<PipelineStage> failedStage;
        std::optional<QString> lastError;
        FailureText::Failure expected;
    };
    const auto voice = EntrySource::voice;
    const auto text = EntrySource::text;
    const auto refining = PipelineStage::refining;
    const auto transcribing = PipelineStage::transcribing;
    // Which of the two key sentences appears depends on the key named in the error, not on the
    // stage: a voice entry that failed while refining still asks for the ElevenLabs key if that is
    // the one missing.
    const QString elevenLabsKey =
        QStringLiteral("Add your ElevenLabs API key in Settings to transcribe this entry.");
    const QString deepSeekKey = QStringLiteral("Add your DeepSeek API key in Settings to tidy this entry.");
    // The source picks between these two: a voice entry speaks of "your recording", a written one
    // of "your entry".
    const QString offlineVoice =
        QStringLiteral("No internet. Your recording is safe; retry when you are back online.");
    const QString offlineText =
        QStringLiteral("No internet. Your entry is safe; retry when you are back online.");
    // The fallback for a text no rule knows, for an empty text and for no text at all.
    const QString somethingWrong = QStringLiteral("Something went wrong while writing this entry.");
    // In the rows of rule d, the failed stage picks the provider. A 429 while refining names
    // DeepSeek; while transcribing, or with no stage stored, it names ElevenLabs, even for a
    // written entry. The status number picks the sentence: 429 means busy, while 401 and 403 both
    // mean a rejected key.
    const Case cases[] = {
        // a: the speech key, whichever stage failed.
        {"speech key while transcribing",
         voice,
         transcribing,
         "Missing API key: ELEVENLABS_API_KEY",
         {elevenLabsKey, true}},
        {"speech key while tidying",
         voice,
         refining,
         "Missing API key: ELEVENLABS_API_KEY",
         {elevenLabsKey, true}},
        // b: the chat key.
        {"chat key while tidying", text, refining, "Missing API key: DEEPSEEK_API_KEY", {deepSeekKey, true}},
        {"chat key without a stage",
         voice,
         std::nullopt,
         "Missing API key: DEEPSEEK_API_KEY",
         {deepSeekKey, true}},
        // c: no connection, worded for the kind of entry; not a time-out.
        {"offline voice",
         voice,
         transcribing,
         "Network problem: Not connected to the internet",
         {offlineVoice, false}},
        {"offline written",
         text,
         refining,
         "Network problem: Not connected to the internet",
         {offlineText, false}},
        {"timed out",
         voice,
         transcribing,
         "Network problem: The request timed out",
         {"The connection timed out. Try again.", false}},
        {"timed out in capitals",
         text,
         refining,
         "Network problem: The request Timed Out",
         {"The connection timed out. Try again.", false}},
        {"network in the middle is no network problem",
         voice,
         transcribing,
         "Storage problem: Network problem",
         {"The file could not be saved.", false}},
        // d: the human sentence, naming the provider of the failed stage.
        {"busy while tidying",
         voice,
         refining,
         "Provider rejected the request (429): slow down",
         {"DeepSeek is busy. Try again in a minute.", false}},
        {"busy while transcribing",
         voice,
         transcribing,
         "Provider rejected the request (429): slow down",
         {"ElevenLabs is busy. Try again in a minute.", false}},
        {"busy without a stage",
         text,
         std::nullopt,
         "Provider rejected the request (429): slow down",
         {"ElevenLabs is busy. Try again in a minute.", false}},
        {"refused key",
         voice,
         refining,
         "Provider rejected the request (401): bad key",
         {"DeepSeek rejected the key.", true}},
        {"refused access",
         voice,
         transcribing,
         "Provider rejected the request (403): no",
         {"ElevenLabs rejected the key.", true}},
        {"audio gone",
         voice,
         transcribing,
         "Audio file is missing for entry x",
         {"The audio file for this entry is missing.", false}},
        {"unknown text", voice, transcribing, "Cancelled", {somethingWrong, false}},
        // e: nothing stored.
        {"empty", voice, transcribing, QString(), {somethingWrong, false}},
        {"missing", text, std::nullopt, std::nullopt, {somethingWrong, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FailureText::describe(failed(c.source, c.failedStage, c.lastError)), c.expected) << c.name;
    }
}

TEST_F(FailureTextTest, OnlyAnEntryHeldForSignInWaitsWithItsOwnSentence)
{
    // A row without a block expects no card at all, and its message is then not used.
    struct Case {
        PipelineStage stage;
        EntrySource source;
        std::optional<QString> lastError;
        std::optional<PlanBlock> block;
        QString message;
    };
    const QString signedOut = failureWaitingFor(PlanBlock::signedOut);
    const QString expired = failureWaitingFor(PlanBlock::sessionExpired);
    // Two things must both hold for a card: a stage that is neither done nor failed, and an error
    // naming a known block. The block and the source then pick the sentence. For example,
    // signedOut on a written entry gives "Sign in to tidy your writing. It is saved and waits
    // here.", while sessionExpired gives the one that begins "You were signed out."
    const Case cases[] = {
        {PipelineStage::transcribing, EntrySource::voice, signedOut, PlanBlock::signedOut,
         "Sign in to turn your recordings into text."},
        {PipelineStage::refining, EntrySource::text, signedOut, PlanBlock::signedOut,
         "Sign in to tidy your writing. It is saved and waits here."},
        {PipelineStage::recorded, EntrySource::voice, expired, PlanBlock::sessionExpired,
         "You were signed out. Sign in again to turn your recordings into text."},
        {PipelineStage::refining, EntrySource::text, expired, PlanBlock::sessionExpired,
         "You were signed out. Sign in again to tidy your writing."},
        // Not held: other waits, finished and failed entries whatever they store.
        {PipelineStage::transcribing, EntrySource::voice, "Waiting for network: offline", std::nullopt, {}},
        {PipelineStage::transcribing,
         EntrySource::voice,
         "Waiting for the account (nonsense): x",
         std::nullopt,
         {}},
        {PipelineStage::done, EntrySource::voice, signedOut, std::nullopt, {}},
        {PipelineStage::failed, EntrySource::text, expired, std::nullopt, {}},
        {PipelineStage::refining, EntrySource::text, std::nullopt, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        Entry entry = failed(c.source, std::nullopt, c.lastError);
        // The helper leaves the entry failed, which never counts as waiting, so the row's own
        // stage must replace it before the call.
        entry.pipeline.stage = c.stage;
        const std::optional<FailureText::Waiting> info = FailureText::waiting(entry);
        // The block appears twice in Waiting, and both places are expected to hold the same one.
        // The last member, whether the card asks for a key, is left at its default here and
        // spelled out in the next test.
        const std::optional<FailureText::Waiting> expected =
            c.block ? std::optional(FailureText::Waiting{*c.block, c.message, "Sign in", *c.block})
                    : std::nullopt;
        EXPECT_EQ(info, expected) << c.lastError.value_or("none").toStdString() << " in "
                                  << PipelineStages::rawValue(c.stage).toStdString();
    }
    // A page may have no entry to ask about; that gives no card either.
    EXPECT_EQ(FailureText::waiting(std::nullopt), std::nullopt);
}

// The hold decides whether there is a card; the notice can only change its words. With a key
// notice, the sentence and the button come from the notice, and the entry's source no longer
// matters. With a sign-in notice or none, the words come from the stored block and the source, as
// without this argument.
TEST_F(FailureTextTest, AHeldEntryAsksForTheKeyWhenTheAccountNoticeDoes)
{
    using Kind = AccountNotice::Kind;
    struct Case {
        const char* name;
        EntrySource source;
        PlanBlock block;
        std::optional<Kind> notice;
        QString message;
        QString button;
        bool asksForKey;
    };
    const QString signIn = QStringLiteral("Sign in");
    const QString settings = QStringLiteral("Open Settings");
    const QString speechKey =
        QStringLiteral("Add your ElevenLabs key so recordings become text. You can still record now.");
    const QString textKey = QStringLiteral(
        "Add your DeepSeek key so entries get a tidy text, title and tags. You can still record now.");
    // In the second row, a written entry gets the sentence about recordings, because the notice is
    // about the ElevenLabs key. The third row changes the block to sessionExpired, and still only
    // the notice decides the words.
    const Case cases[] = {
        {"own keys without any", EntrySource::voice, PlanBlock::signedOut, Kind::elevenLabsKey, speechKey,
         settings, true},
        {"written entry, own keys without any", EntrySource::text, PlanBlock::signedOut, Kind::elevenLabsKey,
         speechKey, settings, true},
        {"own keys, no text key", EntrySource::voice, PlanBlock::sessionExpired, Kind::deepSeekKey, textKey,
         settings, true},
        {"the account, signed out", EntrySource::voice, PlanBlock::signedOut, Kind::signIn,
         "Sign in to turn your recordings into text.", signIn, false},
        {"the account, session ended", EntrySource::text, PlanBlock::sessionExpired, Kind::signIn,
         "You were signed out. Sign in again to tidy your writing.", signIn, false},
        // Signed in since: the hold still says why the entry waits.
        {"nothing missing now", EntrySource::voice, PlanBlock::signedOut, std::nullopt,
         "Sign in to turn your recordings into text.", signIn, false},
    };
    for (const Case& c : cases) {
        Entry entry = failed(c.source, std::nullopt, failureWaitingFor(c.block));
        // Every row uses the same stage, written entries included. A written entry here still
        // reads "tidy your writing", so the wording follows the source and not the stage.
        entry.pipeline.stage = PipelineStage::transcribing;
        // Even when the card asks for a key, both block members keep the block stored with the
        // entry; the notice does not replace it.
        EXPECT_EQ(FailureText::waiting(entry, c.notice),
                  (FailureText::Waiting{c.block, c.message, c.button, c.block, c.asksForKey}))
            << c.name;
    }
    // An entry that is not held shows no card, whatever notice applies.
    Entry done = failed(EntrySource::voice, std::nullopt, std::nullopt);
    done.pipeline.stage = PipelineStage::done;
    EXPECT_EQ(FailureText::waiting(done, Kind::elevenLabsKey), std::nullopt);
}

} // namespace jg
