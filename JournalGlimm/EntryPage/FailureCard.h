#pragma once

#include "JournalGlimm/EntryPage/EntryNoticeCard.h"
#include "JournalGlimm/EntryPage/EntryPageSources.h"

#include <QString>

namespace jg {

// Why a failed entry did not become text, with Retry (a new run through the
// model) and, when a key is missing or was refused, Open Settings.
class FailureCard final : public EntryNoticeCard {
    Q_OBJECT

public:
    FailureCard(EntryPageSources sources, QString entryID, QWidget* parent = nullptr);

    // Re-reads the entry; shows nothing new unless it is failed.
    void refresh();
    bool offersSettings() const { return m_offersSettings; }

private:
    void retry();

    EntryPageSources m_sources;
    QString m_entryID;
    bool m_offersSettings = false;
};

} // namespace jg
