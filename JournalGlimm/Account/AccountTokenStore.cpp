/*
 * Layers two pieces of in-memory state over the base store for the session token. Writes try the
 * base first and record under the lock how that went; reads consult that record before falling
 * back to the base.
 */
#include "JournalGlimm/Account/AccountTokenStore.h"

#include "JournalCore/Support/Log.h"

#include <utility>

namespace jg {

namespace {

// The failure being handled, as the base store words it: its errors name the
// store's trouble, never the token.
QString currentFailure()
{
    // Rethrows the exception in flight to learn its type, so this may be called only from inside a
    // catch block; elsewhere the bare throw would end the program.
    try {
        throw;
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

AccountTokenStore::AccountTokenStore(std::shared_ptr<SecretStore> base) : m_base(std::move(base)) {}

std::optional<QString> AccountTokenStore::secret(SecretKey key) const
{
    if (key != SecretKey::sessionToken) {
        return m_base->secret(key);
    }
    {
        // The inner scope releases the lock before the base store is read.
        const std::lock_guard lock(m_lock);
        if (m_memory) {
            return m_memory;
        }
        if (m_hidesBase) {
            return std::nullopt;
        }
    }
    return m_base->secret(SecretKey::sessionToken);
}

void AccountTokenStore::setSecret(const std::optional<QString>& value, SecretKey key)
{
    if (key != SecretKey::sessionToken) {
        m_base->setSecret(value, key);
        return;
    }
    const QString token = value.value_or(QString()).trimmed();
    if (!token.isEmpty()) {
        bool stored = true;
        try {
            m_base->setSecret(token, SecretKey::sessionToken);
        } catch (...) {
            log(QStringLiteral("account: the session token stays in memory for this run: ") +
                currentFailure());
            stored = false;
        }
        const std::lock_guard lock(m_lock);
        if (stored) {
            m_memory.reset();
            m_hidesBase = false;
        } else {
            // The hiding flag may stay as it is, because reads look at the memory token first; an
            // older token in the base cannot win over this one.
            m_memory = token;
        }
        return;
    }
    bool removed = true;
    try {
        m_base->setSecret(std::nullopt, SecretKey::sessionToken);
    } catch (...) {
        log(QStringLiteral("account: the stored session token is hidden for this run: ") + currentFailure());
        removed = false;
    }
    const std::lock_guard lock(m_lock);
    m_memory.reset();
    // Hides the base only if its token could not be deleted; a later successful sign-in lifts this
    // again.
    m_hidesBase = !removed;
}

} // namespace jg
