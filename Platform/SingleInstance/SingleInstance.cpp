#include "Platform/SingleInstance/SingleInstance.h"

#include "JournalCore/Support/Log.h"

#include <cerrno>
#include <fcntl.h>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QtEndian>
#include <QThread>
#include <QTimer>
#include <sys/file.h>
#include <unistd.h>

namespace jg {

namespace {

constexpr qsizetype headerBytes = 4;
constexpr char acknowledgement = 'K';
// A sender that connects and then says nothing is not waited for longer.
constexpr int messageTimeoutMilliseconds = 5000;

} // namespace

// One incoming connection until its message is read or dropped.
class SingleInstance::Connection final : public QObject {
public:
    Connection(QLocalSocket* socket, SingleInstance* owner) : QObject(owner), m_socket(socket), m_owner(owner)
    {
        socket->setParent(this);
        connect(socket, &QLocalSocket::readyRead, this, &Connection::read);
        connect(socket, &QLocalSocket::disconnected, this, [this] {
            if (!m_done) {
                drop(QStringLiteral("cut off"));
            }
        });
        m_timeout.setSingleShot(true);
        connect(&m_timeout, &QTimer::timeout, this, [this] { drop(QStringLiteral("cut off")); });
        m_timeout.start(messageTimeoutMilliseconds);
        read();
    }

private:
    void read()
    {
        if (m_done) {
            return;
        }
        m_buffer += m_socket->readAll();
        if (m_buffer.size() < headerBytes) {
            return;
        }
        const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
        if (qsizetype(length) > maximumMessageBytes) {
            drop(QStringLiteral("too long"));
            return;
        }
        if (m_buffer.size() < headerBytes + qsizetype(length)) {
            return;
        }
        if (m_buffer.size() > headerBytes + qsizetype(length)) {
            drop(QStringLiteral("longer than it said"));
            return;
        }
        if (length < 1 || quint8(m_buffer.at(headerBytes)) > quint8(Kind::files)) {
            drop(QStringLiteral("of no known kind"));
            return;
        }
        const auto kind = Kind(quint8(m_buffer.at(headerBytes)));
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(QByteArrayView(m_buffer).sliced(headerBytes + 1));
        if (decoder.hasError()) {
            drop(QStringLiteral("not UTF-8"));
            return;
        }
        m_buffer.clear();
        finish();
        m_socket->write(&acknowledgement, 1);
        m_socket->flush();
        m_socket->disconnectFromServer();
        switch (kind) {
        case Kind::arguments:
            emit m_owner->argumentsReceived(text.split(QChar(u'\0')));
            break;
        case Kind::text:
            emit m_owner->textReceived(text);
            break;
        case Kind::files:
            emit m_owner->filesReceived(text.split(QChar(u'\0'), Qt::SkipEmptyParts));
            break;
        }
    }

    void drop(const QString& why)
    {
        if (m_done) {
            return;
        }
        finish();
        log(QStringLiteral("single instance: a message from another launch was ") + why +
            QStringLiteral(" and was dropped"));
        m_socket->abort();
    }

    void finish()
    {
        m_done = true;
        m_timeout.stop();
        deleteLater();
    }

    QLocalSocket* m_socket;
    SingleInstance* m_owner;
    QByteArray m_buffer;
    QTimer m_timeout;
    bool m_done = false;
};

QString SingleInstance::serverName(const QString& domain)
{
    const QByteArray digest = QCryptographicHash::hash(domain.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("journalglimm-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest.left(16)));
}

QString SingleInstance::runtimeFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

SingleInstance::SingleInstance(QString name, QString folder, QObject* parent)
    : QObject(parent), m_name(std::move(name)), m_folder(std::move(folder))
{
}

SingleInstance::~SingleInstance()
{
    if (m_server) {
        m_server->close();
    }
    if (m_lockFD >= 0) {
        ::close(m_lockFD);
    }
}

QString SingleInstance::socketPath() const
{
    return QDir(m_folder).filePath(m_name + QStringLiteral(".socket"));
}

QString SingleInstance::lockPath() const
{
    return QDir(m_folder).filePath(m_name + QStringLiteral(".lock"));
}

QByteArray SingleInstance::encode(const QStringList& arguments)
{
    return encode(Message{Kind::arguments, arguments, {}});
}

QByteArray SingleInstance::encode(const Message& message)
{
    const QString payload = message.kind == Kind::text ? message.text : message.items.join(QChar(u'\0'));
    const QByteArray bytes = payload.toUtf8();
    QByteArray encoded(headerBytes, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(bytes.size() + 1), encoded.data());
    encoded.append(char(message.kind));
    return encoded + bytes;
}

SingleInstance::Role SingleInstance::claimOrForward(const QStringList& arguments,
                                                    std::chrono::milliseconds timeout)
{
    return claimOrForward(Message{Kind::arguments, arguments, {}}, timeout);
}

SingleInstance::Role SingleInstance::claimOrForward(const Message& message, std::chrono::milliseconds timeout)
{
    if (tryLock()) {
        listen();
        return Role::primary;
    }
    return forward(message, timeout) ? Role::forwarded : Role::unreachable;
}

bool SingleInstance::tryLock()
{
    const QByteArray path = QFile::encodeName(lockPath());
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Without a lock file there is no telling who runs: run alone.
        log(QStringLiteral("single instance: cannot open the lock file (errno %1); running without it")
                .arg(errno));
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_lockFD = fd;
    return true;
}

void SingleInstance::listen()
{
    // Holding the lock means no live process listens here: a socket file
    // left by a crashed one is removed.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath())) {
        log(QStringLiteral("single instance: cannot listen (") + m_server->errorString() +
            QStringLiteral("); later launches will not reach this one"));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        new Connection(socket, this);
    }
}

// The running process may hold the lock a moment before it listens: the
// connection is tried again until the deadline.
bool SingleInstance::forward(const Message& message, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 0)))) {
            break;
        }
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(50);
    }
    socket.write(encode(message));
    // A long text leaves in several writes, each reported on its own.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(std::max<qint64>(deadline.remainingTime(), 0)))) {
            return false;
        }
    }
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 0)))) {
            return false;
        }
    }
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == acknowledgement;
}

} // namespace jg
