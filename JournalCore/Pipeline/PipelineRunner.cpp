/*
 * Takes a journal entry to its done stage: transcribes its audio where needed, refines the text,
 * and records progress in the store and as events. process() runs an entry on the calling thread
 * or joins the run already under way for it; run() picks the steps, performStep() wraps them, and
 * recordFailure() sorts errors into cancelled, waiting and failed. m_lock guards the runs in
 * flight, the refine progress and the generation, and is not held during store or service calls.
 * cancelInFlight() moves the generation on, which also ends a resume in progress.
 */
#include "JournalCore/Pipeline/PipelineRunner.h"

#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Entries/LanguageCode.h"
#include "JournalCore/Library/EntryStore.h"
#include "JournalCore/Support/JournalError.h"
#include "JournalCore/Support/Log.h"
#include "JournalCore/Support/TextUnits.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <QFileInfo>
#include <system_error>
#include <thread>
#include <vector>

namespace jg {

// One run of one entry. `finished` and `outcome` are guarded by the runner's
// lock; the partial-result fields by `partialLock`.
struct PipelineRunner::Run {
    Run(quint64 runToken, std::optional<QString> hint) : token(runToken), languageHint(std::move(hint)) {}

    // Tells this run from a later one of the same entry when runEnded() clears the table.
    const quint64 token;
    // The transcription language of this run, fixed when it starts.
    const std::optional<QString> languageHint;
    // Owned by the run: the starter's token and cancelInFlight() request it.
    std::stop_source stop;
    // Set together with `outcome` in runEnded(); joined callers wait for it and then read the
    // outcome. A null outcome means success.
    bool finished = false;
    std::exception_ptr outcome;

    // Serialises partial saves with each other and with the end of the
    // refinement, so none lands after the run has rolled back or finished.
    std::mutex partialLock;
    // True only while refine() has a refiner call, with its retries, under way.
    bool acceptsPartials = false;
    // The tidy text the last partial save stored.
    std::optional<QString> lastPartialText;
};

namespace {

// Thrown out of a change function when the stored entry has become a
// tombstone: the write is abandoned and the run ends as cancelled.
struct EntryDeleted {};

// Turns blank text into no value, so optional fields don't hold empty strings: " calm " becomes
// "calm", and "  " becomes nothing.
std::optional<QString> trimmedUnlessBlank(const std::optional<QString>& text)
{
    if (!text) {
        return std::nullopt;
    }
    const QStringView trimmed = TextUnits::trimmedWhiteSpace(*text);
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed.toString();
}

// An exception_ptr can only be inspected by throwing it again. Errors of other types, and a null
// pointer, give nothing.
std::optional<JournalError> journalError(const std::exception_ptr& error)
{
    if (!error) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(error);
    } catch (const JournalError& journal) {
        return journal;
    } catch (...) {
        return std::nullopt;
    }
}

// Called on the entry just read, and again inside each store change, because the entry can be
// deleted at any moment between the two.
void refuseTombstone(const Entry& entry)
{
    if (entry.deleted) {
        throw EntryDeleted{};
    }
}

void logDeletedDuringRun(const QString& entryID)
{
    log(QStringLiteral("pipeline: %1 was deleted while it ran; nothing written").arg(entryID));
}

// Stops at the largest value, since adding one to it would be signed overflow, which is undefined.
qint64 oneMore(qint64 count)
{
    return count == std::numeric_limits<qint64>::max() ? count : count + 1;
}

enum class RunPath { transcribe, refine };

// Decides whether the stored raw text can be reused. An entry that failed while refining and still
// has raw text goes straight to refining, which spares a second transcription; with blank raw text
// it is transcribed again. Typed entries have no audio, so they are refined whatever their stage.
RunPath pathFor(const Entry& entry)
{
    if (entry.isTyped()) {
        return RunPath::refine;
    }
    const bool rawBlank = TextUnits::isBlank(entry.transcript.raw.toString());
    switch (entry.pipeline.stage) {
    case PipelineStage::refining:
        return rawBlank ? RunPath::transcribe : RunPath::refine;
    case PipelineStage::failed:
        return !rawBlank && entry.pipeline.failedStage == PipelineStage::refining ? RunPath::refine
                                                                                  : RunPath::transcribe;
    case PipelineStage::recorded:
    case PipelineStage::transcribing:
    case PipelineStage::done:
        break;
    }
    return RunPath::transcribe;
}

} // namespace

// MARK: - Defaults

QList<double> PipelineRunner::defaultBackoff()
{
    // Seconds before the second, third and fourth call: with this list a step is tried at most
    // four times and waits 23 seconds in all.
    return {2.0, 6.0, 15.0};
}

