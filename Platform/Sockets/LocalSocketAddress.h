#pragma once

#include <optional>
#include <QString>
#include <sys/un.h>

namespace jg {

namespace LocalSocketAddress {

// The address of the local socket file at `path`; none when the path does
// not fit the address (about 107 bytes).
std::optional<sockaddr_un> of(const QString& path);

} // namespace LocalSocketAddress

} // namespace jg
