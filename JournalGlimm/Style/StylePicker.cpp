/*
 * Builds the row of cards once and routes their choices to one callback. The picker itself moves
 * the mark only in setSelection(), which does not call the callback back.
 */
#include "JournalGlimm/Style/StylePicker.h"

#include "JournalGlimm/Style/StyleCard.h"

#include <QHBoxLayout>

namespace jg {

StylePicker::StylePicker(AppStyle selection, bool large, std::function<void(AppStyle)> choose,
                         QWidget* parent)
    : QWidget(parent), m_selection(selection), m_choose(std::move(choose))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(large ? largeSpacing : smallSpacing);
    row->setAlignment(Qt::AlignVCenter);
    for (std::size_t i = 0; i < m_cards.size(); ++i) {
        const AppStyle style = AppStyles::allCases[i];
        m_cards[i] = new StyleCard(style, style == selection, large, [this, style] {
            if (m_choose) {
                m_choose(style);
            }
        });
        m_cards[i]->setObjectName(AppStyles::rawValue(style));
        row->addWidget(m_cards[i], 1);
    }
}

void StylePicker::setSelection(AppStyle selection)
{
    m_selection = selection;
    for (StyleCard* card : m_cards) {
        card->setSelected(card->style() == selection);
    }
}

StyleCard* StylePicker::card(AppStyle style) const
{
    // The enum value serves as the index, so the values must run from 0 in the order of
    // AppStyles::allCases, which filled the array.
    return m_cards[std::size_t(style)];
}

void StylePicker::refresh()
{
    for (StyleCard* card : m_cards) {
        card->refresh();
    }
}

} // namespace jg
