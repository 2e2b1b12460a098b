/*
 * Keeps a single draft in memory behind a serial queue: save() posts its write and returns, while
 * the other overrides and put() go through sync() and so take their turn after the queued writes.
 * m_lock guards the draft and both counters, since stored(), writes() and removals() read them
 * without going through the queue.
 */
#include "FakeComposerDrafts.h"

namespace jg::test {

FakeComposerDrafts::FakeComposerDrafts(std::function<QDateTime()> now)
    : m_now(std::move(now)), m_queue(QStringLiteral("FakeComposerDrafts"))
{
}

FakeComposerDrafts::~FakeComposerDrafts()
{
    m_queue.stop();
}

void FakeComposerDrafts::save(const QString& text, const std::optional<QDateTime>& date)
{
    m_queue.post([this, text, date] {
        const std::lock_guard<std::mutex> hold(m_lock);
        // savedAt is the time at which the write runs on the queue, not the time of the save()
        // call.
        m_draft = Draft{text, date, m_now()};
        ++m_writes;
    });
}

void FakeComposerDrafts::flush()
{
    m_queue.sync();
}

std::optional<ComposerDrafts::Draft> FakeComposerDrafts::load()
{
    m_queue.sync();
    return stored();
}

// Counts as a removal even when there was no draft to delete.
void FakeComposerDrafts::remove()
{
    m_queue.sync([this] {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_draft.reset();
        ++m_removals;
    });
}

bool FakeComposerDrafts::exists()
{
    return load().has_value();
}

std::optional<QDateTime> FakeComposerDrafts::savedAt()
{
    const std::optional<Draft> draft = load();
    return draft ? std::optional<QDateTime>(draft->savedAt) : std::nullopt;
}

// Leaves the write counter alone, so a draft planted by a test is not taken for one the model
// saved.
void FakeComposerDrafts::put(const Draft& draft)
{
    m_queue.sync([this, draft] {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_draft = draft;
    });
}

int FakeComposerDrafts::writes() const
{
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_writes;
}

int FakeComposerDrafts::removals() const
{
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_removals;
}

std::optional<ComposerDrafts::Draft> FakeComposerDrafts::stored() const
{
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_draft;
}

} // namespace jg::test
