/*
 * Holds one optional account id behind a mutex, so readers get a copy that later changes cannot
 * touch.
 */
#include "JournalGlimm/Sync/SignedInAccount.h"

namespace jg {

std::optional<QString> SignedInAccount::id() const
{
    std::lock_guard guard(m_lock);
    return m_id;
}

void SignedInAccount::set(const std::optional<QString>& id)
{
    std::lock_guard guard(m_lock);
    m_id = id;
}

bool SignedInAccount::is(const QString& accountID) const
{
    std::lock_guard guard(m_lock);
    // With nobody signed in this is false for every id, even an empty one.
    return m_id == accountID;
}

} // namespace jg
