#pragma once

// Stand-ins for the pipeline's services: a transcriber and refiners that give
// scripted outcomes, a clock that stands still and a sleeper that only notes
// the delays asked of it, so runs take no real time. A Gate holds a call
// until the test lets it go, to look at a run while it is under way.

#include "JournalCore/Pipeline/PipelineRunner.h"
#include "JournalCore/Pipeline/ServiceContracts.h"
#include "JournalCore/Support/JournalError.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <stop_token>

namespace jg {

// Holds every caller of pass() until open(). A stop request on the caller's
// token ends its wait with JournalError::cancelled, as a real service call
// would end. A gate that is never opened fails its callers after a generous
// safety limit, so a broken test fails instead of hanging.
class Gate {
public:
    void pass(std::stop_token stop);
    void open();
    // Waits until `count` callers have reached the gate; false after the safety limit.
    bool waitForArrivals(int count);
    int arrivals() const;

private:
    mutable std::mutex m_lock;
    std::condition_variable_any m_changed;
    bool m_open = false;
    int m_arrivals = 0;
};

// The outcomes of one fake service: the scripted errors first, one per call,
// then the result on every later call. Safe to use from several threads.
template <typename Result> class OutcomeScript {
public:
    explicit OutcomeScript(Result result) : m_result(std::move(result)) {}

    void setResult(Result result)
    {
        const std::lock_guard guard(m_lock);
        m_result = std::move(result);
    }
    void failNext(const std::exception_ptr& error, int times = 1)
    {
        const std::lock_guard guard(m_lock);
        for (int i = 0; i < times; ++i) {
            m_errors.push_back(error);
        }
    }
    // Counts a call and gives its outcome.
    Result take()
    {
        const std::lock_guard guard(m_lock);
        ++m_calls;
        if (!m_errors.empty()) {
            const std::exception_ptr error = m_errors.front();
            m_errors.pop_front();
            std::rethrow_exception(error);
        }
        return m_result;
    }
    int callCount() const
    {
        const std::lock_guard guard(m_lock);
        return m_calls;
    }

private:
    mutable std::mutex m_lock;
    Result m_result;
    std::deque<std::exception_ptr> m_errors;
    int m_calls = 0;
};

template <typename Error> std::exception_ptr exceptionOf(const Error& error)
{
    return std::make_exception_ptr(error);
}

class FakeTranscriber : public Transcriber {
public:
    FakeTranscriber();

    OutcomeScript<TranscriptionResult> script;
    // When set, every call waits here first.
    std::shared_ptr<Gate> gate;
    // Runs at the start of every call, on the caller's thread.
    std::function<void(std::stop_token)> onCall;

    // Calls made, the ones still waiting at the gate included.
    int callCount() const { return int(hints().size()); }
    // The most calls that were under way at one time.
    int mostCallsAtOnce() const;
    QList<std::optional<QString>> hints() const;
    QStringList audioPaths() const;

    TranscriptionResult transcribe(const QString& audioURL, const std::optional<QString>& languageHint,
                                   std::stop_token stop) override;

private:
    mutable std::mutex m_lock;
    QList<std::optional<QString>> m_hints;
    QStringList m_audioPaths;
    int m_callsUnderWay = 0;
    int m_mostCallsAtOnce = 0;
};

// The result every fake refiner gives unless told otherwise.
Refinement sampleRefinement();

// A plain refiner: no partial results.
class FakeRefiner : public TextRefiner {
public:
    FakeRefiner();

    OutcomeScript<Refinement> script;
    std::shared_ptr<Gate> gate;
    // Runs at the start of every call, on the caller's thread.
    std::function<void(std::stop_token)> onCall;

    // Calls made, the ones still waiting at the gate included.
    int callCount() const { return int(requests().size()); }
    QList<RefineRequest> requests() const;

    using TextRefiner::refine;
    Refinement refine(const QString& rawTranscript, const std::optional<QString>& languageCode,
                      const QDateTime& recordedAt, std::stop_token stop) override;
    Refinement refine(const RefineRequest& request, std::stop_token stop) override;

private:
    mutable std::mutex m_lock;
    QList<RefineRequest> m_requests;
};

// A refiner that reports `partials` on every call, in order, before its outcome.
class FakeProgressiveRefiner : public ProgressiveTextRefiner {
public:
    FakeProgressiveRefiner();

    OutcomeScript<Refinement> script;
    QList<PartialRefinement> partials;
    // When set, every call waits here after reporting its partial results.
    std::shared_ptr<Gate> gate;
    // Runs at the start of every call, before the partial results.
    std::function<void(std::stop_token)> onCall;

    // Calls made, the ones still waiting at the gate included.
    int callCount() const { return int(requests().size()); }
    QList<RefineRequest> requests() const;

    using ProgressiveTextRefiner::refine;
    Refinement refine(const QString& rawTranscript, const std::optional<QString>& languageCode,
                      const QDateTime& recordedAt, std::stop_token stop) override;
    Refinement refine(const QString& rawTranscript, const std::optional<QString>& languageCode,
                      const QDateTime& recordedAt, const OnPartial& onPartial, std::stop_token stop) override;
    Refinement refine(const RefineRequest& request, const OnPartial& onPartial,
                      std::stop_token stop) override;

private:
    mutable std::mutex m_lock;
    QList<RefineRequest> m_requests;
};

// A clock that stands still until set.
class FakeClock {
public:
    explicit FakeClock(QDateTime now);

    QDateTime now() const;
    void set(const QDateTime& now);
    PipelineRunner::Clock function();

private:
    mutable std::mutex m_lock;
    QDateTime m_now;
};

// Notes every delay asked of it and returns at once; after hold(), sleeps wait
// at a gate instead (and end with JournalError::cancelled on a stop request).
class FakeSleeper {
public:
    QList<double> delays() const;
    std::shared_ptr<Gate> hold();
    PipelineRunner::Sleeper function();

    void sleep(double seconds, std::stop_token stop);

private:
    mutable std::mutex m_lock;
    QList<double> m_delays;
    std::shared_ptr<Gate> m_gate;
};

} // namespace jg
