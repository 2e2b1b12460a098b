#include "Platform/Sockets/LocalSocketAddress.h"

#include <cstring>
#include <QFile>
#include <sys/socket.h>

namespace jg {

std::optional<sockaddr_un> LocalSocketAddress::of(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must end in a NUL inside the address.
    if (encoded.isEmpty() || encoded.contains('\0') || size_t(encoded.size()) >= sizeof address.sun_path) {
        return std::nullopt;
    }
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    return address;
}

} // namespace jg
