/*
 * Tests how a launch becomes the one running instance or hands its message to it over a local
 * socket. claimOrForward decides: the first caller for a name and folder becomes primary, a later
 * one ends as forwarded, or as unreachable when no answer comes in time. The running instance
 * keeps a message in its inbox folder before answering, emits the signal for its kind when the
 * event loop turns, and drops the kept copy when settle gets the ID that came with the signal. A
 * message that was not settled is delivered again at the next start.
 */
#include "Platform/SingleInstance/SingleInstance.h"

#include "support/LogRecorder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace jg {

namespace {

using test::LogRecorder;
using test::processEventsUntil;

// A later launch, on a thread of its own, since forwarding blocks until the
// running instance (served by this thread's event loop) answers.
class LaterLaunch {
public:
    // The short form for a plain command line: it wraps the arguments in a message and takes the
    // default time limit of ten seconds.
    LaterLaunch(const QString& name, const QString& folder, const QStringList& arguments)
        : LaterLaunch(name, folder, SingleInstance::Message{SingleInstance::Kind::arguments, arguments, {}})
    {
    }
    LaterLaunch(const QString& name, const QString& folder, const SingleInstance::Message& message,
                std::chrono::milliseconds timeout = std::chrono::seconds(10))
        : m_thread([this, name, folder, message, timeout] {
              // The thread has its own copies of the name, folder and message, as the caller's may
              // be temporaries that are gone before it runs.
              SingleInstance instance(name, folder);
              // The role is stored before m_done is set, so a thread that has seen m_done true can
              // read the role without a lock.
              m_role = instance.claimOrForward(message, timeout);
              m_done = true;
              m_done.notify_all();
          })
    {
    }
    // Joining here means that a launch declared after the running instance has ended before that
    // instance is destroyed.
    ~LaterLaunch() { m_thread.join(); }

    // Meant for polling inside processEventsUntil, which keeps the running instance's event loop
    // turning meanwhile.
    bool done() const { return m_done; }
    // Blocks this thread, and so the running instance's event loop, until
    // the launch ended.
    void waitWithoutEvents() const { m_done.wait(false); }
    // Holds the outcome only after done() is true or waitWithoutEvents has returned; until then
    // the thread may still write it.
    SingleInstance::Role role() const { return m_role; }

private:
    // Both results are declared before the thread, because members are initialised in that order
    // and the thread starts writing to them at once.
    std::atomic_bool m_done = false;
    SingleInstance::Role m_role = SingleInstance::Role::unreachable;
    std::thread m_thread;
};

// Sends raw bytes as a misbehaving sender would, then hangs up.
void sendRaw(const QString& socketPath, const QByteArray& bytes)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write(bytes);
    ASSERT_TRUE(socket.waitForBytesWritten(5000));
    socket.disconnectFromServer();
}

QStringList keptMessages(const SingleInstance& instance)
{
    // Hidden files count too, so a leftover with a leading dot would not go unnoticed.
    return QDir(instance.inboxPath()).entryList(QDir::Files | QDir::Hidden);
}

// Builds a message as it travels: four bytes of length, highest byte first, then the payload. The
// length is passed separately so that a test can state a wrong one: 10 with a payload of four
// bytes gives 00 00 00 0A and then only those four.
QByteArray withLength(quint32 length, const QByteArray& payload)
{
    QByteArray header(4, Qt::Uninitialized);
    qToBigEndian(length, header.data());
    return header + payload;
}

} // namespace

TEST(SingleInstanceTest, TheNameDependsOnTheUserAndThePreferencesDomain)
{
    const QString one = SingleInstance::serverName(QStringLiteral("JournalGlimm"));
    EXPECT_EQ(one, SingleInstance::serverName(QStringLiteral("JournalGlimm")));
    EXPECT_NE(one, SingleInstance::serverName(QStringLiteral("/tmp/library/.local-preferences")));
    // The user's numeric ID stands in the prefix, for example "journalglimm-1000-" for user 1000,
    // and what follows varies with the preferences domain.
    EXPECT_TRUE(one.startsWith(QStringLiteral("journalglimm-%1-").arg(::getuid())));
}

