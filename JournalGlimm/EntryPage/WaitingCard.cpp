#include "JournalGlimm/EntryPage/WaitingCard.h"

#include "JournalGlimm/EntryPage/FailureText.h"
#include "JournalGlimm/Home/NoticeButton.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Style/Palette.h"

namespace jg {

WaitingCard::WaitingCard(AppModel& model, QString entryID, QWidget* parent)
    : EntryNoticeCard(Palette::accent(), QStringLiteral("person.crop.circle.badge.clock"),
                      Palette::accentText(), Palette::accentFill(), parent),
      m_model(model), m_entryID(std::move(entryID))
{
    filledButton()->setTitleColor(&Palette::onAccentFill());
    connect(this, &EntryNoticeCard::filledClicked, this, [this] { m_model.openPlanFix(m_action); });
    connect(&model, &AppModel::entriesChanged, this, &WaitingCard::refresh);
    refresh();
}

void WaitingCard::refresh()
{
    const std::optional<FailureText::Waiting> info = FailureText::waiting(m_model.entry(m_entryID));
    if (!info) {
        return;
    }
    m_action = info->action;
    setContent({info->message, std::nullopt, info->button});
}

} // namespace jg
