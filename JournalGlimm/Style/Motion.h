#pragma once

#include "JournalGlimm/Style/SpringAnimation.h"

namespace jg::Motion {

// The springs of the window, one per kind of move, so that views that move
// together move alike.

// Rows, month sections and the filter of the sidebar.
inline constexpr SpringCurve sidebar{.response = 0.25, .dampingFraction = 0.85};
// The entry list refreshing after a change of at most a few rows.
inline constexpr SpringCurve entryList{.response = 0.5, .dampingFraction = 0.85};
// The clock's digits rolling in.
inline constexpr SpringCurve clockDigits{.response = 0.25, .dampingFraction = 0.85};
// The day star popping in with a small overshoot.
inline constexpr SpringCurve dayStar{.response = 0.4, .dampingFraction = 0.6};
// The record button's icon swap.
inline constexpr SpringCurve iconSwap{.response = 0.35, .dampingFraction = 0.72};
// A pressed control shrinking and springing back.
inline constexpr SpringCurve press{.response = 0.18, .dampingFraction = 0.7};

// The lengths of the plain fades and eases, in seconds.
inline constexpr double quickFade = 0.15;
inline constexpr double chipFade = 0.2;
inline constexpr double stageFade = 0.25;

// Whether motion is reduced right now: every spring and fade is then an
// immediate change.
bool reduced();

} // namespace jg::Motion
