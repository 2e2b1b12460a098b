#include "Platform/Sockets/StreamServer.h"

#include "JournalCore/Support/Log.h"
#include "Platform/Sockets/LocalSocketAddress.h"
#include "Platform/Sockets/StreamSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jg {

StreamServer::StreamServer(QObject* parent) : QObject(parent) {}

StreamServer::~StreamServer()
{
    close();
}

bool StreamServer::fail(const QString& step)
{
    m_error = step + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

// The socket is bound inside a private folder beside `path`, given its
// permissions there and only then moved into place: no other user can
// connect in between, and no mask of the process is changed.
bool StreamServer::listenLocal(const QString& path)
{
    close();
    m_error.clear();
    const std::optional<sockaddr_un> final = LocalSocketAddress::of(path);
    if (!final) {
        m_error = QStringLiteral("the socket path is too long: ") + path;
        return false;
    }
    QByteArray folder = QFile::encodeName(path) + ".XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) {
        return fail(QStringLiteral("cannot make a folder beside the socket"));
    }
    const QByteArray bound = folder + "/s";
    const auto removeFolder = [&] {
        ::unlink(bound.constData());
        ::rmdir(folder.constData());
    };
    FileDescriptor descriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const std::optional<sockaddr_un> inside = LocalSocketAddress::of(QFile::decodeName(bound));
    bool done = descriptor.isOpen() && inside &&
                ::bind(descriptor.get(), reinterpret_cast<const sockaddr*>(&*inside), sizeof *inside) == 0 &&
                ::chmod(bound.constData(), S_IRWXU) == 0 && ::listen(descriptor.get(), SOMAXCONN) == 0;
    if (done && ::link(bound.constData(), final->sun_path) != 0) {
        done = false;
    }
    if (!done) {
        fail(QStringLiteral("cannot listen on ") + path);
        removeFolder();
        return false;
    }
    removeFolder();
    m_path = path;
    return startListening(std::move(descriptor));
}

bool StreamServer::listenLoopback(quint16 port)
{
    close();
    m_error.clear();
    FileDescriptor descriptor(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!descriptor.isOpen()) {
        return fail(QStringLiteral("cannot make a socket"));
    }
    const int reuse = 1;
    ::setsockopt(descriptor.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(descriptor.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(descriptor.get(), SOMAXCONN) != 0 ||
        ::getsockname(descriptor.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return fail(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port));
    }
    m_port = ntohs(address.sin_port);
    return startListening(std::move(descriptor));
}

bool StreamServer::startListening(FileDescriptor descriptor)
{
    m_descriptor = std::move(descriptor);
    m_acceptable = std::make_unique<QSocketNotifier>(m_descriptor.get(), QSocketNotifier::Read);
    connect(m_acceptable.get(), &QSocketNotifier::activated, this, &StreamServer::acceptPending);
    return true;
}

void StreamServer::close()
{
    if (!isListening()) {
        return;
    }
    // Kept, disabled, until the next listen: close() may run inside its signal.
    m_acceptable->setEnabled(false);
    m_descriptor = FileDescriptor();
    if (!m_path.isEmpty()) {
        QFile::remove(m_path);
    }
    m_path.clear();
    m_port = 0;
}

StreamSocket* StreamServer::nextPendingConnection()
{
    return m_pending.isEmpty() ? nullptr : m_pending.takeFirst();
}

void StreamServer::acceptPending()
{
    bool accepted = false;
    while (isListening()) {
        FileDescriptor connection(
            ::accept4(m_descriptor.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!connection.isOpen()) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                pauseAccepting();
            }
            break;
        }
        m_pausedForResources = false;
        if (!m_path.isEmpty() && !isFromThisUser(connection.get())) {
            continue;
        }
        auto* socket = new StreamSocket(std::move(connection), this);
        // A connection already taken and closed is forgotten here too.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_pending.removeOne(socket); });
        m_pending.append(socket);
        accepted = true;
    }
    if (accepted) {
        emit newConnection();
    }
}

// Out of descriptors or memory the waiting connection stays in the queue and
// the socket stays readable: listening on at once would spin. The next try
// comes a little later, when something may have been freed.
void StreamServer::pauseAccepting()
{
    constexpr int retryMilliseconds = 100;
    if (!m_pausedForResources) {
        m_pausedForResources = true;
        log(QStringLiteral("sockets: cannot accept a connection for now (") +
            QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral("); trying again shortly"));
    }
    m_acceptable->setEnabled(false);
    QTimer::singleShot(retryMilliseconds, this, [this, notifier = m_acceptable.get()] {
        // A close or a new listen in between has its own notifier state.
        if (isListening() && m_acceptable.get() == notifier) {
            notifier->setEnabled(true);
        }
    });
}

// The socket file's permissions keep other users out already; the peer's
// own credentials are checked as well, so a file given wider permissions
// later still lets no one else in.
bool StreamServer::isFromThisUser(int fd) const
{
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::geteuid()) {
        return true;
    }
    log(QStringLiteral("sockets: a connection from another user was refused on ") + m_path);
    return false;
}

} // namespace jg
