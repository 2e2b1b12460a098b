#include "JournalGlimm/Sidebar/EntryStatus.h"

#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Entries/Formatting.h"
#include "JournalGlimm/L10n/L10n.h"

namespace jg {

std::optional<QString> EntryStatus::statusText(const Entry& entry)
{
    // An account hold is only ever read from a stage still in progress, so a
    // finished or failed entry never reads "Waiting".
    if (entry.pipeline.planBlock()) {
        return L10n::string(QStringLiteral("Waiting"));
    }
    switch (entry.pipeline.stage) {
    case PipelineStage::done:
        return std::nullopt;
    case PipelineStage::failed:
        return L10n::string(QStringLiteral("Failed"));
    case PipelineStage::refining:
        return L10n::string(QStringLiteral("Tidying…"));
    case PipelineStage::recorded:
    case PipelineStage::transcribing:
        return entry.isTyped() ? L10n::string(QStringLiteral("Tidying…"))
                               : L10n::string(QStringLiteral("Transcribing…"));
    }
    return std::nullopt;
}

bool EntryStatus::isBusy(const Entry& entry)
{
    switch (entry.pipeline.stage) {
    case PipelineStage::recorded:
    case PipelineStage::transcribing:
    case PipelineStage::refining:
        // An entry held until the user signs in is waiting, not working.
        return !entry.pipeline.planBlock();
    case PipelineStage::done:
    case PipelineStage::failed:
        break;
    }
    return false;
}

QString EntryStatus::listedTitle(const Entry& entry)
{
    const QString trimmed = entry.title.trimmed();
    if (!trimmed.isEmpty()) {
        return EntryID::cappedTitle(trimmed);
    }
    // Held for the account, an entry is waiting rather than being made: it
    // reads as what it holds.
    if (isBusy(entry)) {
        return L10n::string(QStringLiteral("New entry"));
    }
    return EntryID::cappedTitle(EntryID::fallbackTitle(entry, L10n::localeId()));
}

} // namespace jg