// Sleeps on a condition variable that nobody notifies, so only the deadline or a stop request ends
// the wait. Returns normally after the full time and throws the cancelled error when a stop was
// requested, even for a zero wait.
void PipelineRunner::taskSleep(double seconds, std::stop_token stop)
{
    std::mutex lock;
    std::condition_variable_any wakeUp;
    std::unique_lock guard(lock);
    // Always false, so a spurious wake-up goes back to waiting.
    const auto never = [] {
        return false;
    };
    // Beyond this a deadline no longer fits the clock: wait for the stop alone.
    constexpr double longestTimedWait = 1.0e9;
    // NaN is tested by itself because every comparison with it is false, which would send it to
    // the conversion below.
    if (std::isnan(seconds) || seconds <= 0) {
        // Nothing to wait for; a stop that came first still counts.
    } else if (seconds > longestTimedWait) {
        wakeUp.wait(guard, stop, never);
    } else {
        // At the longest timed wait this is 1.0e18 nanoseconds, which still fits a qint64 (about
        // 9.2e18).
        wakeUp.wait_for(guard, stop, std::chrono::nanoseconds(qint64(seconds * 1.0e9)), never);
    }
    if (stop.stop_requested()) {
        throw JournalError::cancelled();
    }
}

QDateTime PipelineRunner::currentDate()
{
    return QDateTime::currentDateTimeUtc();
}

// An empty clock or sleeper is replaced by the real one, so both can be called without a check.
// The refiner may be null: refine() then finishes entries with their raw text alone.
PipelineRunner::PipelineRunner(std::shared_ptr<EntryStore> store, std::shared_ptr<Transcriber> transcriber,
                               std::shared_ptr<TextRefiner> refiner, std::optional<QString> languageHint,
                               Clock clock, Sleeper sleeper, QList<double> backoff, int maxResumeAttempts)
    : m_events(std::make_shared<PipelineEventStream>()), m_store(std::move(store)),
      m_transcriber(std::move(transcriber)), m_refiner(std::move(refiner)),
      m_languageHint(std::move(languageHint)),
      m_clock(clock ? std::move(clock) : Clock(&PipelineRunner::currentDate)),
      m_sleeper(sleeper ? std::move(sleeper) : Sleeper(&PipelineRunner::taskSleep)),
      m_backoff(std::move(backoff)), m_maxResumeAttempts(maxResumeAttempts)
{
}

PipelineRunner::~PipelineRunner()
{
    // Releases a reader blocked in next(), which still gets the queued events first. Runs are
    // neither stopped nor awaited here, so they must have ended before the runner is destroyed.
    m_events->finish();
}

QSet<QString> PipelineRunner::activeEntryIDs() const
{
    const std::lock_guard guard(m_lock);
    QSet<QString> ids;
    for (auto it = m_inFlight.cbegin(); it != m_inFlight.cend(); ++it) {
        ids.insert(it.key());
    }
    return ids;
}

// Has a value only between the first saved partial result of a refinement and the end of that
// refinement or run.
std::optional<RefineProgress> PipelineRunner::refineProgress(const QString& entryID) const
{
    const std::lock_guard guard(m_lock);
    const auto found = m_progress.constFind(entryID);
    if (found == m_progress.cend()) {
        return std::nullopt;
    }
    return *found;
}

// MARK: - Runs and joins

void PipelineRunner::process(const QString& entryID, std::stop_token stop)
{
    process(entryID, std::nullopt, std::nullopt, std::move(stop));
}

void PipelineRunner::process(const QString& entryID, const std::optional<QString>& languageHint,
                             std::stop_token stop)
{
    process(entryID, languageHint, std::nullopt, std::move(stop));
}

// Runs the entry on the calling thread, or waits for the run already under way and shares its
// outcome. A joining caller's language hint has no effect, since the run's hint was fixed at its
// start. `generation` is given by resume() only, and makes the call fail as cancelled if
// cancelInFlight() came in between.
void PipelineRunner::process(const QString& entryID, const std::optional<QString>& languageHint,
                             std::optional<quint64> generation, std::stop_token stop)
{
    RunPointer started;
    {
        // Looking for a run, checking the generation and recording the new
        // run happen under one hold of the lock, so two calls for one entry
        // never start two runs.
        std::unique_lock lock(m_lock);
        if (const RunPointer existing = m_inFlight.value(entryID)) {
            waitForRun(lock, existing, std::move(stop));
            return;
        }
        // Checked under the same lock that cancelInFlight() takes to raise the generation: a
        // resumed run is either in its snapshot or refused here.
        if (generation && *generation != m_generation) {
            throw JournalError::cancelled();
        }
        started = startRunLocked(languageHint ? languageHint : m_languageHint);
        m_inFlight.insert(entryID, started);
    }

    std::exception_ptr outcome;
    {
        // Forwards the starter's stop to the run, at once if it was already requested. The inner
        // scope removes the callback before the run is marked as ended.
        const std::stop_callback cancelWithStarter(stop, [started] { started->stop.request_stop(); });
        try {
            // The error is held back until runEnded() has published it; leaving directly would
            // keep the entry in flight and its joined callers waiting for good.
            run(entryID, started);
        } catch (...) {
            outcome = std::current_exception();
        }
    }
    runEnded(entryID, started, outcome);
    if (outcome) {
        std::rethrow_exception(outcome);
    }
}

