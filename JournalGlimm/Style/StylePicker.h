#pragma once

#include "JournalGlimm/Settings/PreferenceEnums.h"

#include <array>
#include <functional>
#include <QWidget>

namespace jg {

class StyleCard;

// A row of three style cards, Paper, Ink and Midnight, for onboarding's
// welcome step and the style chooser sheet. It keeps no choice of its own: a
// card calls `choose` with its style, and the caller sets the selection it
// decides on.
class StylePicker : public QWidget {
    Q_OBJECT

public:
    static constexpr int largeSpacing = 14;
    static constexpr int smallSpacing = 10;

    StylePicker(AppStyle selection, bool large, std::function<void(AppStyle)> choose,
                QWidget* parent = nullptr);

    AppStyle selection() const { return m_selection; }
    void setSelection(AppStyle selection);
    // The card of a style.
    StyleCard* card(AppStyle style) const;

    // Takes the cards' texts anew.
    void refresh();

private:
    AppStyle m_selection;
    std::function<void(AppStyle)> m_choose;
    std::array<StyleCard*, 3> m_cards{};
};

} // namespace jg
