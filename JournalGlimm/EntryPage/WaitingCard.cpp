/*
 * Fills a notice card for a held entry and routes its button. Changes to the entry list or to the
 * account inputs lead to refresh(), which takes the message and button title from FailureText and
 * keeps the matching action for the next press.
 */
#include "JournalGlimm/EntryPage/WaitingCard.h"

#include "JournalGlimm/EntryPage/FailureText.h"
#include "JournalGlimm/Home/NoticeButton.h"
#include "JournalGlimm/Model/EntryList.h"
#include "JournalGlimm/Style/Palette.h"

namespace jg {

WaitingCard::WaitingCard(EntryPageSources sources, QString entryID, QWidget* parent)
    : EntryNoticeCard(Palette::accent(), QStringLiteral("person.crop.circle.badge.clock"),
                      Palette::accentText(), Palette::accentFill(), parent),
      m_sources(std::move(sources)), m_entryID(std::move(entryID))
{
    filledButton()->setTitleColor(&Palette::onAccentFill());
    connect(this, &EntryNoticeCard::filledClicked, this, [this] {
        // Read at the time of the press, so the button follows the latest refresh.
        if (m_asksForKey) {
            m_sources.actions.openSettings();
        } else {
            m_sources.actions.openPlanFix(m_action);
        }
    });
    connect(&m_sources.entries, &EntryList::entriesChanged, this, &WaitingCard::refresh);
    m_sources.actions.followAccountNoticeInputs(this, [this] { refresh(); });
    refresh();
}

void WaitingCard::refresh()
{
    const std::optional<FailureText::Waiting> info = FailureText::waiting(
        m_sources.entries.entry(m_entryID), AccountNotice::applying(m_sources.actions.accountNoticeInputs()));
    // An entry that is no longer held leaves the last message and action in place.
    if (!info) {
        return;
    }
    m_action = info->action;
    m_asksForKey = info->asksForKey;
    setContent({info->message, std::nullopt, info->button});
}

} // namespace jg
