/*
 * Drives StreamServer, StreamSocket and StreamClient against real sockets: Unix sockets in
 * temporary folders, loopback TCP and a bare socketpair. Where a test needs the server's side, an
 * Accepted is hooked to the server before it listens and then records what arrives and in what
 * order. The server works from the event loop of the test's own thread, so tests wait by running
 * events until a condition holds. A peer that blocks must therefore either leave its bytes with
 * the kernel or live in a thread of its own.
 */
#include "Platform/Sockets/StreamSocket.h"

#include "Platform/Sockets/StreamClient.h"
#include "Platform/Sockets/StreamServer.h"
#include "support/LogRecorder.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace jg {

namespace {

using test::processEventsUntil;

// The server's one accepted connection, with everything it received.
struct Accepted {
    // A QPointer turns null by itself when the socket is destroyed, and it is null until a
    // connection has been taken.
    QPointer<StreamSocket> socket;
    QByteArray received;
    bool disconnected = false;
    // Copied at the moment of the signal, so bytes read only afterwards cannot hide a disconnect
    // that came too early.
    QByteArray receivedBeforeDisconnect;

    // The lambdas hold `this`, so the Accepted must stay in place once this has run. The handlers
    // also read through the `socket` member: a second connection would replace it and add to the
    // same `received`, so one connection is the limit.
    void take(StreamServer& server)
    {
        QObject::connect(&server, &StreamServer::newConnection, &server, [this, &server] {
            socket = server.nextPendingConnection();
            // Hooked up inside the newConnection handler, before control goes back to the event
            // loop that delivers the later signals.
            QObject::connect(socket, &StreamSocket::readyRead, socket,
                             [this] { received += socket->readAll(); });
            QObject::connect(socket, &StreamSocket::disconnected, socket, [this] {
                disconnected = true;
                receivedBeforeDisconnect = received;
            });
        });
    }
};

} // namespace

TEST(StreamSocketTest, ALocalServerIsTheUsersAloneAndExchangesBytesBothWays)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("one.socket"));
    StreamServer server;
    Accepted accepted;
    accepted.take(server);
    ASSERT_TRUE(server.listenLocal(path)) << server.errorString().toStdString();
    // The mask picks out the group and other bits, so a result of 0 means that nobody but the
    // owner has access.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                                               QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther),
              0);
    // Only the socket itself is left beside it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              QStringList{QStringLiteral("one.socket")});

    QLocalSocket client;
    client.connectToServer(path);
    ASSERT_TRUE(client.waitForConnected(5000));
    client.write("hello");
    ASSERT_TRUE(processEventsUntil([&] { return accepted.received == "hello"; }));

    // A reply larger than any socket buffer arrives whole before the end.
    const QByteArray reply(8 * 1024 * 1024, 'r');
    // The hang-up is asked for straight after the write, while most of the 8 MiB is still queued.
    // It has to wait for the queue to drain, or the reply would be cut short.
    accepted.socket->write(reply);
    accepted.socket->disconnectFromPeer();
    QByteArray read;
    ASSERT_TRUE(processEventsUntil([&] {
        // Both ends live in this thread. The client reads for at most 10 ms a turn, and between
        // the turns the event loop lets the server send more.
        client.waitForReadyRead(10);
        read += client.readAll();
        return client.state() == QLocalSocket::UnconnectedState;
    }));
    read += client.readAll();
    EXPECT_EQ(read.size(), reply.size());
    EXPECT_EQ(read, reply);
    ASSERT_TRUE(processEventsUntil([&] { return accepted.disconnected; }));

    // Closing the server removes its file; another may listen there again.
    server.close();
    EXPECT_FALSE(QFileInfo::exists(path));
    // The same server object listens a second time, so close() must also leave it fit for use
    // again.
    ASSERT_TRUE(server.listenLocal(path));
}

TEST(StreamSocketTest, WhatAPeerSentBeforeHangingUpIsReadBeforeTheDisconnect)
{
    StreamServer server;
    Accepted accepted;
    accepted.take(server);
    // Port 0 lets the kernel choose a free port, which port() then reports; parallel runs do not
    // collide.
    ASSERT_TRUE(server.listenLoopback(0)) << server.errorString().toStdString();
    ASSERT_NE(server.port(), 0);

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(client.waitForConnected(5000));
    // 18 bytes repeated 1000 times, so 18,000 bytes are followed directly by the end of the
    // stream.
    const QByteArray request = QByteArray("GET / HTTP/1.1\r\n\r\n").repeated(1000);
    client.write(request);
    client.disconnectFromHost();
    ASSERT_TRUE(processEventsUntil([&] { return accepted.disconnected; }));
    EXPECT_EQ(accepted.receivedBeforeDisconnect, request);
    // The StreamSocket object outlives its connection here, and its methods stay callable.
    EXPECT_FALSE(accepted.socket->isConnected());
    // Nothing is written to a closed socket, and nothing breaks.
    accepted.socket->write("late");
    EXPECT_EQ(accepted.socket->bytesToWrite(), 0);
}

