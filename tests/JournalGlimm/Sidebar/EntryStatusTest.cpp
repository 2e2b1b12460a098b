/*
 * Checks the status that EntryStatus::statusText derives from an entry's source, stage and last
 * error. One table holds the inputs and the expected word, and a single loop builds an entry from
 * each row.
 */
#include "JournalGlimm/Sidebar/EntryStatus.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <ostream>

namespace jg {
namespace {

TEST(EntryStatusTest, TheStageAndTheAccountHoldGiveOneWord)
{
    // The source decides the word only up to transcribing: a typed entry is already tidying there,
    // while a voice entry reaches that word at refining. An expected nullopt means that the row
    // shows no status at all.
    const QString signedOut = QStringLiteral("Waiting for the account (signed_out): sign in to continue.");
    const struct {
        EntrySource source;
        PipelineStage stage;
        std::optional<QString> lastError;
        std::optional<QString> status;
    } cases[] = {
        {EntrySource::text, PipelineStage::recorded, std::nullopt, QStringLiteral("Tidying…")},
        {EntrySource::voice, PipelineStage::recorded, std::nullopt, QStringLiteral("Transcribing…")},
        {EntrySource::text, PipelineStage::transcribing, std::nullopt, QStringLiteral("Tidying…")},
        {EntrySource::voice, PipelineStage::transcribing, std::nullopt, QStringLiteral("Transcribing…")},
        {EntrySource::voice, PipelineStage::refining, std::nullopt, QStringLiteral("Tidying…")},
        {EntrySource::voice, PipelineStage::failed, QStringLiteral("Transcription failed"),
         QStringLiteral("Failed")},
        {EntrySource::voice, PipelineStage::done, std::nullopt, std::nullopt},
        // Waiting for sign-in wins over every stage still in progress.
        {EntrySource::voice, PipelineStage::transcribing, signedOut, QStringLiteral("Waiting")},
        {EntrySource::text, PipelineStage::refining,
         QStringLiteral("Waiting for the account (session_expired): sign in again."),
         QStringLiteral("Waiting")},
        // Another waiting message is no account hold.
        {EntrySource::voice, PipelineStage::transcribing, QStringLiteral("Waiting for the network"),
         QStringLiteral("Transcribing…")},
        // A finished or failed entry holds no account hold, whatever its last message says.
        {EntrySource::voice, PipelineStage::done, signedOut, std::nullopt},
        {EntrySource::voice, PipelineStage::failed, signedOut, QStringLiteral("Failed")},
    };
    for (const auto& c : cases) {
        // A new entry for each case, so no error or stage is carried over from the row before.
        Entry entry;
        entry.source = c.source;
        entry.pipeline.stage = c.stage;
        entry.pipeline.lastError = c.lastError;
        // The cases have no names, so a failure prints the stage and the last error to tell which
        // one it was.
        EXPECT_EQ(EntryStatus::statusText(entry), c.status) << PipelineStages::rawValue(c.stage).toStdString()
                                                            << " " << c.lastError.value_or("").toStdString();
    }
}

} // namespace
} // namespace jg
