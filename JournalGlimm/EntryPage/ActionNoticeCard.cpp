#include "JournalGlimm/EntryPage/ActionNoticeCard.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Style/Palette.h"

namespace jg {

ActionNoticeCard::ActionNoticeCard(AppModel& model, QString entryID, QWidget* parent)
    : EntryNoticeCard(Palette::record(), QStringLiteral("exclamationmark.triangle.fill"),
                      Palette::recordText(), Palette::recordBar(), parent),
      m_model(model), m_entryID(std::move(entryID))
{
    connect(this, &EntryNoticeCard::plainClicked, this, [this] { m_model.setActionNotice(std::nullopt); });
    connect(&model, &AppModel::actionNoticeChanged, this, &ActionNoticeCard::refresh);
    refresh();
}

bool ActionNoticeCard::hasNotice() const
{
    const std::optional<ActionNotice>& notice = m_model.actionNotice();
    return notice && notice->id == m_entryID;
}

void ActionNoticeCard::refresh()
{
    if (!hasNotice()) {
        return;
    }
    setContent({m_model.actionNotice()->message, L10n::string(QStringLiteral("Dismiss")), std::nullopt});
}

} // namespace jg
