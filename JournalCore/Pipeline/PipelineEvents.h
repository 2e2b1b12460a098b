#pragma once

#include "JournalCore/Entries/Entry.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <QString>
#include <stop_token>

namespace jg {

// How a failed pipeline step is recorded: not at all, as a waiting entry that
// keeps its stage, or as a failed entry.
enum class PipelineFailureKind { cancelled, waiting, failed };

// The parts done of a refinement that reports partial results.
struct RefineProgress {
    qint64 completedParts = 0;
    qint64 totalParts = 0;

    bool operator==(const RefineProgress&) const = default;
};

// What the pipeline announces about an entry.
struct PipelineEvent {
    enum class Kind {
        // The entry's pipeline state was written; `stage` is the stage it now has.
        stageChanged,
        // The entry is now failed; `message` is the text stored as its last error.
        failed,
    };

    Kind kind = Kind::stageChanged;
    QString entryID;
    PipelineStage stage = PipelineStage::recorded; // stageChanged only
    QString message;                               // failed only

    static PipelineEvent stageChanged(const QString& entryID, PipelineStage stage)
    {
        return {Kind::stageChanged, entryID, stage, QString()};
    }
    static PipelineEvent failed(const QString& entryID, const QString& message)
    {
        return {Kind::failed, entryID, PipelineStage::recorded, message};
    }

    // The factories leave the other case's payload at its default, so equal
    // case and payload is equal fields.
    bool operator==(const PipelineEvent&) const = default;
};

// A many-producer, one-consumer stream of pipeline events. It keeps only the
// newest undelivered events: when the consumer falls behind by more than the
// limit, the oldest are dropped, so a stalled reader never holds the pipeline
// up or grows memory without bound.
class PipelineEventStream {
public:
    static constexpr qsizetype defaultBufferLimit = 256;

    explicit PipelineEventStream(qsizetype bufferLimit = defaultBufferLimit);

    PipelineEventStream(const PipelineEventStream&) = delete;
    PipelineEventStream& operator=(const PipelineEventStream&) = delete;

    // Queues an event; ignored once the stream has finished.
    void yield(const PipelineEvent& event);
    // Ends the stream: queued events can still be read, then next() gives nothing.
    void finish();

    // Blocks until an event is queued and returns it; nothing once the stream
    // has finished and been drained, or when `stop` is requested.
    std::optional<PipelineEvent> next(std::stop_token stop = {});
    // The oldest queued event, without waiting.
    std::optional<PipelineEvent> tryNext();

    bool isFinished() const;
    qsizetype pendingCount() const;

    // Called on the producing thread, with no lock held, after each queued
    // event and once when the stream finishes. A GUI thread subscribes with a
    // queued call back to itself and drains with tryNext(), never blocking.
    void setOnAvailable(std::function<void()> onAvailable);

private:
    void notifyAvailable();

    const qsizetype m_bufferLimit;
    mutable std::mutex m_lock;
    std::condition_variable_any m_changed;
    std::deque<PipelineEvent> m_pending;
    bool m_finished = false;
    std::function<void()> m_onAvailable;
};

} // namespace jg
