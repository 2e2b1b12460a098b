#pragma once

#include "JournalGlimm/Style/PaperCard.h"

#include <QPointer>

namespace jg {

// The entry's paper card, with the faint margin rule down its left side as
// on a page of a notebook.
class EntryCard final : public PaperCard {
    Q_OBJECT

public:
    static constexpr double radius = 14;
    static constexpr double maximumWidth = 776;
    static constexpr int leadingMargin = 64;
    static constexpr int trailingPadding = 32;
    static constexpr int verticalPadding = 26;
    static constexpr double ruleInset = 40;
    static constexpr double ruleWidth = 1;
    static constexpr double ruleOpacity = 0.35;

    // Where the shadow's room lies. `inside`: around the card within the
    // widget, for a card placed by hand. `outside`: the widget is the card
    // itself and its shadow is painted behind it by a companion widget in the
    // same parent, so that a layout gives the whole of its rect to the card
    // and the shadow reaches into the room around it.
    enum class ShadowRoom { inside, outside };

    explicit EntryCard(ShadowRoom room = ShadowRoom::inside, QWidget* parent = nullptr);
    ~EntryCard() override;

    // Where the margin rule is drawn.
    QRectF ruleRect() const;
    // The widget that paints the shadow behind the card kept outside; null
    // for a card that keeps it inside, or while the card has no parent.
    QWidget* shadowBackdrop() const { return m_backdrop; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void followParent();
    void placeBackdrop();

    ShadowRoom m_room;
    QPointer<QWidget> m_backdrop;
};

} // namespace jg
