#include "Platform/Power/BootClockTimer.h"

#include "JournalCore/Support/Log.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <QSocketNotifier>
#include <sys/timerfd.h>
#include <unistd.h>

namespace jg {

BootClockTimer::BootClockTimer(QObject* parent)
    : QObject(parent), m_descriptor(::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC))
{
    if (m_descriptor < 0) {
        log(QStringLiteral("power: no boot-clock timer (") + QString::fromLocal8Bit(std::strerror(errno)) +
            QStringLiteral(")"));
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_descriptor, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { expired(); });
}

BootClockTimer::~BootClockTimer()
{
    m_notifier.reset();
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
    }
}

void BootClockTimer::start(std::chrono::milliseconds interval)
{
    // A zero interval would disarm the timer; the shortest wait is 1 ns.
    arm(std::max(std::chrono::nanoseconds(interval), std::chrono::nanoseconds(1)));
    m_active = true;
}

void BootClockTimer::stop()
{
    arm(std::chrono::nanoseconds(0));
    m_active = false;
}

std::chrono::nanoseconds BootClockTimer::now()
{
    timespec time{};
    ::clock_gettime(CLOCK_BOOTTIME, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

void BootClockTimer::arm(std::chrono::nanoseconds interval)
{
    if (m_descriptor < 0) {
        return;
    }
    // Setting the time also clears an expiry nobody has read yet, so a
    // restart is never followed by the old timeout.
    itimerspec setting{};
    setting.it_value.tv_sec = time_t(std::chrono::duration_cast<std::chrono::seconds>(interval).count());
    setting.it_value.tv_nsec = long((interval % std::chrono::seconds(1)).count());
    ::timerfd_settime(m_descriptor, 0, &setting, nullptr);
}

void BootClockTimer::expired()
{
    quint64 expirations = 0;
    // Nothing to read: the timer was restarted or stopped after the notice
    // was queued.
    if (::read(m_descriptor, &expirations, sizeof expirations) != ssize_t(sizeof expirations) ||
        expirations == 0) {
        return;
    }
    m_active = false;
    emit timeout();
}

} // namespace jg
