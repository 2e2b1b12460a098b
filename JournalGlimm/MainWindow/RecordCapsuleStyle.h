#pragma once

#include "JournalGlimm/MainWindow/CapsuleLook.h"

namespace jg {

// The look of the toolbar's record capsule: white on a record-red gradient
// with a red glow that widens while the pointer lifts it.
namespace RecordCapsuleStyle {

inline constexpr double restingShadowRadius = 8;
inline constexpr double liftedShadowRadius = 12;
inline constexpr double shadowOpacity = 0.35;
inline constexpr double shadowOffsetY = 3;

// Lifted while hovered, enabled and not pressed.
CapsuleLook look(const CapsuleState& state, bool pressed);

} // namespace RecordCapsuleStyle

} // namespace jg
