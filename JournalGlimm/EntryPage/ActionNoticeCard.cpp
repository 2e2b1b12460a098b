/*
 * Shows the feedback model's notice on one entry's page; the model owns the notice and must
 * outlive the card.
 */
#include "JournalGlimm/EntryPage/ActionNoticeCard.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/EntryFeedback.h"
#include "JournalGlimm/Style/Palette.h"

namespace jg {

ActionNoticeCard::ActionNoticeCard(EntryFeedback& feedback, QString entryID, QWidget* parent)
    : EntryNoticeCard(Palette::record(), QStringLiteral("exclamationmark.triangle.fill"),
                      Palette::recordText(), Palette::recordBar(), parent),
      m_feedback(feedback), m_entryID(std::move(entryID))
{
    // Dismissing clears the notice in the model, not just in this card.
    connect(this, &EntryNoticeCard::plainClicked, this, [this] { m_feedback.setActionNotice(std::nullopt); });
    connect(&feedback, &EntryFeedback::actionNoticeChanged, this, &ActionNoticeCard::refresh);
    refresh();
}

bool ActionNoticeCard::hasNotice() const
{
    const std::optional<ActionNotice>& notice = m_feedback.actionNotice();
    return notice && notice->id == m_entryID;
}

void ActionNoticeCard::refresh()
{
    // The check guards the access to the optional below. Without a matching notice the old content
    // stays, and hasNotice() tells whether it still applies.
    if (!hasNotice()) {
        return;
    }
    setContent({m_feedback.actionNotice()->message, L10n::string(QStringLiteral("Dismiss")), std::nullopt});
}

} // namespace jg