TEST(StreamSocketTest, AWriteToAPeerThatIsGoneReturnsBeforeTheDisconnect)
{
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    // The FileDescriptor takes charge of ends[0]; ends[1] is closed by hand, so the peer is gone
    // before the first write and that write fails with EPIPE.
    StreamSocket socket{FileDescriptor(ends[0])};
    ::close(ends[1]);
    bool insideWrite = false;
    int disconnects = 0;
    bool disconnectedInsideWrite = false;
    QObject::connect(&socket, &StreamSocket::disconnected, &socket, [&] {
        ++disconnects;
        // Once true it stays true, so a later, well-timed signal cannot cover an early one.
        disconnectedInsideWrite = disconnectedInsideWrite || insideWrite;
    });
    // A slot called directly from write() would see this flag set; one called from the event loop
    // finds it cleared.
    insideWrite = true;
    socket.write("acknowledged");
    insideWrite = false;
    // Bytes that can no longer be delivered are dropped, not kept in the queue.
    EXPECT_EQ(socket.bytesToWrite(), 0);
    socket.write("more");
    EXPECT_EQ(socket.bytesToWrite(), 0);
    ASSERT_TRUE(processEventsUntil([&] { return disconnects > 0; }));
    EXPECT_FALSE(disconnectedInsideWrite);
    EXPECT_FALSE(socket.isConnected());
    // One more round of events gives a second disconnect, perhaps queued by the second write, the
    // chance to be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(disconnects, 1);
}

TEST(StreamSocketTest, AServerOutOfDescriptorsPausesAndAcceptsOnceSomeAreFree)
{
    StreamServer server;
    Accepted accepted;
    accepted.take(server);
    ASSERT_TRUE(server.listenLoopback(0));
    // Created before the descriptors run out, because connecting later needs no new one.
    FileDescriptor client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    // Every descriptor the process may have is taken before the connection
    // waits, so accepting it fails for want of one.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit original = limit;
    // Only the soft limit is lowered, which keeps the filling loop short and lets it be raised
    // again without privileges. A limit of 1024 stays as it is; 1,048,576 becomes 2048.
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 2048);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    test::LogRecorder recorder;
    std::vector<FileDescriptor> filler;
    // dup() returns -1 once the table is full, which ends the loop.
    for (int fd = ::dup(client.get()); fd >= 0; fd = ::dup(client.get())) {
        filler.emplace_back(fd);
    }
    // This succeeds although the server cannot accept: the kernel completes the handshake and
    // keeps the connection in the listen queue.
    ASSERT_EQ(::connect(client.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const QString paused = QStringLiteral("sockets: cannot accept a connection for now");
    // Kept and asserted only after the descriptors and the limit are restored, since a failed
    // ASSERT leaves the test at once.
    const std::optional<QString> logged = recorder.waitFor(paused);
    filler.clear();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &original), 0);
    ASSERT_TRUE(logged.has_value());

    // The client does not connect again, so the server must come back to the waiting connection by
    // itself.
    ASSERT_TRUE(processEventsUntil([&] { return !accepted.socket.isNull(); }));
    // One line for the whole pause, however often accepting was tried.
    EXPECT_EQ(recorder.linesStartingWith(paused).size(), 1);
}

TEST(StreamSocketTest, ListeningFailsWithAReasonWhereTheSocketCannotBe)
{
    QTemporaryDir folder;
    const QString taken = folder.filePath(QStringLiteral("taken.socket"));
    QFile file(taken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"a file is there", taken},
        {"no such folder", folder.filePath(QStringLiteral("missing/one.socket"))},
        {"too long", folder.filePath(QString(200, u'a'))},
    };
    // A new server for each case, so an error text cannot be left over from the case before. The
    // 200-letter name is beyond what a Unix socket address can hold, 108 bytes on Linux.
    for (const auto& c : cases) {
        StreamServer server;
        EXPECT_FALSE(server.listenLocal(c.path)) << c.name;
        EXPECT_FALSE(server.errorString().isEmpty()) << c.name;
        EXPECT_FALSE(server.isListening()) << c.name;
    }
    // The file that was there is untouched, and nothing was left beside it.
    EXPECT_TRUE(QFileInfo(taken).isFile());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              QStringList{QStringLiteral("taken.socket")});
}

TEST(StreamSocketTest, ABlockingClientSendsReadsAndSeesTheHangUp)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("one.socket"));
    EXPECT_FALSE(StreamClient::connectLocal(path).has_value());

    StreamServer server;
    Accepted accepted;
    accepted.take(server);
    ASSERT_TRUE(server.listenLocal(path));
    // More than the socket buffers take at once, so writeAll has to go on while the server reads.
    const QByteArray message(3 * 1024 * 1024, 'm');
    std::atomic_bool sent = false;
    std::atomic_bool hungUp = false;
    std::optional<char> answer;
    // The client's calls block, so they run in a thread of their own while this one keeps the
    // server's events going.
    std::thread sender([&] {
        std::optional<StreamClient> client = StreamClient::connectLocal(path);
        // One deadline for all three steps: together they get 30 seconds, not 30 each.
        const QDeadlineTimer deadline(std::chrono::seconds(30));
        sent = client && client->writeAll(message, deadline);
        answer = client ? client->readByte(deadline) : std::nullopt;
        // Set last, so once it reads true the other two results have been stored as well.
        hungUp = client && client->waitForHangUp(deadline);
    });
    ASSERT_TRUE(processEventsUntil([&] { return accepted.received.size() == message.size(); }));
    accepted.socket->write("K");
    accepted.socket->disconnectFromPeer();
    ASSERT_TRUE(processEventsUntil([&] { return hungUp.load(); }));
    sender.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(answer, 'K');
    EXPECT_EQ(accepted.received, message);

    // A peer that never answers: the deadline ends the wait.
    std::optional<StreamClient> client = StreamClient::connectLocal(path);
    ASSERT_TRUE(client.has_value());
    // No events run after this connection, so the server neither accepts nor answers it.
    EXPECT_FALSE(client->readByte(QDeadlineTimer(std::chrono::milliseconds(50))).has_value());
}

} // namespace jg
