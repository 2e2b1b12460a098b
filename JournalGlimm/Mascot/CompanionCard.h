#pragma once

#include "JournalGlimm/Settings/PreferenceEnums.h"

#include <functional>
#include <QAbstractButton>

namespace jg {

class GlimmView;

// One companion in the companion picker: the companion as a still mascot
// over its name on a paper card, outlined in the accent when it is the
// chosen one. Clicking anywhere on the card chooses it; choosing the chosen
// one again keeps it (the card never unchecks itself).
class CompanionCard : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int width = 104;
    static constexpr QSize mascotSize{88, 78};

    CompanionCard(GlimmCharacter character, bool isSelected, std::function<void()> choose,
                  QWidget* parent = nullptr);

    GlimmCharacter character() const { return m_character; }
    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected);
    const GlimmView& mascot() const { return *m_mascot; }

    // The companion's name as the interface shows it.
    static QString name(GlimmCharacter character);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}

private:
    GlimmCharacter m_character;
    GlimmView* m_mascot;
};

} // namespace jg
