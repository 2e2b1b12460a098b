/*
 * Turns SIGTERM into a plain function call on a dedicated thread. The constructor creates an
 * eventfd and starts the thread, which polls that descriptor together with a signalfd and runs the
 * handler for each signal it reads. The destructor makes the eventfd readable to end the loop,
 * then joins the thread.
 */
#include "Platform/Power/TerminationSignal.h"

#include "JournalCore/Support/Log.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace jg {

namespace {

sigset_t terminationSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

void TerminationSignal::block()
{
    const sigset_t set = terminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool TerminationSignal::isBlocked()
{
    sigset_t current;
    sigemptyset(&current);
    // With no new set given, the mask is only read and SIG_BLOCK has no effect.
    pthread_sigmask(SIG_BLOCK, nullptr, &current);
    return sigismember(&current, SIGTERM) == 1;
}

TerminationSignal::TerminationSignal(const QString& label, std::function<void()> onSignal)
    : m_onSignal(std::move(onSignal)), m_stopDescriptor(::eventfd(0, EFD_CLOEXEC))
{
    // Thread names are limited to 15 bytes; the tail tells threads apart.
    const QByteArray name = label.toUtf8().right(15);
    // Started last, once the handler and the stop descriptor that `run` uses are set.
    m_thread = std::thread([this, name] { run(name); });
}

TerminationSignal::~TerminationSignal()
{
    if (m_stopDescriptor >= 0) {
        // An eventfd takes writes of 8 bytes. The count is never read back, so a stop written
        // before the thread reaches `poll` still wakes it.
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_stopDescriptor, &one, sizeof one);
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    // Closed only after the join, as `run` polls it until it returns.
    if (m_stopDescriptor >= 0) {
        ::close(m_stopDescriptor);
    }
}

void TerminationSignal::run(const QByteArray& name)
{
    pthread_setname_np(pthread_self(), name.constData());
    // A signal that is not blocked here would be acted on before it could be read.
    const sigset_t set = terminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    const int signalDescriptor = ::signalfd(-1, &set, SFD_CLOEXEC);
    if (signalDescriptor < 0 || m_stopDescriptor < 0) {
        log(QStringLiteral("power: cannot wait for SIGTERM: %1")
                .arg(QString::fromLocal8Bit(std::strerror(errno))));
        if (signalDescriptor >= 0) {
            ::close(signalDescriptor);
        }
        return;
    }
    for (;;) {
        pollfd descriptors[2] = {{signalDescriptor, POLLIN, 0}, {m_stopDescriptor, POLLIN, 0}};
        if (::poll(descriptors, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        // Checked before the signal: when both are ready, the thread ends without calling the
        // handler.
        if (descriptors[1].revents != 0) {
            break;
        }
        if ((descriptors[0].revents & POLLIN) == 0) {
            continue;
        }
        // Reading takes the pending signal; left unread, it would wake `poll` again at once.
        // SIGTERMs that arrive while the handler runs merge into one.
        signalfd_siginfo info;
        if (::read(signalDescriptor, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) {
            continue;
        }
        if (m_onSignal) {
            m_onSignal();
        }
    }
    ::close(signalDescriptor);
}

} // namespace jg
