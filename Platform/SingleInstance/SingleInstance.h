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
// A message is a 4-byte big-endian length and that many bytes: the
// arguments in UTF-8, separated by NUL. The socket and the lock are the
// user's alone. A message that is too long, cut off or not UTF-8 is dropped
// with one log line; the first process answers a good one with one byte so
// the sender knows it arrived.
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

    static constexpr qsizetype maximumMessageBytes = 256 * 1024;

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

    // The bytes of one message.
    static QByteArray encode(const QStringList& arguments);

signals:
    // In the running instance: a later launch sent these arguments.
    void argumentsReceived(const QStringList& arguments);

private:
    class Connection;

    bool tryLock();
    void listen();
    bool forward(const QStringList& arguments, std::chrono::milliseconds timeout);
    void accept();

    QString m_name;
    QString m_folder;
    int m_lockFD = -1;
    QLocalServer* m_server = nullptr;
};

} // namespace jg
