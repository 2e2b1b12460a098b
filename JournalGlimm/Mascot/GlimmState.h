#pragma once

#include <optional>
#include <QString>

namespace jg {

// What the mascot acts out: waiting, resting, listening to a recording (or
// holding still while it is paused), writing an entry, celebrating, failing.
enum class GlimmState { idle, resting, listening, paused, writing, done, error };

namespace GlimmStates {
// The case name ("idle", "resting", …), as the render tool takes it.
QString caseName(GlimmState state);
std::optional<GlimmState> fromCaseName(const QString& name);
inline constexpr GlimmState allCases[] = {GlimmState::idle,   GlimmState::resting, GlimmState::listening,
                                          GlimmState::paused, GlimmState::writing, GlimmState::done,
                                          GlimmState::error};
} // namespace GlimmStates

} // namespace jg
