#pragma once

#include "JournalGlimm/Model/JournalExportRunner.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <QList>

namespace jg::test {

// Runs the model's journal exports without writing anything: each export
// reports that it wrote every entry of the library into its destination.
// A test can hold exports until it releases them, make the next one fail,
// and report progress itself, also after an export has ended.
class HeldExportRunner final : public JournalExportRunner {
public:
    Outcome run(const Request& request, const ProgressHandler& progress, std::stop_token stop) override;

    // From now on each export waits in run() until released.
    void hold();
    // Lets the waiting exports end: with `failure` when given, else as
    // exports that wrote everything.
    void release(std::exception_ptr failure = nullptr);

    // Waits until `count` exports have started; false after ten seconds.
    bool waitForRuns(int count) const;
    QList<Request> requests() const;
    // Reports `progress` through the handler of the last export, from the
    // calling thread, as a late report of the exporter would.
    void report(const JournalExportProgress& progress) const;

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    bool m_holding = false;
    std::exception_ptr m_failure;
    QList<Request> m_requests;
    ProgressHandler m_lastProgress;
};

} // namespace jg::test
