#pragma once

#include "JournalGlimm/Home/HomeButton.h"

namespace jg {

// The quiet "Write instead" link under the record button: a pencil and the
// words, in the soft ink, turning to the accent's text colour and underlined
// while the pointer is over it. Without a library it is drawn at half
// strength and takes no clicks.
class WriteInsteadLink : public HomeButton {
    Q_OBJECT

public:
    static constexpr int height = 22;
    static constexpr double sideMargin = 8;
    static constexpr double symbolSide = 13;
    static constexpr double symbolGap = 4;
    static constexpr double disabledOpacity = 0.5;

    explicit WriteInsteadLink(QWidget* parent = nullptr);

    // Drawn in the accent's colour and underlined: hovered and enabled.
    bool highlighted() const { return hovering() && isEnabled(); }
    double shownOpacity() const { return isEnabled() ? 1 : disabledOpacity; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool hitButton(const QPoint& position) const override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
};

} // namespace jg
