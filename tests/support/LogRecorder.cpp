/*
 * Keeps the lines that the log sink receives and lets tests wait for them while events are
 * processed. The sink appends under a mutex and readers get a copy taken under the same mutex, so
 * they can walk it while other threads go on logging. waitFor() searches a fresh copy on each
 * round of processEventsUntil().
 */
#include "LogRecorder.h"

#include "JournalCore/Support/Log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <thread>

namespace jg::test {

LogRecorder::LogRecorder()
{
    setLogSink([this](const QString& line) {
        std::lock_guard lock(m_mutex);
        m_lines.append(line);
    });
}

LogRecorder::~LogRecorder()
{
    // The sink captures this, so it has to be replaced before the recorder goes away.
    setLogSink({});
}

QStringList LogRecorder::lines() const
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

QStringList LogRecorder::linesStartingWith(const QString& prefix) const
{
    QStringList found;
    for (const QString& line : lines()) {
        if (line.startsWith(prefix)) {
            found.append(line);
        }
    }
    return found;
}

std::optional<QString> LogRecorder::waitFor(const QString& prefix, std::chrono::milliseconds timeout,
                                            qsizetype count) const
{
    std::optional<QString> found;
    processEventsUntil(
        [&] {
            const QStringList matching = linesStartingWith(prefix);
            if (matching.size() >= count) {
                // With a count of 3 this is the match at index 2, even if more have arrived by
                // then. A count below 1 would pass the size check and index out of range.
                found = matching.at(count - 1);
                return true;
            }
            return false;
        },
        timeout);
    return found;
}

bool processEventsUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Checked before the time-out, so a condition that already holds succeeds after one round
        // of events even with a timeout of zero.
        if (condition()) {
            return true;
        }
        if (elapsed.elapsed() >= timeout.count()) {
            return false;
        }
        // Without the sleep the loop would spin at full speed whenever no events are pending.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void processEventsFor(std::chrono::milliseconds duration)
{
    processEventsUntil([] { return false; }, duration);
}

} // namespace jg::test
