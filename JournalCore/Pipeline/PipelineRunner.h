#pragma once

#include "JournalCore/Entries/Entry.h"
#include "JournalCore/Pipeline/PipelineEvents.h"
#include "JournalCore/Pipeline/ServiceContracts.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <stop_token>

namespace jg {

class EntryStore;

// Moves stored entries from recorded through transcribing and refining to
// done, or records why they wait or failed. Every result is written into the
// entry through the store; the runner keeps only the bookkeeping of runs in
// flight and announces every stage it writes on `events()`.
//
// One runner serves one open library. Its operations are blocking calls for
// worker threads; they may be called from many threads at once. The runner's
// state sits behind one mutex that is never held across a service call, a
// store call or a sleep, so runs of different entries proceed side by side
// while at most one run per entry exists. Share the runner (std::shared_ptr)
// with every job that calls it: it must outlive the calls in progress.
class PipelineRunner {
public:
    // The source of every date the runner writes.
    using Clock = std::function<QDateTime()>;
    // Waits between retries. Throws JournalError::cancelled when `stop` is
    // requested before the time is up.
    using Sleeper = std::function<void(double seconds, std::stop_token stop)>;

    // 2, 6 and 15 seconds: a provider is called at most four times.
    static QList<double> defaultBackoff();
    static constexpr int defaultMaxResumeAttempts = 3;
    // The real sleeper: max(seconds, 0) on a condition variable; a time
    // beyond any clock (or infinite) waits until `stop`.
    static void taskSleep(double seconds, std::stop_token stop);
    // The real clock: now, in UTC.
    static QDateTime currentDate();

    // An absent refiner finishes entries without refinement. `languageHint`
    // goes unchanged to every transcription that is not given a hint of its
    // own. Empty clock and sleeper mean the real ones.
    PipelineRunner(std::shared_ptr<EntryStore> store, std::shared_ptr<Transcriber> transcriber,
                   std::shared_ptr<TextRefiner> refiner, std::optional<QString> languageHint,
                   Clock clock = {}, Sleeper sleeper = {}, QList<double> backoff = defaultBackoff(),
                   int maxResumeAttempts = defaultMaxResumeAttempts);
    // Finishes the event stream, which ends every reader's iteration.
    ~PipelineRunner();

    PipelineRunner(const PipelineRunner&) = delete;
    PipelineRunner& operator=(const PipelineRunner&) = delete;

    // Every stage written and every failure, newest 256 kept for a slow reader.
    const std::shared_ptr<PipelineEventStream>& events() const { return m_events; }
    // The entries with a run in flight.
    QSet<QString> activeEntryIDs() const;
    // The parts done while a refinement that reports partial results is under way.
    std::optional<RefineProgress> refineProgress(const QString& entryID) const;

    // Runs the entry through the pipeline and returns when the run ends,
    // throwing what the run threw. When a run for the entry is already in
    // flight this call joins it instead: a stop request on a joiner's token
    // ends that joiner's wait with JournalError::cancelled and leaves the run
    // alone, while a stop request on the starter's token cancels the run.
    void process(const QString& entryID, std::stop_token stop = {});
    // The same, transcribing in `languageHint` (none: the runner's own) when
    // this call starts the run. A call that joins a run in flight leaves it
    // the hint it started with.
    void process(const QString& entryID, const std::optional<QString>& languageHint,
                 std::stop_token stop = {});

    // Cancels every run in flight, waits until all of them have ended and
    // returns their entry ids in ascending order. Runs a resume has not started
    // yet are not started afterwards.
    QStringList cancelInFlight();

    // Runs every unfinished entry again (stage recorded, transcribing or
    // refining, or failed fewer than the resume limit of times; never deleted
    // ones), newest first, at most max(1, concurrency) at a time. Returns the
    // ids handed to the runner, in that order. A stop request stops the walk
    // and cancels the runs it started.
    QStringList resumePending(int concurrency, std::stop_token stop = {});
    // The same, oldest first and one at a time.
    QStringList resumePending(std::stop_token stop = {});
    // Whether a resume would run the entry again: not deleted, and between
    // stages or failed fewer than the resume limit of times.
    bool qualifiesForResume(const Entry& entry) const;

