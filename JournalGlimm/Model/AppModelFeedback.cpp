// What the model tells the entry page, held by EntryFeedback: the
// accessors kept on the model, and its signals relayed as the model's own.
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/EntryFeedback.h"
#include "JournalGlimm/Model/EntryFindRequest.h"

namespace jg {

void AppModel::relayEntryFeedbackSignals()
{
    connect(m_entryFeedback, &EntryFeedback::actionNoticeChanged, this, &AppModel::actionNoticeChanged);
    connect(m_entryFeedback, &EntryFeedback::savedFlashIDChanged, this, &AppModel::savedFlashIDChanged);
    connect(m_entryFeedback, &EntryFeedback::copiedFlashIDChanged, this, &AppModel::copiedFlashIDChanged);
    connect(m_entryFeedback, &EntryFeedback::rerunUndoChanged, this, &AppModel::rerunUndoChanged);
    connect(m_entryFeedback, &EntryFeedback::entryFindRequestChanged, this,
            &AppModel::entryFindRequestChanged);
    connect(m_entryFeedback, &EntryFeedback::processingStartedAtChanged, this,
            &AppModel::processingStartedAtChanged);
}

const std::optional<ActionNotice>& AppModel::actionNotice() const
{
    return m_entryFeedback->actionNotice();
}

void AppModel::setActionNotice(const std::optional<ActionNotice>& value)
{
    m_entryFeedback->setActionNotice(value);
}

const std::optional<QString>& AppModel::savedFlashID() const
{
    return m_entryFeedback->savedFlashID();
}

void AppModel::setSavedFlashID(const std::optional<QString>& value)
{
    m_entryFeedback->setSavedFlashID(value);
}

const std::optional<QString>& AppModel::copiedFlashID() const
{
    return m_entryFeedback->copiedFlashID();
}

void AppModel::setCopiedFlashID(const std::optional<QString>& value)
{
    m_entryFeedback->setCopiedFlashID(value);
}

const std::optional<RerunUndo>& AppModel::rerunUndo() const
{
    return m_entryFeedback->rerunUndo();
}

void AppModel::setRerunUndo(const std::optional<RerunUndo>& value)
{
    m_entryFeedback->setRerunUndo(value);
}

std::optional<EntryFindRequest> AppModel::entryFindRequest() const
{
    return m_entryFeedback->entryFindRequest();
}

void AppModel::setEntryFindRequest(const std::optional<EntryFindRequest>& value)
{
    m_entryFeedback->setEntryFindRequest(value);
}

const AppModel::ProcessingTimes& AppModel::processingStartedAt() const
{
    return m_entryFeedback->processingStartedAt();
}

void AppModel::setProcessingStartedAt(const QString& id, const std::optional<QDateTime>& startedAt)
{
    m_entryFeedback->setProcessingStartedAt(id, startedAt);
}

} // namespace jg
