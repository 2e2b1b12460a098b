#include "Platform/SingleInstance/SingleInstance.h"

#include "JournalCore/Files/DurableFile.h"
#include "JournalCore/Files/PrivateFolder.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"
#include "Platform/Sockets/StreamClient.h"
#include "Platform/Sockets/StreamServer.h"
#include "Platform/Sockets/StreamSocket.h"

#include <cerrno>
#include <fcntl.h>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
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
constexpr qsizetype stampBytes = 8;
constexpr char acknowledgement = 'K';
constexpr char confirmation = 'C';
// A sender that connects and then says nothing, or does not confirm an
// answered message, is not waited for longer.
constexpr int messageTimeoutMilliseconds = 5000;
// How long a delivered message is remembered, so that the same message
// arriving again is not delivered twice.
constexpr qint64 rememberedMilliseconds = 10 * 60 * 1000;
const QString keptSuffix = QStringLiteral(".message");

// What makes two stamped messages the same delivery: their kind, second and
// payload.
QByteArray deliveryKey(QByteArrayView frame)
{
    return QCryptographicHash::hash(frame, QCryptographicHash::Sha256);
}

} // namespace

// Serves the socket on its own thread: takes each message whole, keeps it
// in the inbox, answers, and hands it to the owner on the owner's thread.
class SingleInstance::Listener final : public QObject {
public:
    Listener(SingleInstance* owner, QString socketPath, QString inbox)
        : m_owner(owner), m_socketPath(std::move(socketPath)), m_inbox(std::move(inbox))
    {
    }

    // On the listener's thread.
    void listen();

    void stop()
    {
        if (m_server) {
            m_server->close();
        }
    }

    // Keeps the frame in the inbox; the receipt, or none when it could not
    // be kept (then the sender hears nothing and knows it was not delivered).
    std::optional<QString> keep(const QByteArray& frame)
    {
        QByteArray header(headerBytes, Qt::Uninitialized);
        qToBigEndian<quint32>(quint32(frame.size()), header.data());
        const QString receipt =
            QDir(m_inbox).filePath(QStringLiteral("%1-%2")
                                       .arg(QDateTime::currentMSecsSinceEpoch(), 13, 10, QChar(u'0'))
                                       .arg(++m_kept) +
                                   keptSuffix);
        try {
            PrivateFolder::create(m_inbox);
            DurableFile::write(header + frame, receipt, /*keepBackup=*/false);
        } catch (...) {
            log(QStringLiteral("single instance: a message from another launch could not be kept: ") +
                JournalError::userText(std::current_exception()));
            return std::nullopt;
        }
        return receipt;
    }

    // Whether the same stamped message was delivered lately; forgets what is
    // too old to come again.
    bool wasDelivered(const QByteArray& key)
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (auto it = m_delivered.begin(); it != m_delivered.end();) {
            it = now - it.value() > rememberedMilliseconds ? m_delivered.erase(it) : std::next(it);
        }
        return m_delivered.contains(key);
    }

    void deliver(const Message& message, const QString& receipt, const std::optional<QByteArray>& key)
    {
        if (key) {
            m_delivered.insert(*key, QDateTime::currentMSecsSinceEpoch());
        }
        QMetaObject::invokeMethod(
            m_owner, [owner = m_owner, message, receipt] { owner->deliver(message, receipt); },
            Qt::QueuedConnection);
    }

private:
    SingleInstance* m_owner;
    QString m_socketPath;
    QString m_inbox;
    StreamServer* m_server = nullptr;
    quint64 m_kept = 0;
    QHash<QByteArray, qint64> m_delivered;
};

