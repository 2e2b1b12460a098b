/*
 * Keeps keychain items in a hash guarded by one mutex. Reads, stores and removals pass through
 * enter(), which counts the call and blocks while the matching flag is set; release() clears both
 * flags and wakes the waiters. value() and setValue() go straight to the hash, so a test can look
 * at or plant items without being held or counted.
 */
#include "HeldKeyring.h"

#include "JournalCore/Support/JournalError.h"

namespace jg::test {

void HeldKeyring::holdWrites()
{
    const std::lock_guard lock(m_mutex);
    m_writesHeld = true;
}

void HeldKeyring::holdReadsToo()
{
    const std::lock_guard lock(m_mutex);
    m_readsHeld = true;
}

void HeldKeyring::release()
{
    {
        const std::lock_guard lock(m_mutex);
        m_writesHeld = false;
        m_readsHeld = false;
    }
    m_changed.notify_all();
}

// The count of held writes never goes down, so this returns at once if any earlier write was held,
// even one since released.
void HeldKeyring::waitForHeldWrite()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_heldWrites > 0; });
}

int HeldKeyring::heldWrites() const
{
    const std::lock_guard lock(m_mutex);
    return m_heldWrites;
}

int HeldKeyring::calls() const
{
    const std::lock_guard lock(m_mutex);
    return m_calls;
}

std::optional<QString> HeldKeyring::value(const KeychainItem& item) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_items.constFind(key(item));
    return found == m_items.cend() ? std::nullopt : std::optional<QString>(*found);
}

void HeldKeyring::setValue(const KeychainItem& item, const QString& text)
{
    const std::lock_guard lock(m_mutex);
    m_items.insert(key(item), text);
}

std::optional<QString> HeldKeyring::readText(const KeychainItem& item, std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    enter(lock, m_readsHeld, stop, false);
    const auto found = m_items.constFind(key(item));
    // Blank text counts as no item: "  " reads as nothing here, while value() still returns it
    // unchanged.
    if (found == m_items.cend() || found->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return found->trimmed();
}

void HeldKeyring::store(const KeychainItem& item, const QString&, const QByteArray& data,
                        std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    enter(lock, m_writesHeld, stop, true);
    // A stop also ends the wait in enter(), so it is tested again before the hash is touched; a
    // stopped write leaves the old item in place.
    if (stop.stop_requested()) {
        throw JournalError::storage(QStringLiteral("Keychain write failed (status -4)"));
    }
    m_items.insert(key(item), QString::fromUtf8(data));
}

void HeldKeyring::remove(const KeychainItem& item, std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    enter(lock, m_writesHeld, stop, true);
    if (stop.stop_requested()) {
        throw JournalError::storage(QStringLiteral("Keychain delete failed (status -4)"));
    }
    m_items.remove(key(item));
}

QString HeldKeyring::key(const KeychainItem& item)
{
    // The separator keeps pairs such as "ab" + "c" and "a" + "bc" apart.
    return item.service + u'\n' + item.account;
}

// `held` refers to the member flag itself; a copy would never show the waiting call that release()
// cleared it.
void HeldKeyring::enter(std::unique_lock<std::mutex>& lock, const bool& held, const std::stop_token& stop,
                        bool isWrite)
{
    ++m_calls;
    if (!held) {
        return;
    }
    if (isWrite) {
        ++m_heldWrites;
        m_changed.notify_all();
    }
    m_changed.wait(lock, stop, [&held] { return !held; });
}

} // namespace jg::test
