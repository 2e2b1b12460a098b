#pragma once

#include "JournalGlimm/Settings/PreferenceEnums.h"

#include <optional>
#include <QList>
#include <QWidget>

namespace jg {

class AppSettings;
class CompanionChoiceCard;

// The settings window's companion choice: a card per companion (Luna, Pip)
// with its still figure, then a "None" card with a cluster of stars. Exactly
// the card of the companion shown is selected, or "None" while the companion
// is hidden (the hidden-companion override deciding when set). A card writes
// the stored choice and ends the overrides it replaces; the picker follows
// the settings by itself.
class CompanionChoicePicker final : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 10;

    explicit CompanionChoicePicker(AppSettings& settings, QWidget* parent = nullptr);

    // The cards in their order: Luna, Pip, None.
    const QList<CompanionChoiceCard*>& cards() const { return m_cards; }
    // The card of a companion; none: the "None" card.
    CompanionChoiceCard* card(std::optional<GlimmCharacter> companion) const;

    // Marks the card of the companion shown now.
    void refresh();

private:
    void choose(GlimmCharacter companion);
    void chooseNone();

    AppSettings& m_settings;
    QList<CompanionChoiceCard*> m_cards;
};

} // namespace jg
