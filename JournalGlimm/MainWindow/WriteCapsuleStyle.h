#pragma once

#include "JournalGlimm/MainWindow/CapsuleLook.h"

namespace jg {

// The look of the toolbar's write capsule: ink on paper inside a 1 px rule,
// tinted faintly and casting a wider shadow while the pointer lifts it.
namespace WriteCapsuleStyle {

inline constexpr double restingShadowRadius = 4;
inline constexpr double liftedShadowRadius = 8;
inline constexpr double lightShadowOpacity = 0.08;
inline constexpr double darkShadowOpacity = 0.35;
inline constexpr double shadowOffsetY = 2;
inline constexpr double liftedTint = 0.07;

// Lifted while hovered, enabled and not pressed.
CapsuleLook look(const CapsuleState& state, bool pressed);

} // namespace WriteCapsuleStyle

} // namespace jg
