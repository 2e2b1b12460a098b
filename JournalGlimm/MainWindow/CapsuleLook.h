#pragma once

#include <QColor>

namespace jg {

// What a capsule style draws from: the pointer, whether the button is
// enabled, the appearance and the reduce-motion setting.
struct CapsuleState {
    bool hovering = false;
    bool isEnabled = true;
    bool dark = false;
    bool reduceMotion = false;

    // Both styles lift a capsule while it is hovered, enabled and not
    // pressed.
    bool isLifted(bool pressed) const { return hovering && isEnabled && !pressed; }
};

// How a toolbar capsule button is drawn at one moment: the numbers and
// colours a capsule style gives for its state. Lengths are pixels.
struct CapsuleLook {
    static constexpr double height = 30;
    static constexpr double liftOffset = 1;
    static constexpr double pressedScale = 0.96;
    static constexpr double disabledOpacity = 0.6;

    QColor label;
    // A vertical gradient, top to bottom; equal colours fill plainly.
    QColor fillTop;
    QColor fillBottom;
    // Laid over the fill (its alpha says how strongly); transparent for none.
    QColor overlay;
    // A stroke of this width inside the capsule's edge; 0 for none.
    double borderWidth = 0;
    QColor border;
    QColor shadowColor;
    double shadowOpacity = 0;
    double shadowRadius = 0;
    double shadowOffsetY = 0;
    // How far the capsule is moved up.
    double lift = 0;
    // Scaled about the capsule's centre.
    double scale = 1;
    double opacity = 1;

    bool operator==(const CapsuleLook&) const = default;

    // The movement both styles share: up by liftOffset while lifted, shrunk
    // to pressedScale while pressed (neither under reduce motion), dimmed
    // while disabled.
    void setMotion(const CapsuleState& state, bool pressed);

    // Every number and colour `progress` (0…1) of the way from `from` to
    // `to`.
    static CapsuleLook blend(const CapsuleLook& from, const CapsuleLook& to, double progress);
};

} // namespace jg
