/*
 * Turns two environment variables into a skip reason or nothing; the reported failure is read
 * first, so its text wins even when the other variable is 1.
 */
#include "support/PrivatePulse.h"

namespace jg::test {

std::optional<QString> privatePulseUnavailable()
{
    const QString unavailable = qEnvironmentVariable("JG_PULSE_UNAVAILABLE");
    if (!unavailable.isEmpty()) {
        return QStringLiteral("no private PulseAudio: ") + unavailable;
    }
    if (qEnvironmentVariable("JG_PRIVATE_PULSE") != QStringLiteral("1")) {
        return QStringLiteral("runs only inside scripts/with-pulseaudio, never against the user's own audio");
    }
    return std::nullopt;
}

} // namespace jg::test
