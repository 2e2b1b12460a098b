#pragma once

#include "JournalGlimm/Composer/ComposerDrafts.h"
#include "JournalGlimm/Foundation/SerialQueue.h"

#include <functional>
#include <mutex>

namespace jg::test {

// A draft store that keeps its draft in memory but otherwise behaves like
// the library's: writes are queued on a thread of its own and run in order,
// every other call waits for the writes queued before it. It counts what
// reached its "disk", so a test sees how often the model wrote.
class FakeComposerDrafts final : public ComposerDrafts {
public:
    // `now` stamps each write's savedAt.
    explicit FakeComposerDrafts(std::function<QDateTime()> now);
    ~FakeComposerDrafts() override;

    void save(const QString& text, const std::optional<QDateTime>& date) override;
    void flush() override;
    std::optional<Draft> load() override;
    void remove() override;
    bool exists() override;
    std::optional<QDateTime> savedAt() override;

    // A draft left on disk by an earlier run.
    void put(const Draft& draft);
    // Writes and deletes that have run so far; call flush() first to count
    // the queued ones too.
    int writes() const;
    int removals() const;
    // The draft on "disk" now, without waiting for the queue.
    std::optional<Draft> stored() const;

private:
    std::function<QDateTime()> m_now;
    mutable std::mutex m_lock;
    std::optional<Draft> m_draft;
    int m_writes = 0;
    int m_removals = 0;
    // Last, so it stops (running what is queued) before the rest goes.
    SerialQueue m_queue;
};

} // namespace jg::test