// The caller must hold m_lock, which guards the token counter.
PipelineRunner::RunPointer PipelineRunner::startRunLocked(const std::optional<QString>& languageHint)
{
    ++m_nextRunToken;
    return std::make_shared<Run>(m_nextRunToken, languageHint);
}

// A joined caller's stop ends only its own wait; the run goes on for its starter. If the run has
// finished by then, its outcome is reported even though a stop was requested.
void PipelineRunner::waitForRun(std::unique_lock<std::mutex>& lock, const RunPointer& run,
                                std::stop_token stop)
{
    if (!m_runEnded.wait(lock, stop, [&run] { return run->finished; })) {
        throw JournalError::cancelled();
    }
    if (run->outcome) {
        std::rethrow_exception(run->outcome);
    }
}

// Publishes the outcome and frees the entry for a new run in one hold of the lock, so a later
// process() call starts afresh instead of joining a finished run.
void PipelineRunner::runEnded(const QString& entryID, const RunPointer& run, std::exception_ptr outcome)
{
    {
        const std::lock_guard guard(m_lock);
        run->finished = true;
        run->outcome = std::move(outcome);
        // Only this run's own record is removed, never that of another run under the same ID.
        if (const RunPointer current = m_inFlight.value(entryID); current && current->token == run->token) {
            m_inFlight.remove(entryID);
        }
        m_progress.remove(entryID);
    }
    m_runEnded.notify_all();
}

