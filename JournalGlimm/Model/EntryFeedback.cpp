#include "JournalGlimm/Model/EntryFeedback.h"

#include "JournalGlimm/Model/ObservedProperty.h"

namespace jg {

EntryFeedback::EntryFeedback(QObject* parent) : QObject(parent) {}

void EntryFeedback::setActionNotice(const std::optional<ActionNotice>& value)
{
    ObservedProperty::assign(*this, m_actionNotice, value, &EntryFeedback::actionNoticeChanged);
}

void EntryFeedback::setSavedFlashID(const std::optional<QString>& value)
{
    ObservedProperty::assign(*this, m_savedFlashID, value, &EntryFeedback::savedFlashIDChanged);
}

void EntryFeedback::setCopiedFlashID(const std::optional<QString>& value)
{
    ObservedProperty::assign(*this, m_copiedFlashID, value, &EntryFeedback::copiedFlashIDChanged);
}

void EntryFeedback::setRerunUndo(const std::optional<RerunUndo>& value)
{
    ObservedProperty::assign(*this, m_rerunUndo, value, &EntryFeedback::rerunUndoChanged);
}

void EntryFeedback::setEntryFindRequest(const std::optional<EntryFindRequest>& value)
{
    ObservedProperty::assign(*this, m_entryFindRequest, value, &EntryFeedback::entryFindRequestChanged);
}

void EntryFeedback::setProcessingStartedAt(const QString& id, const std::optional<QDateTime>& startedAt)
{
    if (startedAt) {
        m_processingStartedAt.insert(id, *startedAt);
    } else {
        m_processingStartedAt.remove(id);
    }
    emit processingStartedAtChanged();
}

} // namespace jg
