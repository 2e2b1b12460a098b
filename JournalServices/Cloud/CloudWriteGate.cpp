/*
 * Supplies the error a held-back cloud write meets and the test that recognises it, and wrap hands
 * both to the gated provider as function pointers.
 */
#include "JournalServices/Cloud/CloudWriteGate.h"

#include "JournalCore/Support/JournalError.h"
#include "JournalServices/Cloud/CloudProblem.h"

namespace jg {

namespace {

// isRefusal compares this text exactly, so refusal and test must both take it from here.
QString refusalText()
{
    return QStringLiteral("Journal Glimm Cloud waits for the journal key before it stores changes");
}

} // namespace

std::exception_ptr CloudWriteGate::refusal()
{
    return std::make_exception_ptr(JournalError::sync(refusalText()));
}

bool CloudWriteGate::isRefusal(const std::exception_ptr& error) noexcept
{
    if (!error) {
        return false;
    }
    // An exception_ptr can be inspected only by rethrowing it; the catch-all below keeps foreign
    // exceptions from leaving this noexcept function.
    try {
        std::rethrow_exception(error);
    } catch (const JournalError& journalError) {
        if (journalError.kind() == JournalError::Kind::sync && journalError.text() == refusalText()) {
            return true;
        }
        return CloudProblems::recognise(journalError) == CloudProblem::keyChanged;
    } catch (...) {
        return false;
    }
}

std::shared_ptr<WriteGatedSyncProvider> CloudWriteGate::wrap(std::shared_ptr<SyncProvider> base,
                                                             std::shared_ptr<SyncWriteGate> gate)
{
    return std::make_shared<WriteGatedSyncProvider>(std::move(base), std::move(gate),
                                                    &CloudWriteGate::refusal, &CloudWriteGate::isRefusal);
}

} // namespace jg