// Stops the runs in flight, waits until they have ended, and returns their IDs sorted. It must not
// be called from inside a run, for instance from the event callback on a run's thread, because it
// would wait for itself.
QStringList PipelineRunner::cancelInFlight()
{
    QHash<QString, RunPointer> snapshot;
    {
        const std::lock_guard guard(m_lock);
        // Raised before the runs are stopped, so a resume can't start its next entry once the
        // current one ends. Direct process() calls carry no generation and may still start new
        // runs.
        ++m_generation;
        snapshot = m_inFlight;
    }
    // Stop callbacks run inside request_stop(); they must not meet our lock.
    for (const RunPointer& run : std::as_const(snapshot)) {
        run->stop.request_stop();
    }
    {
        std::unique_lock lock(m_lock);
        for (const RunPointer& run : std::as_const(snapshot)) {
            // The snapshot's shared pointers keep each Run alive here, even after runEnded() has
            // removed it from the table.
            m_runEnded.wait(lock, [&run] { return run->finished; });
        }
    }
    QStringList ids = snapshot.keys();
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Newest entries first, with up to `concurrency` runs at once.
QStringList PipelineRunner::resumePending(int concurrency, std::stop_token stop)
{
    return resume(concurrency, true, std::move(stop));
}

// Oldest entries first, one after the other.
QStringList PipelineRunner::resumePending(std::stop_token stop)
{
    return resume(1, false, std::move(stop));
}

bool PipelineRunner::qualifiesForResume(const Entry& entry) const
{
    if (entry.deleted) {
        return false;
    }
    switch (entry.pipeline.stage) {
    case PipelineStage::recorded:
    case PipelineStage::transcribing:
    case PipelineStage::refining:
        return true;
    case PipelineStage::failed:
        // With a maximum of 3, an entry with 2 recorded failures is tried again and one with 3 is
        // left alone. Waiting entries keep their stage and don't count attempts, so they qualify
        // every time.
        return entry.pipeline.attempts < m_maxResumeAttempts;
    case PipelineStage::done:
        break;
    }
    return false;
}

bool PipelineRunner::generationMoved(quint64 since) const
{
    const std::lock_guard guard(m_lock);
    return m_generation != since;
}

QStringList PipelineRunner::unfinishedEntryIDs(bool newestFirst) const
{
    QList<Entry> pending;
    for (const Entry& entry : m_store->listAll(false)) {
        if (qualifiesForResume(entry)) {
            pending.append(entry);
        }
    }
    std::stable_sort(pending.begin(), pending.end(), [](const Entry& a, const Entry& b) {
        // The ID breaks ties between equal creation times, so the order doesn't depend on how the
        // store lists entries.
        if (a.createdAt != b.createdAt) {
            return a.createdAt < b.createdAt;
        }
        return a.id < b.id;
    });
    QStringList ids;
    for (const Entry& entry : std::as_const(pending)) {
        ids.append(entry.id);
    }
    if (newestFirst) {
        std::reverse(ids.begin(), ids.end());
    }
    return ids;
}

// Runs the unfinished entries on a small set of threads, returns when all of them are done, and
// gives the IDs that were handed to process(), whatever came of them.
QStringList PipelineRunner::resume(int concurrency, bool newestFirst, std::stop_token stop)
{
    // A concurrency of 0 or less still gives one worker.
    const int limit = std::max(1, concurrency);
    quint64 startGeneration = 0;
    {
        const std::lock_guard guard(m_lock);
        // Read before the entries are listed, so a cancelInFlight() during the listing also ends
        // this resume.
        startGeneration = m_generation;
    }

    const QStringList ids = unfinishedEntryIDs(newestFirst);

    // `limit` workers walk the list together; an id is taken only by a free
    // worker, so no more than `limit` runs are under way at once, and the walk
    // stops for good once the resume is stopped or cancelInFlight() has moved
    // the generation on.
    std::stop_source resumeStop;
    const std::stop_callback stopWithCaller(stop, [&resumeStop] { resumeStop.request_stop(); });
    std::mutex walkLock;
    qsizetype nextPosition = 0;
    QStringList handedOver;
    const auto walk = [&] {
        for (;;) {
            QString entryID;
            {
                const std::lock_guard guard(walkLock);
                if (nextPosition >= ids.size() || resumeStop.stop_requested() ||
                    generationMoved(startGeneration)) {
                    return;
                }
                // Taking the position and noting the ID under one lock gives each entry to exactly
                // one worker and keeps the returned list in walking order.
                entryID = ids.at(nextPosition++);
                handedOver.append(entryID);
            }
            // An exception that left a thread's function would end the process.
            try {
                process(entryID, std::nullopt, startGeneration, resumeStop.get_token());
            } catch (...) {
                // A resumed entry's outcome is in the entry and its events.
            }
        }
    };
    std::vector<std::thread> workers;
    // No more workers than entries: 8 allowed and 3 entries give 3, and an empty list gives none.
    const qsizetype workerCount = std::min<qsizetype>(limit, ids.size());
    workers.reserve(size_t(workerCount));
    for (qsizetype i = 0; i < workerCount; ++i) {
        try {
            workers.emplace_back(walk);
        } catch (const std::system_error& error) {
            // Fewer threads only means fewer runs at once.
            log(QStringLiteral("pipeline: resuming with %1 of %2 workers: %3")
                    .arg(workers.size())
                    .arg(workerCount)
                    .arg(QString::fromUtf8(error.what())));
            break;
        }
    }
    // When not even one thread could be started, the caller's thread does the walk itself.
    if (workers.empty() && workerCount > 0) {
        walk();
    }
    // The workers use this function's locals by reference, so they must end before it returns.
    for (std::thread& worker : workers) {
        worker.join();
    }
    return handedOver;
}

// MARK: - One run

void PipelineRunner::run(const QString& entryID, const RunPointer& run)
{
    // Decides from the stored entry, not from what the caller saw. A deleted or finished entry
    // counts as success, without an event.
    const Entry entry = m_store->load(entryID);
    if (entry.deleted || entry.pipeline.stage == PipelineStage::done) {
        return;
    }

    // A typed entry without text has nothing to refine; it goes to done directly, skipping the
    // refining stage and its event.
    if (entry.isTyped() && TextUnits::isBlank(entry.transcript.raw.toString())) {
        performStep(entryID, PipelineStage::refining, run, [&] { finish(entryID, std::nullopt); });
    } else if (pathFor(entry) == RunPath::refine) {
        performStep(entryID, PipelineStage::refining, run, [&] {
            transition(entryID, PipelineStage::refining);
            refine(entryID, run);
        });
    } else {
        performStep(entryID, PipelineStage::transcribing, run, [&] {
            transition(entryID, PipelineStage::transcribing);
            transcribe(entryID, run);
        });
        // Reached only after a successful transcription, because performStep() throws on every
        // failure.
        performStep(entryID, PipelineStage::refining, run, [&] {
            transition(entryID, PipelineStage::refining);
            refine(entryID, run);
        });
    }
    // Sent after finish() has written the done stage, so a reader that loads the entry on this
    // event finds the final text.
    send(PipelineEvent::stageChanged(entryID, PipelineStage::done));
}

// Runs one step and records its failure under `failedStage`, the value pathFor() later uses to
// choose where to start again. Any failure leaves as an exception, so the steps after it don't
// run.
void PipelineRunner::performStep(const QString& entryID, PipelineStage failedStage, const RunPointer& run,
                                 const std::function<void()>& step)
{
    try {
        step();
    } catch (const EntryDeleted&) {
        logDeletedDuringRun(entryID);
        throw JournalError::cancelled();
    } catch (...) {
        recordFailure(entryID, failedStage, std::current_exception(), run);
    }
}

// Clears the traces of an earlier failure but keeps the attempt count, which only finish() sets
// back. The event follows the write, so a stage that could not be stored is not announced.
void PipelineRunner::transition(const QString& entryID, PipelineStage stage)
{
    const QDateTime now = m_clock();
    changeEntry(entryID, [&](Entry& entry) {
        entry.pipeline.stage = stage;
        entry.pipeline.failedStage.reset();
        entry.pipeline.lastError.reset();
        entry.pipeline.updatedAt = now;
        return true;
    });
    send(PipelineEvent::stageChanged(entryID, stage));
}

// Sends the entry's audio to the transcriber and stores the text it returns. The stage stays at
// transcribing until run() moves it on.
void PipelineRunner::transcribe(const QString& entryID, const RunPointer& run)
{
    const std::stop_token stop = run->stop.get_token();
    const Entry entry = m_store->load(entryID);
    // A deleted entry's audio goes to no service.
    refuseTombstone(entry);
    if (entry.isTyped()) {
        throw JournalError::invalidResponse(
            QStringLiteral("Entry %1 was typed and has no audio to transcribe").arg(entryID));
    }
    // An entry without an audio record may still have its file under the default name.
    const QString fileName = entry.audio ? entry.audio->fileName : QString(EntryStore::defaultAudioFileName);
    const QString audioPath = m_store->audioURL(entryID, fileName);
    if (!QFileInfo::exists(audioPath)) {
        throw JournalError::audioMissing(entryID);
    }

    TranscriptionResult result;
    callWithRetries([&] { result = m_transcriber->transcribe(audioPath, run->languageHint, stop); }, stop);
    // The transcriber may return a result although a stop was requested; that result is dropped
    // and nothing is written.
    if (stop.stop_requested()) {
        throw JournalError::cancelled();
    }

    // Services name languages in several forms ("eng", "en-US"); entries
    // keep the one two-letter form.
    const std::optional<QString> language = LanguageCode::normalized(result.languageCode);
    const QDateTime stageTime = m_clock();
    const QDateTime now = m_clock();
    updateEntry(entryID, now, [&](Entry& stored) {
        stored.transcript.raw = result.text;
        stored.transcript.provider = trimmedUnlessBlank(result.provider);
        // An unrecognised language leaves the stored one as it was.
        if (language) {
            stored.language = language;
        }
        stored.pipeline.lastError.reset();
        stored.pipeline.updatedAt = stageTime;
    });
}

// Asks the refiner for the final text and stores it through finish(). A progressive refiner also
// delivers previews, which overwrite the tidy text meanwhile; on failure or stop the text from
// before is put back.
void PipelineRunner::refine(const QString& entryID, const RunPointer& run)
{
    const Entry entry = m_store->load(entryID);
    refuseTombstone(entry);
    const QString raw = entry.transcript.raw;
    // Without a refiner or any raw text the entry is still completed, and its tidy text stays
    // untouched.
    if (!m_refiner || TextUnits::isBlank(raw)) {
        finish(entryID, std::nullopt);
        return;
    }

    std::optional<QString> language = entry.language;
    // Only typed text is guessed at; the language of a recording comes from its transcription.
    if (!language && entry.isTyped()) {
        language = LanguageGuess::guess(raw);
    }
    const RefineRequest request{raw, entry.source, language, entry.createdAt};
    const std::optional<QString> tidyBefore = entry.transcript.tidy;
    const std::stop_token stop = run->stop.get_token();
    // Null when the refiner gives no partial results; it is then called through the plain
    // interface below.
    auto* progressive = dynamic_cast<ProgressiveTextRefiner*>(m_refiner.get());

    {
        const std::lock_guard guard(run->partialLock);
        run->acceptsPartials = true;
    }
    Refinement refinement;
    try {
        callWithRetries(
            [&] {
                if (progressive) {
                    // The callback holds its own reference to the run, so the partial lock stays
                    // valid as long as the refiner keeps the callback.
                    const auto onPartial = [this, entryID, run](const PartialRefinement& partial) {
                        savePartial(entryID, run, partial);
                    };
                    refinement = progressive->refine(request, onPartial, stop);
                } else {
                    refinement = m_refiner->refine(request, stop);
                }
            },
            stop);
    } catch (...) {
        // Must come before the rollback: it waits for a partial save in progress and refuses later
        // ones, which could otherwise write a preview over the restored text.
        closePartials(run);
        rollBackPartial(entryID, run, tidyBefore);
        throw;
    }
    closePartials(run);
    if (stop.stop_requested()) {
        rollBackPartial(entryID, run, tidyBefore);
        throw JournalError::cancelled();
    }
    finish(entryID, refinement);
}

// Stores a preview of the tidy text, notes the progress and announces it. The partial lock is held
// throughout, so closePartials() can't return while a save is half done. Errors are swallowed,
// since a lost preview must not fail the refinement.
void PipelineRunner::savePartial(const QString& entryID, const RunPointer& run,
                                 const PartialRefinement& partial)
{
    const std::lock_guard partials(run->partialLock);
    if (!run->acceptsPartials || run->stop.stop_requested()) {
        return;
    }
    const QString text = partial.text();
    const QDateTime now = m_clock();
    std::optional<Entry> stored;
    try {
        stored = changeEntry(entryID, [&](Entry& entry) {
            // If something else has changed the stage meanwhile, the preview no longer belongs in
            // the entry.
            if (entry.pipeline.stage != PipelineStage::refining) {
                return false;
            }
            entry.transcript.tidy = text;
            entry.pipeline.updatedAt = now;
            return true;
        });
    } catch (...) {
        // A partial result is a preview; the finished refinement will follow.
        return;
    }
    if (!stored) {
        return;
    }
    // Taken from the entry as stored, because rollBackPartial() compares it with what the store
    // holds later.
    run->lastPartialText = stored->transcript.tidy;
    {
        // m_lock is taken here inside the partial lock. Code that needs both must keep that order
        // or take them one after the other, as rollBackPartial() does.
        const std::lock_guard guard(m_lock);
        m_progress.insert(entryID, RefineProgress{partial.completedParts, partial.totalParts});
    }
    send(PipelineEvent::stageChanged(entryID, PipelineStage::refining));
}

void PipelineRunner::closePartials(const RunPointer& run)
{
    const std::lock_guard partials(run->partialLock);
    run->acceptsPartials = false;
}

// Puts the earlier tidy text back after a refinement that didn't finish. If "A" was replaced by
// the preview "B", a stored "B" becomes "A" again, while a "C" the user typed meanwhile stays.
void PipelineRunner::rollBackPartial(const QString& entryID, const RunPointer& run,
                                     const std::optional<QString>& tidy)
{
    {
        const std::lock_guard guard(m_lock);
        // Progress exists only once a preview has been saved; without one there is nothing to
        // undo.
        if (!m_progress.remove(entryID)) {
            return;
        }
    }
    std::optional<QString> lastPartial;
    {
        const std::lock_guard partials(run->partialLock);
        lastPartial = run->lastPartialText;
    }
    try {
        changeEntry(entryID, [&](Entry& entry) {
            // A tidy text that is no longer the preview we wrote was edited
            // meanwhile; the edit is kept.
            if (entry.transcript.tidy != lastPartial) {
                return false;
            }
            entry.transcript.tidy = tidy;
            return true;
        });
    } catch (...) {
        // Best effort: the failure that brought us here is what the caller reports.
    }
}

// Completes the entry in a single store update, so its text and its done stage appear together.
// Without a refinement only the title, if blank, and the pipeline state change.
void PipelineRunner::finish(const QString& entryID, const std::optional<Refinement>& refinement)
{
    const QDateTime stageTime = m_clock();
    const QDateTime now = m_clock();
    updateEntry(entryID, now, [&](Entry& entry) {
        if (refinement) {
            entry.title = refinement->title.trimmed();
            entry.transcript.tidy = trimmedUnlessBlank(refinement->tidy);
            // A refinement that names no language leaves the known one in place.
            if (refinement->language && !refinement->language->isEmpty()) {
                entry.language = refinement->language;
            }
            entry.summary = trimmedUnlessBlank(refinement->summary);
            QStringList tags;
            for (const QString& tag : refinement->tags) {
                // Tags are trimmed and blank ones dropped: " work ", "" and " " leave only "work".
                if (const QString trimmed = tag.trimmed(); !trimmed.isEmpty()) {
                    tags.append(trimmed);
                }
            }
            entry.tags = tags;
            entry.mood = trimmedUnlessBlank(refinement->mood);
        }
        // Comes after the refinement's fields, so it also covers a refiner that returned a blank
        // title, and the fallback is made from the updated entry.
        if (TextUnits::isBlank(entry.title)) {
            entry.title = EntryID::fallbackTitle(entry);
        }
        // Replaces the whole state, so an earlier failure and its attempt count are gone.
        entry.pipeline = PipelineState{PipelineStage::done, std::nullopt, 0, std::nullopt, stageTime};
    });
    const std::lock_guard guard(m_lock);
    m_progress.remove(entryID);
}

// MARK: - Failures and retries

void PipelineRunner::callWithRetries(const std::function<void()>& call, std::stop_token stop) const
{
    for (qsizetype attempt = 0;; ++attempt) {
        std::exception_ptr error;
        try {
            call();
            return;
        } catch (...) {
            error = std::current_exception();
        }
        const std::optional<JournalError> journal = journalError(error);
        // Sign-in holds end only when the user acts; asking again cannot help.
        const bool signInHold = journal && journal->kind() == JournalError::Kind::plan;
        if (attempt >= m_backoff.size() || signInHold || classify(error) != PipelineFailureKind::waiting ||
            stop.stop_requested()) {
            std::rethrow_exception(error);
        }
        // The sleeper throws when a stop is requested during the wait, and that cancellation
        // leaves this function in place of the service's error.
        m_sleeper(m_backoff.at(attempt), stop);
    }
}

// Writes the failure into the entry and then always throws: the original error, or the cancelled
// error if the entry turned out to be deleted.
void PipelineRunner::recordFailure(const QString& entryID, PipelineStage failedStage,
                                   std::exception_ptr error, const RunPointer& run)
{
    const PipelineFailureKind kind = classify(error);
    // After a stop, whatever error came out is taken as its consequence: the entry keeps its stage
    // and gets no error text.
    if (run->stop.stop_requested() || kind == PipelineFailureKind::cancelled) {
        std::rethrow_exception(error);
    }
    try {
        if (kind == PipelineFailureKind::waiting) {
            recordWaiting(entryID, error);
        } else {
            recordFailed(entryID, failedStage, error);
        }
    } catch (const EntryDeleted&) {
        logDeletedDuringRun(entryID);
        throw JournalError::cancelled();
    }
    std::rethrow_exception(error);
}

// Notes why the entry waits while keeping its stage, so a later resume picks it up. The attempt
// count isn't raised, so an outage doesn't use up the entry's tries.
void PipelineRunner::recordWaiting(const QString& entryID, const std::exception_ptr& error)
{
    const QString text = waitingMessage(error);
    const QDateTime now = m_clock();
    std::optional<PipelineStage> stage;
    try {
        changeEntry(entryID, [&](Entry& entry) {
            // Finished or failed by something else meanwhile: that outcome stands.
            if (PipelineStages::isTerminal(entry.pipeline.stage)) {
                return false;
            }
            // Set inside the change, so the event carries the stage the store had at that moment.
            stage = entry.pipeline.stage;
            entry.pipeline.lastError = text;
            entry.pipeline.updatedAt = now;
            return true;
        });
    } catch (const EntryDeleted&) {
        throw;
    } catch (...) {
        // A load error leaves `stage` unset and nothing is announced; after a
        // save error the entry still waits, as announced.
    }
    log(QStringLiteral("pipeline: %1 waits: %2").arg(entryID, text));
    if (stage) {
        // The stage is the same as before; the event tells readers that the error text has
        // changed.
        send(PipelineEvent::stageChanged(entryID, *stage));
    }
}

// Marks the entry as failed and counts the attempt, which qualifiesForResume() holds against the
// maximum. Unlike a waiting note, this overwrites whatever stage the entry has.
void PipelineRunner::recordFailed(const QString& entryID, PipelineStage failedStage,
                                  const std::exception_ptr& error)
{
    const QString text = message(error);
    const QDateTime now = m_clock();
    try {
        changeEntry(entryID, [&](Entry& entry) {
            entry.pipeline.stage = PipelineStage::failed;
            entry.pipeline.failedStage = failedStage;
            entry.pipeline.attempts = oneMore(entry.pipeline.attempts);
            entry.pipeline.lastError = text;
            entry.pipeline.updatedAt = now;
            return true;
        });
    } catch (const EntryDeleted&) {
        throw;
    } catch (...) {
        // The failure is announced even when it cannot be stored.
    }
    log(QStringLiteral("pipeline: %1 failed while %2: %3")
            .arg(entryID, PipelineStages::rawValue(failedStage), text));
    // Two events for one failure: the first reports the new stage, the second carries the text.
    send(PipelineEvent::stageChanged(entryID, PipelineStage::failed));
    send(PipelineEvent::failed(entryID, text));
}

// Decides what an error means for the entry. Only a JournalError can be waited out or count as
// cancelled; any other exception is a failure.
PipelineFailureKind PipelineRunner::classify(const std::exception_ptr& error)
{
    const std::optional<JournalError> journal = journalError(error);
    if (!journal) {
        return PipelineFailureKind::failed;
    }
    switch (journal->kind()) {
    case JournalError::Kind::providerRejected: {
        const qint64 status = journal->statusCode();
        // Server errors, timeouts (408) and rate limits (429) may pass: 503 waits, while 400 or
        // 404 fails the entry.
        return status > 499 || status == 408 || status == 429 ? PipelineFailureKind::waiting
                                                              : PipelineFailureKind::failed;
    }
    case JournalError::Kind::network:
    case JournalError::Kind::plan:
        return PipelineFailureKind::waiting;
    case JournalError::Kind::cancelled:
        return PipelineFailureKind::cancelled;
    case JournalError::Kind::invalidEntryID:
    case JournalError::Kind::entryNotFound:
    case JournalError::Kind::audioMissing:
    case JournalError::Kind::missingAPIKey:
    case JournalError::Kind::invalidResponse:
    case JournalError::Kind::storage:
    case JournalError::Kind::sync:
        // Listed one by one without a default, so the compiler can warn when a new kind has no
        // decision here.
        break;
    }
    return PipelineFailureKind::failed;
}

QString PipelineRunner::message(const std::exception_ptr& error)
{
    return JournalError::userText(error);
}

// Builds the text stored as the last error of a waiting entry. It tells an account hold, a busy
// provider, an unavailable provider and a network error apart.
QString PipelineRunner::waitingMessage(const std::exception_ptr& error)
{
    const std::optional<JournalError> journal = journalError(error);
    if (journal && journal->kind() == JournalError::Kind::plan && journal->planBlock()) {
        const PlanBlock block = *journal->planBlock();
        // planBlock() has a stored text like this read back into the block, so its wording and
        // that reader must change together.
        return QStringLiteral("Waiting for the account (%1): %2")
            .arg(PlanBlocks::rawValue(block), PlanBlocks::summary(block));
    }
    if (journal && journal->kind() == JournalError::Kind::providerRejected) {
        const qint64 status = journal->statusCode();
        const QString decimal = QString::number(status);
        if (status == 429 || status == 408) {
            return QStringLiteral("Waiting to retry: the provider is busy (%1)").arg(decimal);
        }
        return QStringLiteral("Waiting to retry: the provider is unavailable (%1)").arg(decimal);
    }
    if (journal && journal->kind() == JournalError::Kind::network) {
        return QStringLiteral("Waiting for network: ") + journal->text();
    }
    return QStringLiteral("Waiting for network: ") + message(error);
}

std::optional<PlanBlock> PipelineRunner::planBlock(const QString& waitingMessage)
{
    return PipelineState::planBlockFromWaitingMessage(waitingMessage);
}

// MARK: - Writes

std::optional<Entry> PipelineRunner::changeEntry(const QString& entryID,
                                                 const std::function<bool(Entry&)>& change)
{
    // Stage changes, partial texts and failure notes are the pipeline's
    // bookkeeping, not edits: the store keeps the entry's revision and update
    // time, and makes the read and the write one step under its lock, so an
    // edit the user makes meanwhile is never overwritten.
    return m_store->change(entryID, [&](Entry& entry) {
        // Checked inside the store's own read and write step, so a deletion just before the write
        // is noticed and the tombstone isn't changed.
        refuseTombstone(entry);
        return change(entry);
    });
}

// For changes to the entry's content, such as the transcript and the refined fields; unlike
// changeEntry() it passes the store a time for the update. `change` can't decline the write, it
// can only throw.
Entry PipelineRunner::updateEntry(const QString& entryID, const QDateTime& now,
                                  const std::function<void(Entry&)>& change)
{
    return m_store->update(entryID, now, [&](Entry& entry) {
        refuseTombstone(entry);
        change(entry);
    });
}

void PipelineRunner::send(const PipelineEvent& event)
{
    // The event listener runs inside this call, on the run's thread, so a slow one delays the run.
    m_events->yield(event);
}

} // namespace jg
