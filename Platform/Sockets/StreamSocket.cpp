#include "Platform/Sockets/StreamSocket.h"

#include <cerrno>
#include <fcntl.h>
#include <QPointer>
#include <QSocketNotifier>
#include <sys/socket.h>
#include <unistd.h>

namespace jg {

namespace {

// At most this much is taken from the system per turn of the event loop, so
// a reader that bounds what it keeps is never handed more at once.
constexpr qsizetype receiveChunk = 1 << 20;

} // namespace

StreamSocket::StreamSocket(FileDescriptor descriptor, QObject* parent)
    : QObject(parent), m_descriptor(std::move(descriptor))
{
    const int fd = m_descriptor.get();
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    m_readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_readable.get(), &QSocketNotifier::activated, this, &StreamSocket::receive);
    m_writable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    m_writable->setEnabled(false);
    connect(m_writable.get(), &QSocketNotifier::activated, this, &StreamSocket::send);
}

// The notifiers go before the descriptor they watch (members end in reverse).
StreamSocket::~StreamSocket() = default;

QByteArray StreamSocket::readAll()
{
    return std::exchange(m_received, {});
}

qint64 StreamSocket::read(char* data, qint64 size)
{
    const qsizetype taken = std::min<qsizetype>(size, m_received.size());
    std::copy_n(m_received.constData(), taken, data);
    m_received.remove(0, taken);
    return taken;
}

void StreamSocket::write(QByteArrayView bytes)
{
    if (!isConnected() || m_closing) {
        return;
    }
    m_unsent.append(bytes);
    send();
}

void StreamSocket::disconnectFromPeer()
{
    if (!isConnected()) {
        return;
    }
    m_closing = true;
    if (m_unsent.isEmpty()) {
        close();
    }
}

void StreamSocket::abort()
{
    m_unsent.clear();
    close();
}

// Everything waiting is read; a hang-up or a broken connection ends the
// socket once what came before it was announced.
void StreamSocket::receive()
{
    const QPointer<StreamSocket> self(this);
    qsizetype received = 0;
    bool ended = false;
    while (received < receiveChunk) {
        char chunk[64 * 1024];
        const ssize_t count = ::recv(m_descriptor.get(), chunk, sizeof chunk, 0);
        if (count > 0) {
            m_received.append(chunk, count);
            received += count;
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        ended = count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    if (received > 0) {
        emit readyRead();
    }
    if (ended && self && isConnected()) {
        m_unsent.clear();
        close();
    }
}

void StreamSocket::send()
{
    while (!m_unsent.isEmpty()) {
        const ssize_t count =
            ::send(m_descriptor.get(), m_unsent.constData(), size_t(m_unsent.size()), MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_writable->setEnabled(true);
            return;
        }
        if (count < 0) {
            // The peer is gone: what it did not take is lost either way.
            // send() may run inside write(), and a caller must never see
            // disconnected() before write() returned, so the close waits
            // for the event loop; nothing more is written meanwhile.
            m_unsent.clear();
            m_writable->setEnabled(false);
            m_closing = true;
            QMetaObject::invokeMethod(this, &StreamSocket::close, Qt::QueuedConnection);
            return;
        }
        m_unsent.remove(0, count);
    }
    m_writable->setEnabled(false);
    if (m_closing) {
        close();
    }
}

void StreamSocket::close()
{
    if (!isConnected()) {
        return;
    }
    // Disabled rather than deleted: close() may run inside their own signal.
    m_readable->setEnabled(false);
    m_writable->setEnabled(false);
    m_descriptor = FileDescriptor();
    m_closing = false;
    emit disconnected();
}

} // namespace jg
