#pragma once

#include <QAbstractButton>

namespace jg {

// An on/off switch with its label on the leading side: a small capsule
// track, tinted with `controlTint` when on, and a round knob. The label is
// drawn in the window text colour, in the soft colour while disabled, and
// clicking it flips the switch too.
class ToggleSwitch final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr QSizeF trackSize{26, 15};
    static constexpr double labelGap = 6;
    static constexpr double knobInset = 1.5;

    explicit ToggleSwitch(const QString& label, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Where the track lies inside the widget.
    QRectF trackRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace jg
