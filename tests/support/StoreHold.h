#pragma once

#include "JournalCore/Library/EntryStore.h"

#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <QDateTime>
#include <QString>

namespace jg::test {

// Holds the store's lock for one entry from another thread until released,
// so that a change started meanwhile stays running (or waits at its first
// step).
class StoreHold {
public:
    StoreHold(std::shared_ptr<EntryStore> store, const QString& id)
    {
        std::future<void> held = m_held.get_future();
        m_thread = std::thread([store = std::move(store), id, this] {
            try {
                store->update(id, QDateTime::currentDateTimeUtc(), [this](Entry&) {
                    m_held.set_value();
                    m_release.get_future().wait();
                    throw std::runtime_error("held only");
                });
            } catch (...) {
            }
        });
        held.wait();
    }
    ~StoreHold() { release(); }
    StoreHold(const StoreHold&) = delete;
    StoreHold& operator=(const StoreHold&) = delete;

    void release()
    {
        if (m_thread.joinable()) {
            m_release.set_value();
            m_thread.join();
        }
    }

private:
    std::promise<void> m_held;
    std::promise<void> m_release;
    std::thread m_thread;
};

} // namespace jg::test
