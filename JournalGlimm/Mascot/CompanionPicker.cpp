/*
 * Builds one card per companion and keeps their marks in step with a selection held by the caller.
 * A click writes the companion, then refresh() reads the selection back and marks the cards from
 * it. Both functions are called untested, so both must be set.
 */
#include "JournalGlimm/Mascot/CompanionPicker.h"

#include "JournalGlimm/Mascot/CompanionCard.h"

#include <QHBoxLayout>

namespace jg {

CompanionPicker::CompanionPicker(Selection selection, QWidget* parent)
    : QWidget(parent), m_selection(std::move(selection))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    const GlimmCharacter selected = m_selection.read();
    for (const GlimmCharacter character : GlimmCharacters::allCases) {
        auto* card = new CompanionCard(character, character == selected, [this, character] {
            // The write must come before refresh(), which would otherwise mark the old choice
            // again.
            m_selection.write(character);
            refresh();
        });
        card->setObjectName(GlimmCharacters::rawValue(character));
        row->addWidget(card, 0, Qt::AlignVCenter);
        m_cards.append(card);
    }
}

void CompanionPicker::refresh()
{
    const GlimmCharacter selected = m_selection.read();
    for (CompanionCard* card : std::as_const(m_cards)) {
        card->setSelected(card->character() == selected);
    }
}

} // namespace jg
