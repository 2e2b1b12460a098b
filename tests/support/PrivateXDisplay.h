#pragma once

#include <optional>
#include <QString>

namespace jg::test {

// Why this process has no private X server of its own (scripts/with-xvfb),
// or nothing when it runs on one.
inline std::optional<QString> privateXDisplayUnavailable()
{
    if (const QString why = qEnvironmentVariable("JG_X_DISPLAY_UNAVAILABLE"); !why.isEmpty()) {
        return QStringLiteral("no private X server: ") + why;
    }
    if (qEnvironmentVariable("JG_PRIVATE_X_DISPLAY") != QStringLiteral("1")) {
        return QStringLiteral("runs only inside scripts/with-xvfb");
    }
    return std::nullopt;
}

} // namespace jg::test
