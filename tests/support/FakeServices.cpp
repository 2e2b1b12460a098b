/*
 * The transcriber and the refiners share one path: note the call under the lock, run the test's
 * hook, wait at the gate if one is set, then take the scripted outcome. The lock is released
 * before the hook and the gate, so a test can read the notes while a call is held. Gate rests on
 * one mutex and one condition, which serve both the held callers and the test waiting for them to
 * arrive. The clock and the sleeper hand out function objects that call back into them.
 */
#include "support/FakeServices.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace jg {

namespace {

// Long enough for any loaded machine; only a broken test ever reaches it.
constexpr std::chrono::seconds safetyLimit{20};

} // namespace

// MARK: - Gate

void Gate::pass(std::stop_token stop)
{
    std::unique_lock lock(m_lock);
    // Counted and announced before the wait, so waitForArrivals() sees a caller that is still
    // held.
    ++m_arrivals;
    m_changed.notify_all();
    // Gives the value of the condition, not the reason for waking: once the gate is open, a caller
    // passes even if its stop was requested too.
    const bool opened = m_changed.wait_for(lock, stop, safetyLimit, [this] { return m_open; });
    if (opened) {
        return;
    }
    // The gate is still closed here, so the wait ended by a stop request or by the time limit.
    if (stop.stop_requested()) {
        throw JournalError::cancelled();
    }
    throw std::runtime_error("the gate was never opened");
}

void Gate::open()
{
    {
        // Set under the lock, so a caller that has just found the gate closed can't miss the
        // wake-up. Nothing closes the gate again, and later callers go straight through.
        const std::lock_guard guard(m_lock);
        m_open = true;
    }
    m_changed.notify_all();
}

bool Gate::waitForArrivals(int count)
{
    std::unique_lock lock(m_lock);
    // Arrivals are never counted down: after one caller has come and gone, a count of 2 needs just
    // one more.
    return m_changed.wait_for(lock, safetyLimit, [&] { return m_arrivals >= count; });
}

int Gate::arrivals() const
{
    const std::lock_guard guard(m_lock);
    return m_arrivals;
}

// MARK: - Transcriber

FakeTranscriber::FakeTranscriber()
    : script(TranscriptionResult{QStringLiteral("Hello there, this is a note."), QStringLiteral("eng"),
                                 QStringLiteral("fake/transcriber")})
{
}

QList<std::optional<QString>> FakeTranscriber::hints() const
{
    const std::lock_guard guard(m_lock);
    return m_hints;
}

int FakeTranscriber::mostCallsAtOnce() const
{
    const std::lock_guard guard(m_lock);
    return m_mostCallsAtOnce;
}

QStringList FakeTranscriber::audioPaths() const
{
    const std::lock_guard guard(m_lock);
    return m_audioPaths;
}

TranscriptionResult FakeTranscriber::transcribe(const QString& audioURL,
                                                const std::optional<QString>& languageHint,
                                                std::stop_token stop)
{
    {
        const std::lock_guard guard(m_lock);
        m_hints.append(languageHint);
        m_audioPaths.append(audioURL);
        // The call counts itself before the comparison: a second overlapping call makes 2 under
        // way and raises the peak to 2, and a later lone call leaves it there.
        m_mostCallsAtOnce = std::max(m_mostCallsAtOnce, ++m_callsUnderWay);
    }
    // A destructor, so that a call ended by an exception from the hook, the gate or the script is
    // also counted down. It takes the lock itself, which is why it is declared after the block
    // above has released it.
    struct CallEnd {
        FakeTranscriber& fake;
        ~CallEnd()
        {
            const std::lock_guard guard(fake.m_lock);
            --fake.m_callsUnderWay;
        }
    } callEnd{*this};
    if (onCall) {
        onCall(stop);
    }
    if (gate) {
        gate->pass(stop);
    }
    // Taken after the gate, so a call cancelled there uses up no scripted error, and an error
    // queued while the call is held still reaches it.
    return script.take();
}

// MARK: - Refiners

Refinement sampleRefinement()
{
    Refinement refinement;
    refinement.title = QStringLiteral("A quiet morning");
    refinement.tidy = QStringLiteral("Hello there. This is a note.");
    refinement.summary = QStringLiteral("A short note.");
    refinement.tags = {QStringLiteral("morning")};
    refinement.mood = QStringLiteral("calm");
    refinement.language = QStringLiteral("en");
    return refinement;
}

