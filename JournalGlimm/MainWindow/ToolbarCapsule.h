#pragma once

#include "JournalGlimm/MainWindow/CapsuleLook.h"

#include <QAbstractButton>
#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QString>

class QVariantAnimation;

namespace jg {

class SpringAnimation;

// The painted capsule shared by the toolbar's record and write buttons: a
// row of marks, symbols and texts on a 30 px capsule drawn by a capsule
// style. The capsule lifts while the pointer is over it (ease-out, 0.15 s)
// and shrinks while pressed (a spring of response 0.25 s and damping 0.7);
// under reduce motion nothing moves and the shadow and tint change at once.
// Only the capsule itself takes clicks and hover.
class ToolbarCapsule : public QAbstractButton {
    Q_OBJECT

public:
    struct Part {
        enum class Kind { dot, stopSquare, symbol, text };
        Kind kind;
        // The symbol's name or the text; empty for the marks.
        QString value;

        bool operator==(const Part&) const = default;
    };

    struct Label {
        QList<Part> parts;
        double spacing = 6;
        // Left and right of the row, inside the capsule.
        double padding = 14;

        bool operator==(const Label&) const = default;
    };

    // The marks sit in a 10 px box: an 8 px dot or a 9 px square with 2 px
    // corners.
    static constexpr double markSide = 10;
    static constexpr double dotSide = 8;
    static constexpr double stopSide = 9;
    static constexpr double stopRadius = 2;
    static constexpr double symbolSide = 15;
    static constexpr double textSize = 13;
    static constexpr double liftSeconds = 0.15;
    static constexpr double pressResponse = 0.25;
    static constexpr double pressDamping = 0.7;

    // 13 px semibold.
    static QFont labelFont();
    // The room kept round the capsule for its shadow and lift.
    static QMarginsF shadowRoom();

    struct Layout {
        QRectF capsule;
        QList<QRectF> parts;

        bool operator==(const Layout&) const = default;
    };
    // Where the capsule and its parts go, the capsule's top-left corner at
    // the origin; the capsule is as wide as its row and never wider.
    static Layout layout(const Label& label);

    const Label& label() const { return m_label; }
    bool isHovering() const { return m_hovering; }
    // The capsule at rest, in the widget.
    QRectF capsuleRect() const;
    // The look drawn now, part-way through any lift or press.
    CapsuleLook shownLook() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    explicit ToolbarCapsule(QWidget* parent = nullptr);

    void setLabel(const Label& label);
    // The capsule style's look, for the widget's enabled state, appearance
    // and motion setting.
    virtual CapsuleLook styleLook(bool hovering, bool pressed) const = 0;
    // After the pointer came onto the capsule or left it.
    virtual void hoveringChanged() {}

    bool hitButton(const QPoint& position) const override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);
    // Starts moving toward the lift and scale of the present state.
    void updateMotion();
    void paintShadow(QPainter& painter, const QRectF& capsule, const CapsuleLook& look, double share) const;
    void paintLabel(QPainter& painter, const QRectF& capsule, const QColor& color) const;

    Label m_label;
    bool m_hovering = false;
    QVariantAnimation* m_liftMotion;
    SpringAnimation* m_pressMotion;
    double m_liftProgress = 0;
    double m_liftTarget = 0;
    double m_scale = 1;
    double m_scaleTarget = 1;
};

} // namespace jg
