#pragma once

#include <optional>
#include <QString>

namespace jg::test {

// Why a test that needs the private session bus of scripts/with-session-bus
// cannot run here; nothing when it runs on that bus. A test skips with the
// reason rather than reach the machine's own session bus.
inline std::optional<QString> privateSessionBusMissing()
{
    const QString unavailable = qEnvironmentVariable("JG_SESSION_BUS_UNAVAILABLE");
    if (!unavailable.isEmpty()) {
        return QStringLiteral("no private session bus: ") + unavailable;
    }
    if (qEnvironmentVariable("JG_PRIVATE_SESSION_BUS") != QStringLiteral("1")) {
        return QStringLiteral("needs a private session bus: run under scripts/with-session-bus");
    }
    return std::nullopt;
}

} // namespace jg::test
