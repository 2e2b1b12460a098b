#pragma once

#include <chrono>
#include <memory>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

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
// itself. The socket and the lock are the user's alone. A message that is
// too long, cut off, of no known kind or not UTF-8 is dropped with one log
// line; the first process answers a good one with one byte so the sender
// knows it arrived.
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

    // What a later launch hands over: its arguments, a text or files.
    struct Message {
        Kind kind = Kind::arguments;
        // The arguments, or the files.
        QStringList items;
        QString text;
        bool operator==(const Message&) const = default;
    };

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

    // Becomes the running instance, or hands `arguments` to the one that
    // runs, waiting for it at most `timeout`. Blocks; call it at start,
    // before the event loop runs.
    Role claimOrForward(const QStringList& arguments,
                        std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // The same for any message.
    Role claimOrForward(const Message& message, std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // The bytes of one message.
    static QByteArray encode(const QStringList& arguments);
    static QByteArray encode(const Message& message);

signals:
    // In the running instance: a later launch sent these arguments.
    void argumentsReceived(const QStringList& arguments);
    // A later launch handed over a text, or files.
    void textReceived(const QString& text);
    void filesReceived(const QStringList& files);

private:
    class Connection;

    bool tryLock();
    void listen();
    bool forward(const Message& message, std::chrono::milliseconds timeout);
    void accept();

    QString m_name;
    QString m_folder;
    int m_lockFD = -1;
    QLocalServer* m_server = nullptr;
};

} // namespace jg
