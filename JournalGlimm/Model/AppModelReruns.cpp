// Running the pipeline again over an entry: transcribing it again from its
// audio (in a language of the user's choice) or tidying its transcript
// again. What the re-run overwrites is kept, and offered as an undo once the
// re-run has finished (see offerUndoIfPending).
#include "JournalCore/Entries/LanguageCode.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/TextUnits.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Sidebar/EntryStatus.h"

namespace jg {

namespace {

// A typed entry has no audio to transcribe.
bool canRerun(const Entry& entry, RerunMode mode)
{
    return !AppModel::isBusy(entry) && !(mode == RerunMode::transcribe && entry.isTyped());
}

} // namespace

bool AppModel::isBusy(const Entry& entry)
{
    return EntryStatus::isBusy(entry);
}

void AppModel::requestRerun(const QString& id, RerunMode mode, const std::optional<QString>& languageHint)
{
    // Typing not saved yet must count: it decides whether to ask first, and
    // belongs in the undo snapshot.
    emit editsDue(id);
    const std::optional<Entry> current = entry(id);
    if (!current || !canRerun(*current, mode)) {
        return;
    }
    // The re-run would overwrite what the user changed: ask first.
    if (isEditedAfterProcessing(*current)) {
        setPendingRerun(PendingRerun{id, mode, languageHint});
        return;
    }
    rerun(id, mode, languageHint);
}

void AppModel::rerun(const QString& id, RerunMode mode, const std::optional<QString>& languageHint)
{
    const std::optional<Entry> current = entry(id);
    if (!m_store || !current || !canRerun(*current, mode)) {
        return;
    }
    m_pendingUndos.insert(id, RerunUndo::snapshot(*current, mode));
    if (rerunUndo() && rerunUndo()->id == id) {
        m_rerunUndoTask.cancel();
        setRerunUndo(std::nullopt);
    }
    const bool tidyOnly = mode == RerunMode::tidy && !TextUnits::isBlank(current->transcript.raw.toString());
    Entry saved;
    try {
        // The texts stay until the new run replaces them; only where the
        // run starts is reset.
        saved = m_store->update(id, m_clock->now(), [tidyOnly](Entry& stored) {
            stored.pipeline.stage = tidyOnly ? PipelineStage::refining : PipelineStage::recorded;
            stored.pipeline.failedStage.reset();
            stored.pipeline.attempts = 0;
            stored.pipeline.lastError.reset();
        });
    } catch (...) {
        m_pendingUndos.remove(id);
        reportEntryFailure(id, QStringLiteral("rerun failed: "),
                           L10n::string(QStringLiteral("The entry could not be saved.")),
                           std::current_exception());
        return;
    }
    replace(saved);
    process(id, mode == RerunMode::transcribe ? languageHint : std::nullopt);
}

void AppModel::undoRerun()
{
    if (!rerunUndo()) {
        return;
    }
    const RerunUndo undo = *rerunUndo();
    const std::optional<Entry> current = entry(undo.id);
    if (!current || isBusy(*current)) {
        return;
    }
    m_rerunUndoTask.cancel();
    setRerunUndo(std::nullopt);
    edit(undo.id, true, [&undo](Entry& stored) {
        stored.title = undo.title;
        stored.transcript.tidy = undo.tidy;
        stored.tags = undo.tags;
        stored.summary = undo.summary;
        stored.mood = undo.mood;
        if (undo.mode == RerunMode::transcribe) {
            stored.transcript.raw = undo.raw;
            stored.transcript.provider = undo.provider;
            stored.language = undo.language;
        }
    });
}

void AppModel::retranscribeInEntryLanguage(const QString& id)
{
    const std::optional<Entry> current = entry(id);
    if (current && !current->isTyped()) {
        requestRerun(id, RerunMode::transcribe, LanguageCode::normalized(current->language));
    }
}

} // namespace jg
