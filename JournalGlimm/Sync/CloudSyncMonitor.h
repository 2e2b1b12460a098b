#pragma once

#include "JournalGlimm/Sync/CloudIssue.h"

#include <exception>
#include <iosfwd>
#include <mutex>
#include <optional>

namespace jg {

// What the managed-cloud transfers of one sync run went through. Every chain
// built for the cloud shares the controller's one monitor; its monitored
// layer starts a new pass with each listing and records each failure, and
// the controller reads the pass once the run has ended. Safe from any thread:
// the pass is read and written only under the lock, which is never held
// across anything but a few field updates.
class CloudSyncMonitor {
public:
    struct Pass {
        // The most urgent issue seen (see rank()).
        std::optional<CloudIssue> issue;
        // At least one downloaded file failed to decrypt.
        bool decryptFailed = false;
        // Failed operations, whether or not they had an issue; key_changed
        // answers are not counted.
        int errors = 0;
        // The service answered at least once that the journal key changed.
        bool keyChanged = false;

        bool operator==(const Pass&) const = default;
    };

    // Urgency of an issue, lower first: sign-in 1, storage full 2, decrypt
    // failure 3, too large 4, key unavailable 5, the rest 6.
    static int rank(const CloudIssue& issue);

    CloudSyncMonitor() = default;
    CloudSyncMonitor(const CloudSyncMonitor&) = delete;
    CloudSyncMonitor& operator=(const CloudSyncMonitor&) = delete;

    // Remembers one failure. A cancellation is not a failure and changes
    // nothing; a more urgent issue replaces a less urgent one, an equally
    // urgent one leaves the first in place.
    void record(const std::exception_ptr& error);

    // A copy of the pass, taken under the lock.
    Pass current() const;
    // Replaces the pass with an empty one: a new sync run has begun.
    void beginPass();

private:
    mutable std::mutex m_lock;
    Pass m_current;
};

void PrintTo(const CloudSyncMonitor::Pass& pass, std::ostream* out);

} // namespace jg
