/*
 * Chooses the words of the failure and sign-in cards from an entry's pipeline state. For a
 * failure, the stored error text is tested from the most specific case to the most general, and
 * the first match wins. For a held entry, the account notice is looked at before the kind of hold.
 */
#include "JournalGlimm/EntryPage/FailureText.h"

#include "JournalGlimm/L10n/HumanError.h"
#include "JournalGlimm/L10n/L10n.h"

namespace jg {

namespace {

QString providerFor(const PipelineState& state)
{
    // Any failed stage other than refining, or none recorded, gives ElevenLabs.
    return state.failedStage == PipelineStage::refining ? QStringLiteral("DeepSeek")
                                                        : QStringLiteral("ElevenLabs");
}

} // namespace

FailureText::Failure FailureText::describe(const Entry& entry)
{
    const QString message = entry.pipeline.lastError.value_or(QString());
    // The key's raw name may stand anywhere in the message, and the failed stage is not asked.
    // This comes first so that a missing key gets its own sentence rather than a general one.
    if (message.contains(SecretKeys::rawValue(SecretKey::elevenLabsAPIKey))) {
        return {
            L10n::string(QStringLiteral("Add your ElevenLabs API key in Settings to transcribe this entry.")),
            true};
    }
    if (message.contains(SecretKeys::rawValue(SecretKey::deepSeekAPIKey))) {
        return {L10n::string(QStringLiteral("Add your DeepSeek API key in Settings to tidy this entry.")),
                true};
    }
    // "Network problem: timed out" fails the second test, in any letter case, and goes on to
    // HumanError below.
    if (message.startsWith(QLatin1String("Network problem")) &&
        !message.contains(QLatin1String("timed out"), Qt::CaseInsensitive)) {
        return {entry.isTyped()
                    ? L10n::string(
                          QStringLiteral("No internet. Your entry is safe; retry when you are back online."))
                    : L10n::string(QStringLiteral(
                          "No internet. Your recording is safe; retry when you are back online.")),
                false};
    }
    if (!message.isEmpty()) {
        return {HumanError::describe(message, providerFor(entry.pipeline)),
                HumanError::needsSettings(message)};
    }
    return {L10n::string(QStringLiteral("Something went wrong while writing this entry.")), false};
}

std::optional<FailureText::Waiting> FailureText::waiting(const std::optional<Entry>& entry,
                                                         std::optional<AccountNotice::Kind> notice)
{
    if (!entry) {
        return std::nullopt;
    }
    const std::optional<PlanBlock> block = entry->pipeline.planBlock();
    if (!block) {
        return std::nullopt;
    }
    // Any notice but signIn replaces the hold's own sentence, and the final true sets asksForKey.
    // With no notice, or signIn, the hold decides.
    if (notice && *notice != AccountNotice::Kind::signIn) {
        return Waiting{*block, AccountNotice::message(*notice), L10n::string(QStringLiteral("Open Settings")),
                       *block, true};
    }
    QString message;
    if (*block == PlanBlock::signedOut) {
        message = entry->isTyped()
                      ? QStringLiteral("Sign in to tidy your writing. It is saved and waits here.")
                      : QStringLiteral("Sign in to turn your recordings into text.");
    } else {
        message =
            entry->isTyped()
                ? QStringLiteral("You were signed out. Sign in again to tidy your writing.")
                : QStringLiteral("You were signed out. Sign in again to turn your recordings into text.");
    }
    // The message has stayed the English key up to here and is translated once; asksForKey keeps
    // its default, false.
    return Waiting{*block, L10n::string(message), L10n::string(QStringLiteral("Sign in")), *block};
}

} // namespace jg
