#pragma once

#include <QAbstractButton>

namespace jg {

// A card-like button that stands for one choice among several: screen
// readers get a pressable button, named by its caption, that can be
// selected and is selected while it stands for the current choice, and they
// hear of each change of that.
class SelectableButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit SelectableButton(bool selected, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    // Repaints and tells assistive technology; the same value does nothing.
    void setSelected(bool selected);

private:
    bool m_selected;
};

} // namespace jg
