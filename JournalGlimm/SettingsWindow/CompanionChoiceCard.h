#pragma once

#include "JournalGlimm/Style/SelectableButton.h"

#include <functional>

namespace jg {

// One card of the settings window's companion choice: a picture over its
// caption on a paper card, outlined in the accent while it stands for the
// current choice. A button that takes keyboard focus: a click anywhere on the
// rounded card, Space or Return runs `choose`. Screen readers hear the
// caption and whether the card is the selected one.
class CompanionChoiceCard final : public SelectableButton {
    Q_OBJECT

public:
    // `title` is already localised. The card takes `preview` and shows it in
    // the picture's frame, 88 × 78, centred at the top; it takes no clicks.
    CompanionChoiceCard(const QString& title, bool isSelected, std::function<void()> choose, QWidget* preview,
                        QWidget* parent = nullptr);

    QString title() const { return text(); }
    QWidget* preview() const { return m_preview; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Only the rounded card counts, not the corners outside it.
    bool hitButton(const QPoint& position) const override;

private:
    std::function<void()> m_choose;
    QWidget* m_preview;
};

} // namespace jg
