#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <QString>
#include <QStringList>

namespace jg::test {

// Collects every line given to log() while it lives, from any thread.
class LogRecorder {
public:
    LogRecorder();
    ~LogRecorder();

    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    QStringList lines() const;
    // The lines that begin with `prefix`, in the order they were logged.
    QStringList linesStartingWith(const QString& prefix) const;
    // Runs the GUI thread's events until `count` lines beginning with
    // `prefix` were logged or `timeout` passed; returns the last of them.
    std::optional<QString> waitFor(const QString& prefix,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(10),
                                   qsizetype count = 1) const;

private:
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

// Runs the GUI thread's events until `condition` holds or `timeout` passed;
// returns whether it held.
bool processEventsUntil(const std::function<bool()>& condition,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Runs the GUI thread's events for `duration`.
void processEventsFor(std::chrono::milliseconds duration);

} // namespace jg::test
