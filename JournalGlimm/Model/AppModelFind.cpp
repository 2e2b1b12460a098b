// In-entry find: whether it can start and the request to the entry's editor.
#include "JournalGlimm/Lock/AppLock.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/EntryFindRequest.h"
#include "JournalGlimm/Tags/FindReplaceController.h"

namespace jg {

bool AppModel::canFindInEntry() const
{
    if (m_appLock->isLocked() || m_showingCalendar || m_showingComposer || m_findReplace->isPresented() ||
        !selectedID()) {
        return false;
    }
    const std::optional<Entry> selected = entry(*selectedID());
    return selected && !isBusy(*selected);
}

std::optional<EntryFindRequest> AppModel::entryFindRequest() const
{
    return m_entryFindRequest ? std::optional<EntryFindRequest>(*m_entryFindRequest) : std::nullopt;
}

void AppModel::setEntryFindRequest(const std::optional<EntryFindRequest>& value)
{
    const bool differs = entryFindRequest() != value;
    m_entryFindRequest = value ? std::make_unique<EntryFindRequest>(*value) : nullptr;
    if (differs) {
        emit entryFindRequestChanged();
    }
}

void AppModel::findInEntry(bool replace)
{
    if (!canFindInEntry()) {
        return;
    }
    showMainWindow();
    // Wraps instead of overflowing; a request only has to differ from the last.
    m_entryFindSerial = int(unsigned(m_entryFindSerial) + 1U);
    const EntryFindRequest request{*selectedID(), replace, m_entryFindSerial};
    setEntryFindRequest(request);
    runAfter(&AppModel::m_entryFindTask, EntryFindRequest::answerTries * EntryFindRequest::answerPauseSeconds,
             [this, request] {
                 if (entryFindRequest() == request) {
                     setEntryFindRequest(std::nullopt);
                 }
             });
}

} // namespace jg
