/*
 * Builds a row of cards and keeps their selection in step with the settings. A click only writes
 * settings; the visible companion's change signal then runs refresh(), which marks the matching
 * card. Selection therefore shows what is really in effect, including changes made elsewhere.
 */
#include "JournalGlimm/SettingsWindow/CompanionChoicePicker.h"

#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/Mascot/CompanionCard.h"
#include "JournalGlimm/Mascot/GlimmView.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/SettingsWindow/CompanionChoiceCard.h"
#include "JournalGlimm/SettingsWindow/NoCompanionIcon.h"

#include <QHBoxLayout>

namespace jg {

CompanionChoicePicker::CompanionChoicePicker(AppSettings& settings, QWidget* parent)
    : QWidget(parent), m_settings(settings)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    // Cards are appended in the order of allCases, and card() indexes them by enum value, so the
    // two orders must agree and "None" must stay last.
    for (const GlimmCharacter companion : GlimmCharacters::allCases) {
        auto* card = new CompanionChoiceCard(
            CompanionCard::name(companion), false, [this, companion] { choose(companion); },
            CompanionCard::stillMascot(companion, nullptr));
        card->setObjectName(GlimmCharacters::rawValue(companion));
        m_cards.append(card);
    }
    auto* none = new CompanionChoiceCard(
        L10n::string(QStringLiteral("None")), false, [this] { chooseNone(); }, new NoCompanionIcon);
    none->setObjectName(QStringLiteral("none"));
    m_cards.append(none);
    for (CompanionChoiceCard* card : std::as_const(m_cards)) {
        row->addWidget(card, 0, Qt::AlignVCenter);
    }
    // The shown companion is derived from the stored choice and both
    // overrides; its one signal covers a change of any of them.
    connect(&settings, &AppSettings::visibleCompanionChanged, this, &CompanionChoicePicker::refresh);
    refresh();
}

CompanionChoiceCard* CompanionChoicePicker::card(std::optional<GlimmCharacter> companion) const
{
    return companion ? m_cards.at(qsizetype(*companion)) : m_cards.last();
}

void CompanionChoicePicker::refresh()
{
    const std::optional<GlimmCharacter> shown = m_settings.visibleCompanion();
    for (CompanionChoiceCard* each : std::as_const(m_cards)) {
        // Comparing every card with the one wanted clears the old mark and sets the new one in the
        // same pass.
        each->setSelected(each == card(shown));
    }
}

void CompanionChoicePicker::choose(GlimmCharacter companion)
{
    // Storing the companion also ends a companion override.
    m_settings.setCompanion(companion);
    // Without this, picking a companion after "None" would store the companion but leave it marked
    // as hidden.
    m_settings.setStoredCompanionHidden(false);
    // An override left in place could go on hiding the companion just picked.
    if (m_settings.companionHiddenOverride()) {
        m_settings.setCompanionHiddenOverride(std::nullopt);
    }
}

void CompanionChoicePicker::chooseNone()
{
    // The stored companion itself is left alone; only its hidden flag changes.
    m_settings.setStoredCompanionHidden(true);
    if (m_settings.companionHiddenOverride()) {
        m_settings.setCompanionHiddenOverride(std::nullopt);
    }
}

} // namespace jg
