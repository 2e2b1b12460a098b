#pragma once

#include "JournalCore/Support/JournalError.h"
#include "JournalGlimm/EntryPage/EntryNoticeCard.h"
#include "JournalGlimm/EntryPage/EntryPageSources.h"

#include <QString>

namespace jg {

// An entry held for the account: it is saved and waits, and "Sign in" leads
// to the account settings (after a quiet refresh when the session expired).
// While the user's own keys are chosen and one is missing, the card asks for
// the key instead, as the home page does, and leads to Settings.
class WaitingCard final : public EntryNoticeCard {
    Q_OBJECT

public:
    WaitingCard(EntryPageSources sources, QString entryID, QWidget* parent = nullptr);

    // Re-reads the entry; shows nothing new unless it is held.
    void refresh();

private:
    EntryPageSources m_sources;
    QString m_entryID;
    PlanBlock m_action = PlanBlock::signedOut;
    bool m_asksForKey = false;
};

} // namespace jg
