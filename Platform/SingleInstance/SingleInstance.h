#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QStringList>

class QThread;

namespace jg {

// Keeps one running process per name. The first process takes an exclusive
// lock beside a local socket and listens on the socket; a later one finds
// the lock taken, hands its arguments to the first over the socket and is
// expected to end. A crashed process leaves its socket file behind but not
// its lock (the system drops a dead process's locks), so the next process
// removes the file and takes the name over.
//
// A message is a 4-byte big-endian length and that many bytes: one byte of
// kind, then its payload in UTF-8. The arguments of a launch and a list of
// files are separated by NUL; a text is sent whole, since it may hold a NUL
// itself. The socket and the lock are the user's alone: a connection from
// another user is refused, and a launch hands nothing to a socket another
// user serves. A message that is too long, cut off, of no known kind or
// not UTF-8 is dropped with one log line.
//
// A hand-off is delivered and acknowledged, or not delivered at all. The
// socket is served on a thread of its own, so a running process whose window
// is busy still answers at once. A sender stamps its message with the second
// it was sent (the kind byte then carries `stampedKind`, and 8 bytes of
// seconds follow it). The running process keeps a whole stamped message in
// its inbox (a private folder beside the socket) before it answers with one
// byte; the sender confirms with one byte of its own, and only then is the
// message acted on. A sender that gives up before the answer leaves nothing
// behind: the kept message is removed when the confirmation does not come.
// A confirmed message stays in the inbox until the process settles it, so a
// process that ends before acting on it acts on it at its next start. The
// same message stamped with the same second is delivered once, however
// often it arrives. An unstamped message (from an earlier version) is acted
// on as soon as it is answered.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    enum class Role {
        // This process runs: it holds the lock and listens.
        primary,
        // Another process runs and took the arguments.
        forwarded,
        // Another process holds the lock but did not take the arguments.
        unreachable,
    };

    enum class Kind : quint8 { arguments = 0, text = 1, files = 2 };

    // Set in the kind byte of a message that carries its sending second.
    static constexpr quint8 stampedKind = 0x80;

    // What a later launch hands over: its arguments, a text or files.
    struct Message {
        Kind kind = Kind::arguments;
        // The arguments, or the files.
        QStringList items;
        QString text;
        // Seconds since 1970 when the sender sent it; 0 for none.
        qint64 sentAt = 0;
        bool operator==(const Message&) const = default;
    };

    // How long a later launch waits for the running one to answer. The
    // answer does not wait for the window, so this only runs out when the
    // running process is stopped or hung.
    static constexpr std::chrono::milliseconds handOffTimeout = std::chrono::seconds(30);

    // The largest text handed over: 16 MiB of UTF-8, far above what the
    // longest entry of 200,000 characters of four bytes each needs.
    static constexpr qsizetype maximumTextBytes = 16 * 1024 * 1024;
    static constexpr qsizetype maximumMessageBytes = maximumTextBytes + 1024 * 1024;

    // "journalglimm-<user id>-<16 hex digits of the domain's SHA-256>": runs
    // on different preferences (different "--library" folders) never meet.
    static QString serverName(const QString& domain);
    // The user's runtime folder (XDG_RUNTIME_DIR), else the temporary folder.
    static QString runtimeFolder();

    explicit SingleInstance(QString name, QString folder = runtimeFolder(), QObject* parent = nullptr);
    ~SingleInstance() override;

    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    QString socketPath() const;
    QString lockPath() const;
    // The folder that keeps delivered messages until they are settled.
    QString inboxPath() const;

    // Becomes the running instance, or hands `arguments` to the one that
    // runs, waiting for its answer at most `timeout`. Blocks; call it at
    // start, before the event loop runs. As the running instance, messages
    // an earlier process kept but did not settle are received again once
    // the event loop runs.
    Role claimOrForward(const QStringList& arguments, std::chrono::milliseconds timeout = handOffTimeout);
    // The same for any message; an unstamped one is stamped with the
    // current second.
    Role claimOrForward(const Message& message, std::chrono::milliseconds timeout = handOffTimeout);

    // The bytes of one message, stamped when it carries a sending second.
    static QByteArray encode(const QStringList& arguments);
    static QByteArray encode(const Message& message);
    // The message in the bytes after the length; none, with why, for bytes
    // that hold none.
    static std::optional<Message> decode(QByteArrayView frame, QString* why = nullptr);

    // The message kept as `receipt` has been acted on: it is forgotten.
    void settle(const QString& receipt);

signals:
    // In the running instance: a later launch sent these arguments. The
    // receipt is what settle() takes once they have been acted on.
    void argumentsReceived(const QStringList& arguments, const QString& receipt);
    // A later launch handed over a text, or files.
    void textReceived(const QString& text, const QString& receipt);
    void filesReceived(const QStringList& files, const QString& receipt);

private:
    class Listener;
    class Connection;

    bool tryLock();
    void listen();
    void receiveKeptMessages();
    bool forward(const Message& message, std::chrono::milliseconds timeout);
    void deliver(const Message& message, const QString& receipt);
    void stopListening();

    QString m_name;
    QString m_folder;
    int m_lockFD = -1;
    QThread* m_thread = nullptr;
    Listener* m_listener = nullptr;
};

} // namespace jg
