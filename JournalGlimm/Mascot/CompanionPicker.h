#pragma once

#include "JournalGlimm/Settings/PreferenceEnums.h"

#include <functional>
#include <QList>
#include <QWidget>

namespace jg {

class CompanionCard;

// A row of cards, one per companion, to choose who keeps the user company.
// The selection lives with the caller (on the home page, the companion
// setting, read through its override): the picker reads it on refresh() and
// writes the clicked companion, every time one is clicked.
class CompanionPicker : public QWidget {
    Q_OBJECT

public:
    struct Selection {
        std::function<GlimmCharacter()> read;
        std::function<void(GlimmCharacter)> write;
    };

    explicit CompanionPicker(Selection selection, QWidget* parent = nullptr);

    // Marks the card of the companion the binding holds now.
    void refresh();
    const QList<CompanionCard*>& cards() const { return m_cards; }

private:
    Selection m_selection;
    QList<CompanionCard*> m_cards;
};

} // namespace jg
