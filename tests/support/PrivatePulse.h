#pragma once

#include <optional>
#include <QString>

namespace jg::test {

// Why no recording from the private PulseAudio server of
// scripts/with-pulseaudio can run here (it could not start, or the test
// runs outside the wrapper and must not touch the user's own audio), or
// nothing when its sine source is the default input.
std::optional<QString> privatePulseUnavailable();

} // namespace jg::test
