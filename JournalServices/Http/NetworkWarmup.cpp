#include "JournalServices/Http/NetworkWarmup.h"

#include "JournalServices/Http/HTTPSend.h"
#include "JournalServices/Http/ProviderSession.h"

#include <mutex>
#include <optional>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace jg {

namespace {

// A leaf lock: nothing else is taken while it is held.
std::mutex lastWarmLock;
std::optional<QDateTime> lastWarmAt;

// Decides and records in one step, so that two callers at once never both
// warm within the interval. A clock set back before the last warm-up warms.
bool shouldWarm(const QDateTime& now)
{
    std::lock_guard lock(lastWarmLock);
    if (lastWarmAt && now >= *lastWarmAt &&
        lastWarmAt->msecsTo(now) < qint64(NetworkWarmup::minimumIntervalSeconds * 1000)) {
        return false;
    }
    lastWarmAt = now;
    return true;
}

void lowerThisThreadsPriority()
{
    // On Linux a nice value set for a thread id applies to that thread alone.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
}

} // namespace

const QList<QUrl>& NetworkWarmup::hosts()
{
    static const QList<QUrl> urls{QUrl(QStringLiteral("https://api.elevenlabs.io/")),
                                  QUrl(QStringLiteral("https://api.deepseek.com/"))};
    return urls;
}

bool NetworkWarmup::warm()
{
    return warm(ProviderSession::shared(), hosts(), QDateTime::currentDateTimeUtc());
}

bool NetworkWarmup::warm(std::shared_ptr<HTTPSession> session, const QList<QUrl>& urls, const QDateTime& now)
{
    if (!shouldWarm(now)) {
        return false;
    }
    for (const QUrl& url : urls) {
        std::thread([session, url] {
            lowerThisThreadsPriority();
            try {
                const HTTPRequest request(url, "HEAD", requestTimeoutSeconds);
                HTTP::withDeadline(requestTimeoutSeconds, [&](std::stop_token stop) {
                    return session->data(request, std::move(stop));
                });
            } catch (...) {
                // A warm-up has nothing to report: the real request will meet the same trouble.
            }
        }).detach();
    }
    return true;
}

} // namespace jg
