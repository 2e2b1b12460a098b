#pragma once

#include <functional>
#include <QString>
#include <thread>

namespace jg {

// Receives SIGTERM on a thread of its own instead of as a signal, so that the
// handler may take locks, log and wait for the GUI thread like any code.
//
// The signal must be blocked in every thread of the process, or the kernel
// may hand it to a thread that does not block it and end the process at
// once: `block()` runs first thing in main, before any thread exists, and
// every thread started afterwards inherits the block.
class TerminationSignal {
public:
    // Blocks SIGTERM in the calling thread (and so in the threads it starts
    // from now on).
    static void block();
    // Whether SIGTERM is blocked in the calling thread.
    static bool isBlocked();

    // Starts the thread named `label` (shortened to what the system allows)
    // that waits for SIGTERM and runs `onSignal` there for each one.
    TerminationSignal(const QString& label, std::function<void()> onSignal);
    // Stops waiting and ends the thread; a handler that is running finishes first.
    ~TerminationSignal();

    TerminationSignal(const TerminationSignal&) = delete;
    TerminationSignal& operator=(const TerminationSignal&) = delete;

private:
    void run(const QByteArray& name);

    std::function<void()> m_onSignal;
    int m_stopDescriptor = -1;
    std::thread m_thread;
};

} // namespace jg