TEST(SingleInstanceTest, ALaterLaunchHandsItsArgumentsToTheRunningOne)
{
    QTemporaryDir folder;
    SingleInstance running(QStringLiteral("one"), folder.path());
    ASSERT_EQ(running.claimOrForward({QStringLiteral("journalglimm")}), SingleInstance::Role::primary);
    // Neither the group nor others may have read permission on the socket file.
    EXPECT_EQ(QFileInfo(running.socketPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    QSignalSpy received(&running, &SingleInstance::argumentsReceived);

    // The empty argument in the middle must survive, so the list cannot be sent in a form that
    // skips empty parts. The escaped URL has to arrive still escaped.
    const QStringList arguments{QStringLiteral("journalglimm"), QStringLiteral("--search"), QString(),
                                QStringLiteral("journalglimm:write?text=Kopi%20pagi"),
                                QStringLiteral("café ☕")};
    LaterLaunch later(QStringLiteral("one"), folder.path(), arguments);
    // Waits for both, since the sender's end and the signal come from different threads and either
    // may be first.
    ASSERT_TRUE(processEventsUntil([&] { return later.done() && received.count() == 1; }));
    EXPECT_EQ(later.role(), SingleInstance::Role::forwarded);
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toStringList(), arguments);

    // Another name is another instance.
    SingleInstance beside(QStringLiteral("two"), folder.path());
    // Both instances share the folder and are primary at the same time, so the socket and lock
    // have to differ by name.
    EXPECT_EQ(beside.claimOrForward(QStringList()), SingleInstance::Role::primary);
}

TEST(SingleInstanceTest, ATextArrivesWholeWithItsNulAndFilesArriveInOrder)
{
    QTemporaryDir folder;
    SingleInstance running(QStringLiteral("one"), folder.path());
    ASSERT_EQ(running.claimOrForward(QStringList()), SingleInstance::Role::primary);
    QSignalSpy texts(&running, &SingleInstance::textReceived);
    QSignalSpy files(&running, &SingleInstance::filesReceived);
    QSignalSpy launches(&running, &SingleInstance::argumentsReceived);

    // The longest entry in four-byte characters: 800,000 bytes.
    const QString text = QStringLiteral("a\0b") + QString::fromUtf8("\xF0\x9F\x98\x80").repeated(200000);
    // The text begins with a, a NUL and b, so code that took it for a C string would keep only the
    // a.
    LaterLaunch withText(QStringLiteral("one"), folder.path(), {SingleInstance::Kind::text, {}, text});
    ASSERT_TRUE(processEventsUntil([&] { return withText.done() && texts.count() == 1; }));
    EXPECT_EQ(withText.role(), SingleInstance::Role::forwarded);
    ASSERT_EQ(texts.count(), 1);
    EXPECT_EQ(texts.at(0).at(0).toString(), text);

    const QStringList paths{QStringLiteral("/a/one.m4a"), QStringLiteral("/b/two words.m4a")};
    LaterLaunch withFiles(QStringLiteral("one"), folder.path(), {SingleInstance::Kind::files, paths, {}});
    ASSERT_TRUE(processEventsUntil([&] { return withFiles.done() && files.count() == 1; }));
    ASSERT_EQ(files.count(), 1);
    EXPECT_EQ(files.at(0).at(0).toStringList(), paths);
    // A message reaches only the signal of its kind: neither the text nor the files may also count
    // as a launch with arguments.
    EXPECT_EQ(launches.count(), 0);
}

TEST(SingleInstanceTest, TheSocketOfACrashedInstanceIsTakenOver)
{
    QTemporaryDir folder;
    // Has to be the very path the instance named "one" uses in this folder, or the leftover would
    // not be in its way.
    const QString socketPath = QFileInfo(folder.path() + QStringLiteral("/one.socket")).absoluteFilePath();
    // A bound socket whose process is gone: the file stays, nobody listens.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Zeroed as a whole, which also ends the path: the copy below brings no terminating NUL of its
    // own.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(socketPath);
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    // bind creates the socket file, and closing the descriptor afterwards does not remove it.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(socketPath));

    SingleInstance running(QStringLiteral("one"), folder.path());
    ASSERT_EQ(running.claimOrForward(QStringList()), SingleInstance::Role::primary);
    QSignalSpy received(&running, &SingleInstance::argumentsReceived);
    // Becoming primary is not enough: a later launch must also get through, which shows that the
    // new instance really listens on the path.
    LaterLaunch later(QStringLiteral("one"), folder.path(), {QStringLiteral("journalglimm")});
    ASSERT_TRUE(processEventsUntil([&] { return later.done() && received.count() == 1; }));
    EXPECT_EQ(later.role(), SingleInstance::Role::forwarded);
    EXPECT_EQ(received.count(), 1);
}

TEST(SingleInstanceTest, ABadMessageIsDroppedWithOneLogLineAndTheNextGoodOneStillArrives)
{
    QTemporaryDir folder;
    SingleInstance running(QStringLiteral("one"), folder.path());
    ASSERT_EQ(running.claimOrForward(QStringList()), SingleInstance::Role::primary);
    QSignalSpy received(&running, &SingleInstance::argumentsReceived);

    // Each case has a name for failure messages, the bytes to send and words the log line must
    // contain. "too long" states one byte more than the limit but sends a single byte, so the
    // length alone must be enough to refuse it. "cut off in the text" states 10 bytes and sends 4,
    // "more than it said" states 1 and sends 2, and "empty" has no byte to tell its kind.
    const struct {
        const char* name;
        // Payloads with a NUL are given their size, as a C string would end there. The literals
        // are split after \x07 and \xff because a and b are hex digits and would be read as part
        // of the escape.
        QByteArray bytes;
        const char* why;
    } cases[] = {
        {"too long", withLength(quint32(SingleInstance::maximumMessageBytes + 1), "x"), "too long"},
        {"cut off in the length", QByteArray("\0\0", 2), "cut off"},
        {"cut off in the text", withLength(10, QByteArray("\0abc", 4)), "cut off"},
        {"of no known kind",
         withLength(2, "\x07"
                       "a"),
         "of no known kind"},
        {"empty", withLength(0, ""), "of no known kind"},
        {"not UTF-8",
         withLength(4, QByteArray("\0a\xff"
                                  "b",
                                  4)),
         "not UTF-8"},
        {"more than it said", withLength(1, "ab"), "longer than it said"},
    };
    for (const auto& c : cases) {
        // A new recorder for each case, so the count below covers this message alone.
        LogRecorder log;
        sendRaw(running.socketPath(), c.bytes);
        const auto line = log.waitFor(QStringLiteral("single instance: "));
        ASSERT_TRUE(line.has_value()) << c.name;
        EXPECT_TRUE(line->contains(QString::fromLatin1(c.why))) << c.name << ": " << line->toStdString();
        EXPECT_EQ(log.linesStartingWith(QStringLiteral("single instance: ")).size(), 1) << c.name;
    }
    EXPECT_EQ(received.count(), 0);

    // Sent to the same instance, which must still be serving after seven bad messages.
    LaterLaunch later(QStringLiteral("one"), folder.path(),
                      {QStringLiteral("journalglimm"), QStringLiteral("--x")});
    ASSERT_TRUE(processEventsUntil([&] { return later.done() && received.count() == 1; }));
    EXPECT_EQ(later.role(), SingleInstance::Role::forwarded);
    EXPECT_EQ(received.count(), 1);
}

TEST(SingleInstanceTest, ABusyRunningInstanceTakesAHandOffAtOnceAndTheSameMessageAgainOnlyOnce)
{
    QTemporaryDir folder;
    SingleInstance running(QStringLiteral("one"), folder.path());
    ASSERT_EQ(running.claimOrForward(QStringList()), SingleInstance::Role::primary);
    QSignalSpy texts(&running, &SingleInstance::textReceived);

    // The event loop of the running instance does not turn until every
    // sender below has ended: its window is busy all that time.
    const SingleInstance::Message note{
        SingleInstance::Kind::text, {}, QStringLiteral("kopi pagi"), 1'700'000'000};
    // Differs from note only in the time it was sent, one second later, which makes it a message
    // of its own and not a repeat.
    SingleInstance::Message later = note;
    later.sentAt += 1;
    for (const SingleInstance::Message& message : {note, note, later}) {
        LaterLaunch sender(QStringLiteral("one"), folder.path(), message);
        // This thread is blocked here, so the running instance has to take, keep and answer the
        // message without its event loop.
        sender.waitWithoutEvents();
        // The repeated message is answered like the others: its sender need not know that it was
        // already kept.
        EXPECT_EQ(sender.role(), SingleInstance::Role::forwarded);
    }
    // Kept before they were answered: the first and the one of another second.
    EXPECT_EQ(keptMessages(running).size(), 2);
    // The signals wait for the event loop, which has not turned yet.
    EXPECT_EQ(texts.count(), 0);

    ASSERT_TRUE(processEventsUntil([&] { return texts.count() == 2; }));
    // One more turn would bring out a third delivery, had the repeat been queued.
    QCoreApplication::processEvents();
    ASSERT_EQ(texts.count(), 2);
    for (const QList<QVariant>& arguments : texts) {
        EXPECT_EQ(arguments.at(0).toString(), QStringLiteral("kopi pagi"));
        // The second signal argument is the ID of the kept message; settling it is what empties
        // the inbox.
        running.settle(arguments.at(1).toString());
    }
    EXPECT_TRUE(keptMessages(running).isEmpty());
}

TEST(SingleInstanceTest, AHandOffTheSenderGaveUpOnIsNotDelivered)
{
    QTemporaryDir folder;
    SingleInstance running(QStringLiteral("one"), folder.path());
    ASSERT_EQ(running.claimOrForward(QStringList()), SingleInstance::Role::primary);
    QSignalSpy texts(&running, &SingleInstance::textReceived);

    // Answered, then the sender hangs up without confirming.
    LogRecorder log;
    {
        QLocalSocket socket;
        socket.connectToServer(running.socketPath());
        ASSERT_TRUE(socket.waitForConnected(5000));
        // Uses encode on a bare socket instead of LaterLaunch, because claimOrForward would go on
        // to confirm the message.
        socket.write(
            SingleInstance::encode({SingleInstance::Kind::text, {}, QStringLiteral("x"), 1'700'000'000}));
        ASSERT_TRUE(socket.waitForBytesWritten(5000));
        ASSERT_TRUE(socket.waitForReadyRead(5000));
        // The answer is the single byte K. The socket is destroyed right after it, which closes
        // the connection with the confirmation still owed.
        EXPECT_EQ(socket.readAll(), QByteArray("K"));
    }
    // The log line marks the moment the running instance has noticed the hang-up; checking earlier
    // could pass merely because nothing had happened yet.
    ASSERT_TRUE(
        log.waitFor(QStringLiteral("single instance: a message from another launch was not confirmed")));
    QCoreApplication::processEvents();
    EXPECT_EQ(texts.count(), 0);
    // An unconfirmed message must leave the inbox as well, or the next start would deliver it
    // after all.
    EXPECT_TRUE(keptMessages(running).isEmpty());

    // A running process that never answers: the sender gives up and says so.
    QTemporaryDir hungFolder;
    // Only lends its lock and socket paths; it does not claim them itself.
    SingleInstance hungName(QStringLiteral("hung"), hungFolder.path());
    // Taking the lock by hand makes the name look owned by a running process. flock belongs to the
    // open file, so it also holds against a separate open in this same process.
    const int lock = ::open(QFile::encodeName(hungName.lockPath()).constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    // Listens, so a sender can connect, but nothing reads from the connection or writes an answer.
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(hungName.socketPath()));
    // The limit of 300 ms replaces the default of ten seconds, as the sender is expected to use up
    // all of it.
    LaterLaunch sender(QStringLiteral("hung"), hungFolder.path(),
                       SingleInstance::Message{SingleInstance::Kind::text, {}, QStringLiteral("x")},
                       std::chrono::milliseconds(300));
    sender.waitWithoutEvents();
    EXPECT_EQ(sender.role(), SingleInstance::Role::unreachable);
    ::close(lock);
}

TEST(SingleInstanceTest, AMessageTakenButNotSettledArrivesAgainAtTheNextStart)
{
    QTemporaryDir folder;
    const QStringList files{QStringLiteral("/a/one.m4a")};
    {
        SingleInstance running(QStringLiteral("one"), folder.path());
        ASSERT_EQ(running.claimOrForward(QStringList()), SingleInstance::Role::primary);
        QSignalSpy received(&running, &SingleInstance::filesReceived);
        LaterLaunch sender(QStringLiteral("one"), folder.path(), {SingleInstance::Kind::files, files, {}});
        // Waits for the signal only. At the end of the block the sender is destroyed first and
        // joins its thread, then the running instance goes without having settled the message.
        ASSERT_TRUE(processEventsUntil([&] { return received.count() == 1; }));
        // Ends before it acted on the files.
    }
    // The first start must get the message and settles it; the second must find nothing left.
    for (int start = 0; start < 2; ++start) {
        SingleInstance next(QStringLiteral("one"), folder.path());
        // The spy is attached before the claim, so a signal sent as early as claimOrForward would
        // still be counted.
        QSignalSpy received(&next, &SingleInstance::filesReceived);
        ASSERT_EQ(next.claimOrForward(QStringList()), SingleInstance::Role::primary);
        QCoreApplication::processEvents();
        if (start == 0) {
            ASSERT_EQ(received.count(), 1);
            EXPECT_EQ(received.at(0).at(0).toStringList(), files);
            // Without this call the second start would receive the files once more.
            next.settle(received.at(0).at(1).toString());
        } else {
            EXPECT_EQ(received.count(), 0);
        }
    }
}

} // namespace jg
