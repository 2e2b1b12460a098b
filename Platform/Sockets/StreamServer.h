#pragma once

#include "JournalCore/Files/FileDescriptor.h"

#include <memory>
#include <QList>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace jg {

class StreamSocket;

// A listening stream socket served by the event loop of the thread it lives
// on: a local socket only its user can reach, or a TCP port on 127.0.0.1.
// Accepted connections wait as StreamSockets owned by the server until taken.
class StreamServer final : public QObject {
    Q_OBJECT

public:
    explicit StreamServer(QObject* parent = nullptr);
    ~StreamServer() override;

    StreamServer(const StreamServer&) = delete;
    StreamServer& operator=(const StreamServer&) = delete;

    // Listens on a new socket file at `path` that only this user may
    // connect to: it appears there with its final permissions, and a
    // connection from a process of another user is refused. False, with
    // errorString(), when it cannot; an existing file at `path` is an error.
    bool listenLocal(const QString& path);
    // Listens on 127.0.0.1 at `port` (0: a free port the system picks).
    bool listenLoopback(quint16 port);
    // Stops listening and removes the socket file; accepted connections
    // stay.
    void close();

    bool isListening() const { return m_descriptor.isOpen(); }
    // The TCP port listened on; 0 for a local socket.
    quint16 port() const { return m_port; }
    QString errorString() const { return m_error; }

    // The next accepted connection, now the caller's to own (its parent is
    // still the server until changed); null when none waits.
    StreamSocket* nextPendingConnection();

signals:
    void newConnection();

private:
    bool fail(const QString& step);
    bool startListening(FileDescriptor descriptor);
    void acceptPending();
    void pauseAccepting();
    bool isFromThisUser(int fd) const;

    FileDescriptor m_descriptor;
    std::unique_ptr<QSocketNotifier> m_acceptable;
    QString m_path;
    quint16 m_port = 0;
    QString m_error;
    QList<StreamSocket*> m_pending;
    // Logged once until a connection is accepted again.
    bool m_pausedForResources = false;
};

} // namespace jg