// One incoming connection until its message is delivered or dropped. Lives
// on the listener's thread.
class SingleInstance::Connection final : public QObject {
public:
    Connection(StreamSocket* socket, Listener* listener)
        : QObject(listener), m_socket(socket), m_listener(listener)
    {
        socket->setParent(this);
        connect(socket, &StreamSocket::readyRead, this, &Connection::read);
        connect(socket, &StreamSocket::disconnected, this, [this] {
            // What the sender wrote before it hung up still counts.
            read();
            if (!m_done) {
                drop(m_answered ? QStringLiteral("not confirmed") : QStringLiteral("cut off"));
            }
        });
        m_timeout.setSingleShot(true);
        connect(&m_timeout, &QTimer::timeout, this,
                [this] { drop(m_answered ? QStringLiteral("not confirmed") : QStringLiteral("cut off")); });
        m_timeout.start(messageTimeoutMilliseconds);
        read();
    }

private:
    void read()
    {
        if (m_done) {
            return;
        }
        if (m_answered) {
            readConfirmation();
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
        QString why;
        const QByteArray frame = m_buffer.sliced(headerBytes);
        m_buffer.clear();
        std::optional<Message> message = decode(frame, &why);
        if (!message) {
            drop(why);
            return;
        }
        m_message = std::move(*message);
        take(frame);
    }

    // A stamped message seen before is answered like a new one, so its
    // sender ends content, but is not kept or delivered again.
    void take(const QByteArray& frame)
    {
        const bool stamped = m_message.sentAt != 0;
        if (stamped) {
            m_key = deliveryKey(frame);
        }
        m_repeated = stamped && m_listener->wasDelivered(*m_key);
        if (!m_repeated) {
            m_receipt = m_listener->keep(frame);
            if (!m_receipt) {
                drop(QStringLiteral("not kept"));
                return;
            }
        }
        m_socket->write(QByteArrayView(&acknowledgement, 1));
        if (stamped) {
            m_answered = true;
            m_timeout.start(messageTimeoutMilliseconds);
            readConfirmation();
            return;
        }
        finish();
        m_listener->deliver(m_message, *m_receipt, std::nullopt);
        m_socket->disconnectFromPeer();
    }

    void readConfirmation()
    {
        if (m_socket->bytesAvailable() < 1) {
            return;
        }
        char answer = 0;
        if (m_socket->read(&answer, 1) != 1 || answer != confirmation || m_socket->bytesAvailable() > 0) {
            drop(QStringLiteral("not confirmed"));
            return;
        }
        finish();
        // Passed on before the sender hears the hang-up it waits for.
        if (m_repeated) {
            log(QStringLiteral(
                "single instance: another launch sent the same message again; it was taken once"));
        } else {
            m_listener->deliver(m_message, *m_receipt, m_key);
        }
        m_socket->disconnectFromPeer();
    }

    void drop(const QString& why)
    {
        if (m_done) {
            return;
        }
        finish();
        if (m_receipt) {
            QFile::remove(*m_receipt);
        }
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

    StreamSocket* m_socket;
    Listener* m_listener;
    QByteArray m_buffer;
    QTimer m_timeout;
    Message m_message;
    std::optional<QByteArray> m_key;
    std::optional<QString> m_receipt;
    bool m_repeated = false;
    bool m_answered = false;
    bool m_done = false;
};

void SingleInstance::Listener::listen()
{
    m_server = new StreamServer(this);
    if (!m_server->listenLocal(m_socketPath)) {
        log(QStringLiteral("single instance: cannot listen (") + m_server->errorString() +
            QStringLiteral("); later launches will not reach this one"));
        return;
    }
    connect(m_server, &StreamServer::newConnection, this, [this] {
        while (StreamSocket* socket = m_server->nextPendingConnection()) {
            new Connection(socket, this);
        }
    });
}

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
    stopListening();
    if (m_lockFD >= 0) {
        ::close(m_lockFD);
    }
}

// The thread ends before the object does, so nothing is posted to it after.
void SingleInstance::stopListening()
{
    if (!m_thread) {
        return;
    }
    QMetaObject::invokeMethod(
        m_listener, [listener = m_listener] { listener->stop(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_listener = nullptr;
}

QString SingleInstance::socketPath() const
{
    return QDir(m_folder).filePath(m_name + QStringLiteral(".socket"));
}

QString SingleInstance::lockPath() const
{
    return QDir(m_folder).filePath(m_name + QStringLiteral(".lock"));
}

QString SingleInstance::inboxPath() const
{
    return QDir(m_folder).filePath(m_name + QStringLiteral(".inbox"));
}

QByteArray SingleInstance::encode(const QStringList& arguments)
{
    return encode(Message{Kind::arguments, arguments, {}});
}

QByteArray SingleInstance::encode(const Message& message)
{
    const QString payload = message.kind == Kind::text ? message.text : message.items.join(QChar(u'\0'));
    QByteArray frame;
    if (message.sentAt != 0) {
        frame = QByteArray(1 + stampBytes, Qt::Uninitialized);
        frame[0] = char(quint8(message.kind) | stampedKind);
        qToBigEndian<qint64>(message.sentAt, frame.data() + 1);
    } else {
        frame = QByteArray(1, char(message.kind));
    }
    frame += payload.toUtf8();
    QByteArray encoded(headerBytes, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(frame.size()), encoded.data());
    return encoded + frame;
}

std::optional<SingleInstance::Message> SingleInstance::decode(QByteArrayView frame, QString* why)
{
    const auto refuse = [why](const QString& reason) {
        if (why) {
            *why = reason;
        }
        return std::nullopt;
    };
    if (frame.isEmpty()) {
        return refuse(QStringLiteral("of no known kind"));
    }
    const quint8 kindByte = quint8(frame.at(0));
    const bool stamped = (kindByte & stampedKind) != 0;
    const quint8 kind = kindByte & quint8(~stampedKind);
    if (kind > quint8(Kind::files)) {
        return refuse(QStringLiteral("of no known kind"));
    }
    Message message{Kind(kind), {}, {}, 0};
    qsizetype payloadStart = 1;
    if (stamped) {
        if (frame.size() < 1 + stampBytes) {
            return refuse(QStringLiteral("cut off"));
        }
        message.sentAt = qFromBigEndian<qint64>(frame.data() + 1);
        payloadStart += stampBytes;
        if (message.sentAt == 0) {
            return refuse(QStringLiteral("of no known kind"));
        }
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(frame.sliced(payloadStart));
    if (decoder.hasError()) {
        return refuse(QStringLiteral("not UTF-8"));
    }
    switch (message.kind) {
    case Kind::arguments:
        message.items = text.split(QChar(u'\0'));
        break;
    case Kind::text:
        message.text = text;
        break;
    case Kind::files:
        message.items = text.split(QChar(u'\0'), Qt::SkipEmptyParts);
        break;
    }
    return message;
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
    Message stamped = message;
    if (stamped.sentAt == 0) {
        stamped.sentAt = QDateTime::currentSecsSinceEpoch();
    }
    return forward(stamped, timeout) ? Role::forwarded : Role::unreachable;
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
    QFile::remove(socketPath());
    receiveKeptMessages();
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("single instance"));
    m_listener = new Listener(this, socketPath(), inboxPath());
    m_listener->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_listener, &QObject::deleteLater);
    m_thread->start();
    QMetaObject::invokeMethod(
        m_listener, [listener = m_listener] { listener->listen(); }, Qt::BlockingQueuedConnection);
}

// What an earlier process kept and did not settle arrives again, in the
// order it came, once the event loop runs; what cannot be read is removed.
void SingleInstance::receiveKeptMessages()
{
    const QDir inbox(inboxPath());
    for (const QString& name : inbox.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        const QString receipt = inbox.filePath(name);
        std::optional<Message> message;
        QFile file(receipt);
        if (name.endsWith(keptSuffix) && file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.read(maximumMessageBytes + headerBytes + 1);
            if (bytes.size() >= headerBytes &&
                qFromBigEndian<quint32>(bytes.constData()) == quint32(bytes.size() - headerBytes)) {
                message = decode(QByteArrayView(bytes).sliced(headerBytes));
            }
        }
        if (!message) {
            QFile::remove(receipt);
            continue;
        }
        log(QStringLiteral("single instance: a message an earlier run took is delivered again"));
        QMetaObject::invokeMethod(
            this, [this, message = *message, receipt] { deliver(message, receipt); }, Qt::QueuedConnection);
    }
}

void SingleInstance::deliver(const Message& message, const QString& receipt)
{
    switch (message.kind) {
    case Kind::arguments:
        emit argumentsReceived(message.items, receipt);
        break;
    case Kind::text:
        emit textReceived(message.text, receipt);
        break;
    case Kind::files:
        emit filesReceived(message.items, receipt);
        break;
    }
}

void SingleInstance::settle(const QString& receipt)
{
    if (!receipt.isEmpty()) {
        QFile::remove(receipt);
    }
}

// The running process may hold the lock a moment before it listens: the
// connection is tried again until the deadline.
bool SingleInstance::forward(const Message& message, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    std::optional<StreamClient> running;
    while (!(running = StreamClient::connectLocal(socketPath()))) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(50);
    }
    log(QStringLiteral("single instance: handing over to the running instance"));
    if (!running->writeAll(encode(message), deadline)) {
        return false;
    }
    if (running->readByte(deadline) != acknowledgement) {
        return false;
    }
    if (message.sentAt == 0) {
        return true;
    }
    // Answered in time: the confirmation lets the running process act. Past
    // the deadline it is not sent, and the running process forgets the
    // message.
    if (deadline.hasExpired() || !running->writeAll(QByteArrayView(&confirmation, 1), deadline)) {
        return false;
    }
    // The running process hangs up once it has the confirmation.
    running->waitForHangUp(deadline);
    return true;
}

} // namespace jg
