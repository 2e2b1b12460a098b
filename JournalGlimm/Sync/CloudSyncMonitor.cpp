/*
 * Condenses the failures of one sync run into a single summary. record() sorts out cancellations,
 * classifies the error outside the lock and then updates the current pass, using rank() to decide
 * which issue stays; beginPass() resets the summary and current() hands out a copy.
 */
#include "JournalGlimm/Sync/CloudSyncMonitor.h"

#include <ostream>

namespace jg {

int CloudSyncMonitor::rank(const CloudIssue& issue)
{
    switch (issue.kind()) {
    case CloudIssue::Kind::decryptFailed:
        return 3;
    case CloudIssue::Kind::keyUnavailable:
        return 5;
    case CloudIssue::Kind::problem:
        break;
    }
    // Only Kind::problem gets here, the other kinds having returned above, so the dereference
    // relies on such an issue carrying a problem.
    switch (*issue.cloudProblem()) {
    case CloudProblem::sessionExpired:
    case CloudProblem::signedOut:
        return 1;
    case CloudProblem::storageFull:
        return 2;
    case CloudProblem::tooLarge:
        return 4;
    case CloudProblem::keyChanged:
    case CloudProblem::notEncrypted:
    case CloudProblem::invalidKey:
    case CloudProblem::rateLimited:
    case CloudProblem::serverError:
        break;
    }
    return 6;
}

void CloudSyncMonitor::record(const std::exception_ptr& error)
{
    if (JournalError::isCancellation(error)) {
        return;
    }
    // Classified before the lock: recognising a problem rethrows the error.
    const std::optional<CloudIssue> issue = CloudIssue::classify(error);

    const std::lock_guard lock(m_lock);
    // Returning here keeps a changed key out of both the error count and the issue.
    if (issue == CloudIssue::problem(CloudProblem::keyChanged)) {
        m_current.keyChanged = true;
        return;
    }
    ++m_current.errors;
    if (!issue) {
        return;
    }
    // Kept as a separate flag because a more urgent issue may take the one issue slot.
    if (issue->kind() == CloudIssue::Kind::decryptFailed) {
        m_current.decryptFailed = true;
    }
    // After serverError (6), storageFull (2) takes over; a later decryptFailed (3) leaves it in
    // place but still raises the count to 3.
    if (!m_current.issue || rank(*issue) < rank(*m_current.issue)) {
        m_current.issue = issue;
    }
}

CloudSyncMonitor::Pass CloudSyncMonitor::current() const
{
    const std::lock_guard lock(m_lock);
    return m_current;
}

void CloudSyncMonitor::beginPass()
{
    const std::lock_guard lock(m_lock);
    m_current = Pass();
}

void PrintTo(const CloudSyncMonitor::Pass& pass, std::ostream* out)
{
    *out << "Pass(issue " << (pass.issue ? pass.issue->code().toStdString() : std::string("none"))
         << ", errors " << pass.errors << ", decryptFailed " << pass.decryptFailed << ", keyChanged "
         << pass.keyChanged << ")";
}

} // namespace jg
