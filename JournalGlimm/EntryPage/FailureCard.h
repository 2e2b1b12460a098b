#pragma once

#include "JournalGlimm/EntryPage/EntryNoticeCard.h"

#include <QString>

namespace jg {

class AppModel;

// Why a failed entry did not become text, with Retry (a new run through the
// model) and, when a key is missing or was refused, Open Settings.
class FailureCard final : public EntryNoticeCard {
    Q_OBJECT

public:
    FailureCard(AppModel& model, QString entryID, QWidget* parent = nullptr);

    // Re-reads the entry; shows nothing new unless it is failed.
    void refresh();
    bool offersSettings() const { return m_offersSettings; }

private:
    void retry();

    AppModel& m_model;
    QString m_entryID;
    bool m_offersSettings = false;
};

} // namespace jg
