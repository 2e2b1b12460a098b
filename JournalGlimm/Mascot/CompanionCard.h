#pragma once

#include "JournalGlimm/Settings/PreferenceEnums.h"

#include <functional>
#include <QAbstractButton>
#include <QRectF>

class QPainter;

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
    static constexpr int topPadding = 2;
    static constexpr int bottomPadding = 8;
    static constexpr double cornerRadius = 10;
    static constexpr double selectedWash = 0.08;

    CompanionCard(GlimmCharacter character, bool isSelected, std::function<void()> choose,
                  QWidget* parent = nullptr);

    GlimmCharacter character() const { return m_character; }
    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected);
    const GlimmView& mascot() const { return *m_mascot; }

    // The companion's name as the interface shows it.
    static QString name(GlimmCharacter character);

    // The still figure of a companion as its card shows it, in a frame of
    // mascotSize; the settings window's companion cards show the same.
    static GlimmView* stillMascot(GlimmCharacter character, QWidget* parent);
    // A card of `width` whose picture sits in mascotSize under topPadding,
    // captioned with one line of `title`, with bottomPadding below it.
    static QSize cardSize();
    // The card drawn around its picture: paper, and when selected an accent
    // wash with a 2 px accent border (a 1 px rule otherwise), the caption in
    // the accent text or the ink.
    static void paintFace(QPainter& painter, const QRectF& card, const QString& title, bool selected,
                          bool dark);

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
