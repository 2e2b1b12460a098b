/*
 * Stands in for a real export. run() counts the library's entries, records the request and its
 * progress handler, wakes the waiting tests, then blocks while exports are held. hold() must come
 * before an export starts to be sure of catching it, and release() lets it end. One mutex guards
 * the state shared by the exporting and testing threads.
 */
#include "HeldExportRunner.h"

#include "JournalCore/Library/EntryStore.h"

#include <chrono>

namespace jg::test {

JournalExportRunner::Outcome HeldExportRunner::run(const Request& request, const ProgressHandler& progress,
                                                   std::stop_token)
{
    const qint64 entries = request.store->listAll(false).size();
    std::unique_lock<std::mutex> hold(m_lock);
    m_requests.append(request);
    m_lastProgress = progress;
    m_changed.notify_all();
    m_changed.wait(hold, [this] { return !m_holding; });
    // The exchange clears the stored failure, so it is thrown by one export and later ones
    // succeed.
    if (m_failure) {
        std::rethrow_exception(std::exchange(m_failure, nullptr));
    }
    return Outcome{request.destination, entries, entries, entries * 100};
}

void HeldExportRunner::hold()
{
    const std::lock_guard<std::mutex> hold(m_lock);
    m_holding = true;
}

void HeldExportRunner::release(std::exception_ptr failure)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    m_holding = false;
    m_failure = std::move(failure);
    m_changed.notify_all();
}

bool HeldExportRunner::waitForRuns(int count) const
{
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, std::chrono::seconds(10), [&] { return m_requests.size() >= count; });
}

QList<JournalExportRunner::Request> HeldExportRunner::requests() const
{
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_requests;
}

void HeldExportRunner::report(const JournalExportProgress& progress) const
{
    // Copying the handler out lets it run without the lock, so it may call back into this runner.
    ProgressHandler handler;
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        handler = m_lastProgress;
    }
    if (handler) {
        handler(progress);
    }
}

} // namespace jg::test
