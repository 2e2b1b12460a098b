#pragma once

#include <chrono>
#include <optional>
#include <QDBusConnection>
#include <QString>

namespace jg {

// The name the user gave this computer, as the account service lists it
// among the signed-in devices: systemd-hostnamed's pretty host name
// ("Ana's Laptop"), else the machine's host name, else "Computer".
//
// Reading it is a blocking D-Bus exchange: call it from a worker thread.
namespace ComputerName {

inline constexpr const char* service = "org.freedesktop.hostname1";
inline constexpr const char* path = "/org/freedesktop/hostname1";
inline constexpr const char* fallback = "Computer";

// The name from the system bus and this machine's host name.
QString current();
// The same with the pretty name asked of `bus`, waiting at most `timeout`.
QString current(const QDBusConnection& bus, std::chrono::milliseconds timeout);

// hostname1's "PrettyHostname" on `bus`, trimmed; nothing when the bus, the
// service or the property is missing, it does not answer in time, or the
// name is blank.
std::optional<QString> prettyHostname(const QDBusConnection& bus, std::chrono::milliseconds timeout);

// The first of the two that is not blank, trimmed; else "Computer".
QString choose(const std::optional<QString>& prettyName, const QString& machineHostName);

} // namespace ComputerName

} // namespace jg
