#pragma once

#include "JournalServices/Secrets/KeychainItems.h"

#include <condition_variable>
#include <mutex>
#include <QHash>

namespace jg::test {

// A keyring in memory whose writes can be held, as a write waits on the
// daemon's prompt: while held, every write blocks until release() (or until
// its caller gives up and stops it). Reads answer at once, unless reads are
// held too, as a daemon busy with a prompt might do. Counts its calls, so a
// test can tell that a read never reached it.
class HeldKeyring final : public KeychainItems::Backend {
public:
    void holdWrites();
    void holdReadsToo();
    // Lets every held call go on, now and from now on.
    void release();
    // Waits (without limit) until a write is held.
    void waitForHeldWrite();

    int heldWrites() const;
    // Calls of any kind so far.
    int calls() const;
    // What an item holds now.
    std::optional<QString> value(const KeychainItem& item) const;
    void setValue(const KeychainItem& item, const QString& text);

    std::optional<QString> readText(const KeychainItem& item, std::stop_token stop) override;
    // Always there; not counted among the calls, as it reads and writes nothing.
    bool isAvailable(std::stop_token) override { return true; }
    void store(const KeychainItem& item, const QString& label, const QByteArray& data,
               std::stop_token stop) override;
    void remove(const KeychainItem& item, std::stop_token stop) override;

private:
    static QString key(const KeychainItem& item);
    // Counts the call and waits while `held` (the lock is held on return).
    void enter(std::unique_lock<std::mutex>& lock, const bool& held, const std::stop_token& stop,
               bool isWrite);

    mutable std::mutex m_mutex;
    std::condition_variable_any m_changed;
    bool m_writesHeld = false;
    bool m_readsHeld = false;
    int m_heldWrites = 0;
    int m_calls = 0;
    QHash<QString, QString> m_items;
};

} // namespace jg::test
