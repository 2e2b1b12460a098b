/*
 * Talks to a listener run by the same user, trying each send() or recv() first and polling only
 * once the kernel reports that it would block. A transfer that can go ahead at once therefore
 * still succeeds after its deadline. The deadline comes in with each call, so a caller can let one
 * span the write, the answer and the hang-up.
 */
#include "Platform/Sockets/StreamClient.h"

#include "JournalCore/Support/Log.h"
#include "Platform/Sockets/LocalSocketAddress.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace jg {

std::optional<StreamClient> StreamClient::connectLocal(const QString& path)
{
    const std::optional<sockaddr_un> address = LocalSocketAddress::of(path);
    if (!address) {
        return std::nullopt;
    }
    // Non-blocking: a listener whose queue is full refuses at once instead of
    // holding the caller past its deadline.
    FileDescriptor descriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!descriptor.isOpen()) {
        return std::nullopt;
    }
    int connected = -1;
    do {
        connected =
            ::connect(descriptor.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
    } while (connected != 0 && errno == EINTR);
    if (connected != 0) {
        return std::nullopt;
    }
    // What is handed over may be private: never to a listener of another
    // user that took the path.
    ucred peer{};
    socklen_t length = sizeof peer;
    // A failed query counts as a foreign listener: nothing is sent unless the user ids are known
    // to match.
    if (::getsockopt(descriptor.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
        peer.uid != ::geteuid()) {
        log(QStringLiteral("sockets: the socket at ") + path +
            QStringLiteral(" is served by another user; nothing was sent"));
        return std::nullopt;
    }
    return StreamClient(std::move(descriptor));
}

// True means only that the socket call is worth repeating: poll() also wakes for an error or a
// hang-up, which the next send() or recv() then reports.
bool StreamClient::waitFor(short events, const QDeadlineTimer& deadline) const
{
    for (;;) {
        pollfd watched{m_descriptor.get(), events, 0};
        // The time left is computed anew each round, so a signal that interrupts poll() does not
        // lengthen the wait.
        const int ready = ::poll(&watched, 1, int(std::max<qint64>(deadline.remainingTime(), 0)));
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

bool StreamClient::writeAll(QByteArrayView bytes, const QDeadlineTimer& deadline)
{
    while (!bytes.isEmpty()) {
        // Without MSG_NOSIGNAL, writing to a peer that has gone would raise SIGPIPE, which ends
        // the process by default.
        const ssize_t count = ::send(m_descriptor.get(), bytes.data(), size_t(bytes.size()), MSG_NOSIGNAL);
        if (count > 0) {
            // The kernel may take only a part: if it takes 60 of 100 bytes, the last 40 go round
            // again.
            bytes = bytes.sliced(count);
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(POLLOUT, deadline)) {
            continue;
        }
        // The peer may already hold the first part of the bytes, so a false does not mean that
        // nothing arrived.
        return false;
    }
    return true;
}

std::optional<char> StreamClient::readByte(const QDeadlineTimer& deadline)
{
    for (;;) {
        char byte = 0;
        const ssize_t count = ::recv(m_descriptor.get(), &byte, 1, 0);
        if (count == 1) {
            return byte;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(POLLIN, deadline)) {
            continue;
        }
        return std::nullopt;
    }
}

bool StreamClient::waitForHangUp(const QDeadlineTimer& deadline)
{
    for (;;) {
        char byte = 0;
        const ssize_t count = ::recv(m_descriptor.get(), &byte, 1, 0);
        // A broken connection counts as a hang-up too; only the errors that mean "try again" do
        // not.
        if (count == 0 || (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            return true;
        }
        if (count > 0) {
            return false;
        }
        if (errno != EINTR && !waitFor(POLLIN, deadline)) {
            return false;
        }
    }
}

} // namespace jg
