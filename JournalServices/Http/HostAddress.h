#pragma once

#include <array>
#include <optional>
#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace jg {

// Reads numeric host addresses as the URLs of this program and of its
// peers spell them, without a resolver: the HTTP senders and the updater
// decide on them whether plain HTTP may be used.
namespace HostAddress {

using IPv6Bytes = std::array<quint8, 16>;

// An IPv4 address in any of the classic forms: one to four parts separated
// by dots, each decimal, octal (a leading 0) or hexadecimal (0x), the last
// filling the bytes left ("127.1" is 127.0.0.1, "2130706433" too).
std::optional<quint32> parseIPv4(QStringView text);
// An IPv6 address in its text form: up to eight groups of one to four hex
// digits, one "::" standing for the zero groups left out, and the last 32
// bits optionally as four decimal parts ("::ffff:127.0.0.1"). No zone.
std::optional<IPv6Bytes> parseIPv6(QStringView text);

// Whether `host` names this machine: "localhost" in any case, an IPv4
// address in 127.0.0.0/8, "::1", or an IPv4-mapped IPv6 address
// (::ffff:127.x.x.x). An IPv6 address may carry a zone ("::1%lo").
bool isLoopback(const QString& host);

} // namespace HostAddress

} // namespace jg