    // MARK: Failures

    static PipelineFailureKind classify(const std::exception_ptr& error);
    // The text recorded for a failed entry: a JournalError's description, else
    // the exception's own text.
    static QString message(const std::exception_ptr& error);
    // The text a waiting entry carries as its last error.
    static QString waitingMessage(const std::exception_ptr& error);
    // The sign-in hold named in a waiting text, if any.
    static std::optional<PlanBlock> planBlock(const QString& waitingMessage);

private:
    struct Run;
    using RunPointer = std::shared_ptr<Run>;

    // Runs and joins.
    void process(const QString& entryID, const std::optional<QString>& languageHint,
                 std::optional<quint64> generation, std::stop_token stop);
    RunPointer startRunLocked(const std::optional<QString>& languageHint);
    void waitForRun(std::unique_lock<std::mutex>& lock, const RunPointer& run, std::stop_token stop);
    void runEnded(const QString& entryID, const RunPointer& run, std::exception_ptr outcome);
    QStringList resume(int concurrency, bool newestFirst, std::stop_token stop);
    // Oldest first by creation time, then id; or exactly the reverse.
    QStringList unfinishedEntryIDs(bool newestFirst) const;
    bool generationMoved(quint64 since) const;

    // One run and its steps.
    void run(const QString& entryID, const RunPointer& run);
    void performStep(const QString& entryID, PipelineStage failedStage, const RunPointer& run,
                     const std::function<void()>& step);
    void transition(const QString& entryID, PipelineStage stage);
    void transcribe(const QString& entryID, const RunPointer& run);
    void refine(const QString& entryID, const RunPointer& run);
    void savePartial(const QString& entryID, const RunPointer& run, const PartialRefinement& partial);
    void closePartials(const RunPointer& run);
    void rollBackPartial(const QString& entryID, const RunPointer& run, const std::optional<QString>& tidy);
    void finish(const QString& entryID, const std::optional<Refinement>& refinement);

    // Failures and retries.
    void callWithRetries(const std::function<void()>& call, std::stop_token stop) const;
    [[noreturn]] void recordFailure(const QString& entryID, PipelineStage failedStage,
                                    std::exception_ptr error, const RunPointer& run);
    void recordWaiting(const QString& entryID, const std::exception_ptr& error);
    void recordFailed(const QString& entryID, PipelineStage failedStage, const std::exception_ptr& error);

    // Writes. Each is one locked read-modify-write of the stored entry, so a
    // change made by anyone else between the runner's reads and its write is
    // kept, and each refuses an entry that was deleted meanwhile.
    std::optional<Entry> changeEntry(const QString& entryID, const std::function<bool(Entry&)>& change);
    Entry updateEntry(const QString& entryID, const QDateTime& now,
                      const std::function<void(Entry&)>& change);

    void send(const PipelineEvent& event);

    // Fixed at construction.
    const std::shared_ptr<PipelineEventStream> m_events;
    const std::shared_ptr<EntryStore> m_store;
    const std::shared_ptr<Transcriber> m_transcriber;
    const std::shared_ptr<TextRefiner> m_refiner;
    const std::optional<QString> m_languageHint;
    const Clock m_clock;
    const Sleeper m_sleeper;
    const QList<double> m_backoff;
    const int m_maxResumeAttempts;

    // Guards the fields below.
    mutable std::mutex m_lock;
    // Signalled whenever a run ends.
    std::condition_variable_any m_runEnded;
    QHash<QString, RunPointer> m_inFlight;
    quint64 m_nextRunToken = 0;
    quint64 m_generation = 0;
    QHash<QString, RefineProgress> m_progress;
};

} // namespace jg