FakeRefiner::FakeRefiner() : script(sampleRefinement()) {}

QList<RefineRequest> FakeRefiner::requests() const
{
    const std::lock_guard guard(m_lock);
    return m_requests;
}

Refinement FakeRefiner::refine(const QString& rawTranscript, const std::optional<QString>& languageCode,
                               const QDateTime& recordedAt, std::stop_token stop)
{
    // Calls without a source are noted as voice, so requests() shows both forms of call in one
    // list.
    return refine(RefineRequest{rawTranscript, EntrySource::voice, languageCode, recordedAt}, stop);
}

Refinement FakeRefiner::refine(const RefineRequest& request, std::stop_token stop)
{
    {
        const std::lock_guard guard(m_lock);
        m_requests.append(request);
    }
    if (onCall) {
        onCall(stop);
    }
    if (gate) {
        gate->pass(stop);
    }
    return script.take();
}

FakeProgressiveRefiner::FakeProgressiveRefiner() : script(sampleRefinement()) {}

QList<RefineRequest> FakeProgressiveRefiner::requests() const
{
    const std::lock_guard guard(m_lock);
    return m_requests;
}

Refinement FakeProgressiveRefiner::refine(const QString& rawTranscript,
                                          const std::optional<QString>& languageCode,
                                          const QDateTime& recordedAt, std::stop_token stop)
{
    // The empty callback makes the full overload skip the partial results.
    return refine(rawTranscript, languageCode, recordedAt, OnPartial(), stop);
}

Refinement FakeProgressiveRefiner::refine(const QString& rawTranscript,
                                          const std::optional<QString>& languageCode,
                                          const QDateTime& recordedAt, const OnPartial& onPartial,
                                          std::stop_token stop)
{
    return refine(RefineRequest{rawTranscript, EntrySource::voice, languageCode, recordedAt}, onPartial,
                  stop);
}

Refinement FakeProgressiveRefiner::refine(const RefineRequest& request, const OnPartial& onPartial,
                                          std::stop_token stop)
{
    {
        const std::lock_guard guard(m_lock);
        m_requests.append(request);
    }
    if (onCall) {
        onCall(stop);
    }
    // Reported before the script is asked, so a call that is scripted to fail still delivers its
    // partial results first.
    if (onPartial) {
        for (const PartialRefinement& partial : std::as_const(partials)) {
            onPartial(partial);
        }
    }
    if (gate) {
        gate->pass(stop);
    }
    return script.take();
}

// MARK: - Clock and sleeper

FakeClock::FakeClock(QDateTime now) : m_now(std::move(now)) {}

QDateTime FakeClock::now() const
{
    const std::lock_guard guard(m_lock);
    return m_now;
}

void FakeClock::set(const QDateTime& now)
{
    const std::lock_guard guard(m_lock);
    m_now = now;
}

PipelineRunner::Clock FakeClock::function()
{
    // Holds a pointer to this clock, so a later set() shows through it and the clock must outlive
    // it.
    return [this] {
        return now();
    };
}

QList<double> FakeSleeper::delays() const
{
    const std::lock_guard guard(m_lock);
    return m_delays;
}

std::shared_ptr<Gate> FakeSleeper::hold()
{
    const std::lock_guard guard(m_lock);
    // Each call makes a new gate. Sleeps already waiting stay at the earlier one, which has to be
    // opened on its own.
    m_gate = std::make_shared<Gate>();
    return m_gate;
}

PipelineRunner::Sleeper FakeSleeper::function()
{
    return [this](double seconds, std::stop_token stop) {
        sleep(seconds, std::move(stop));
    };
}

void FakeSleeper::sleep(double seconds, std::stop_token stop)
{
    // Copied out so that the wait happens without the lock, leaving delays() and hold() usable,
    // and so that the gate lives on if hold() replaces it meanwhile.
    std::shared_ptr<Gate> gate;
    {
        const std::lock_guard guard(m_lock);
        m_delays.append(seconds);
        gate = m_gate;
    }
    if (gate) {
        gate->pass(stop);
    }
    // Covers a sleep without a gate and one whose gate is already open, where pass() returns
    // normally despite a stop request.
    if (stop.stop_requested()) {
        throw JournalError::cancelled();
    }
}

} // namespace jg
