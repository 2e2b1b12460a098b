#pragma once

#include "JournalCore/Files/FileDescriptor.h"

#include <memory>
#include <QByteArray>
#include <QObject>

class QSocketNotifier;

namespace jg {

// One connected stream socket (local or TCP) served by the event loop of the
// thread it lives on. What arrives is buffered and announced with
// readyRead(); what is written leaves as fast as the peer takes it. When the
// peer hangs up (or the connection breaks) the bytes it sent before stay
// readable, readyRead() comes for them first, then disconnected().
class StreamSocket final : public QObject {
    Q_OBJECT

public:
    // Takes a connected descriptor; it is made non-blocking and closed with
    // the socket.
    explicit StreamSocket(FileDescriptor descriptor, QObject* parent = nullptr);
    ~StreamSocket() override;

    StreamSocket(const StreamSocket&) = delete;
    StreamSocket& operator=(const StreamSocket&) = delete;

    bool isConnected() const { return m_descriptor.isOpen(); }
    qint64 bytesAvailable() const { return m_received.size(); }
    QByteArray readAll();
    // Up to `size` bytes of what arrived; how many were taken.
    qint64 read(char* data, qint64 size);

    // Queues `bytes`; dropped when the socket is no longer connected or
    // closing. Never emits disconnected() before it returns: a broken
    // connection is closed from the event loop.
    void write(QByteArrayView bytes);
    qint64 bytesToWrite() const { return m_unsent.size(); }
    // Closes once everything written has left; then disconnected().
    void disconnectFromPeer();
    // Closes at once, dropping what was not sent yet; then disconnected().
    void abort();

signals:
    void readyRead();
    void disconnected();

private:
    void receive();
    void send();
    void close();

    FileDescriptor m_descriptor;
    std::unique_ptr<QSocketNotifier> m_readable;
    std::unique_ptr<QSocketNotifier> m_writable;
    QByteArray m_received;
    QByteArray m_unsent;
    bool m_closing = false;
};

} // namespace jg
