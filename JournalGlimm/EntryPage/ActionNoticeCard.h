#pragma once

#include "JournalGlimm/EntryPage/EntryNoticeCard.h"

#include <QString>

namespace jg {

class EntryFeedback;

// The model's notice about a failed action on this entry (an export that
// could not be written), until the user dismisses it. A notice about
// another entry stays in the model and does not show here.
class ActionNoticeCard final : public EntryNoticeCard {
    Q_OBJECT

public:
    ActionNoticeCard(EntryFeedback& feedback, QString entryID, QWidget* parent = nullptr);

    // Whether the model holds a notice for this entry.
    bool hasNotice() const;
    void refresh();

private:
    EntryFeedback& m_feedback;
    QString m_entryID;
};

} // namespace jg
