#pragma once

#include "JournalGlimm/Style/PaperCard.h"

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

    explicit EntryCard(QWidget* parent = nullptr);

    // Where the margin rule is drawn.
    QRectF ruleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace jg
