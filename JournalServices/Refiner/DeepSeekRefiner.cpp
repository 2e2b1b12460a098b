/*
 * Refines one text by running several chat calls at once and putting their results together. The
 * calling thread cuts the text, starts the calls through a call group and takes their results in
 * the order they finish. Each worker thread runs one call and leaves its result or exception in a
 * locked queue, the only place where workers and caller meet. The collector, touched by the
 * calling thread alone, puts parts back into text order and decides when a partial result is due.
 * The first failure taken ends the whole refinement.
 */
#include "JournalServices/Refiner/DeepSeekRefiner.h"

#include "JournalCore/Support/Log.h"
#include "JournalCore/Support/TextUnits.h"
#include "JournalServices/Refiner/ChatCompletion.h"
#include "JournalServices/Refiner/TextChunking.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <utility>

namespace jg {

namespace {

// Joins the half-open range from `from` up to but not including `to`; an empty range gives an
// empty string.
QString joinedParts(const QStringList& texts, qsizetype from, qsizetype to)
{
    return texts.mid(from, to - from).join(QStringLiteral("\n\n"));
}

// The calls of one refinement, each on a thread of its own. A stop request on
// the caller's token, or the first failure taken, stops every call; the group
// never outlives the refinement, since it joins its threads on every way out.
class CallGroup {
public:
    using Call = std::function<DeepSeekRefiner::CallResult(std::stop_token)>;

    explicit CallGroup(const std::stop_token& caller) : m_link(caller, StopRequest{&m_stop}) {}

    // Covers the ways out that next() does not, such as an exception thrown by the partial-result
    // callback.
    ~CallGroup() { stopAndJoin(); }

    CallGroup(const CallGroup&) = delete;
    CallGroup& operator=(const CallGroup&) = delete;

    void start(Call call)
    {
        // The worker takes no stop token parameter, so the thread's own token plays no part; the
        // call listens to the group's token, which one request stops for all workers.
        m_workers.emplace_back([this, call = std::move(call), token = m_stop.get_token()] {
            std::variant<DeepSeekRefiner::CallResult, std::exception_ptr> outcome;
            try {
                outcome = call(token);
            } catch (...) {
                // An exception leaving a thread function would end the process, so it is stored
                // and carried to the thread that calls next().
                outcome = std::current_exception();
            }
            {
                // The lock covers only the queue, not the call itself, so workers run side by side
                // and wait for each other only while storing an outcome.
                const std::lock_guard guard(m_lock);
                m_finished.push_back(std::move(outcome));
            }
            m_changed.notify_one();
        });
    }

    // The result of the next call to finish, in the order they finish. A
    // failure stops the calls still running and waits for them before it is
    // rethrown.
    DeepSeekRefiner::CallResult next()
    {
        // Blocks until an outcome is queued, so it may be called at most once for each started
        // call; one call too many would wait forever. The refinement keeps this balance with its
        // running counter.
        std::variant<DeepSeekRefiner::CallResult, std::exception_ptr> outcome;
        {
            std::unique_lock lock(m_lock);
            m_changed.wait(lock, [this] { return !m_finished.empty(); });
            outcome = std::move(m_finished.front());
            m_finished.pop_front();
        }
        if (auto* error = std::get_if<std::exception_ptr>(&outcome)) {
            // The queue's lock is already released here. Joining while holding it would deadlock,
            // since a worker needs that lock to store its outcome before it can end.
            stopAndJoin();
            std::rethrow_exception(*error);
        }
        return std::get<DeepSeekRefiner::CallResult>(std::move(outcome));
    }

private:
    // Forwards a stop on the caller's token to the group's own source. The separate source lets
    // the group cancel its calls after a failure without touching the caller's token.
    struct StopRequest {
        std::stop_source* source;
        void operator()() const { source->request_stop(); }
    };

    void stopAndJoin()
    {
        m_stop.request_stop();
        for (std::jthread& worker : m_workers) {
            // Makes a second run harmless: after a failure next() has already joined the workers,
            // and the destructor comes through here again.
            if (worker.joinable()) {
                worker.join();
            }
        }
    }

    // Members are destroyed in reverse order, so the callback is unregistered before the source it
    // points to goes away.
    std::stop_source m_stop;
    // Declared after m_stop: a caller whose stop was requested already stops
    // the group as soon as it is made.
    std::stop_callback<StopRequest> m_link;

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::variant<DeepSeekRefiner::CallResult, std::exception_ptr>> m_finished;

    // Touched only by the refinement's thread. Last member: its threads are
    // joined before the members they use are destroyed.
    std::list<std::jthread> m_workers;
};

} // namespace

// MARK: Result collector

DeepSeekRefiner::ResultCollector::ResultCollector(QStringList parts)
    : m_parts(std::move(parts)), m_results(m_parts.size())
{
}

// Indexes are handed out once each, in text order, whatever order the calls finish in.
std::optional<qsizetype> DeepSeekRefiner::ResultCollector::startNextPart()
{
    if (m_nextIndex >= m_parts.size()) {
        return std::nullopt;
    }
    return m_nextIndex++;
}

// With three parts, if part 1 finishes first nothing is reported, since part 0 is still open. When
// part 0 arrives, the run jumps from 0 to 2 and one report covers both, with part 2 still raw. The
// labelling answer never triggers a report itself.
std::optional<PartialRefinement> DeepSeekRefiner::ResultCollector::take(const CallResult& result)
{
    if (const auto* metadata = std::get_if<TolerantJSON::Metadata>(&result)) {
        m_metadata = *metadata;
        return std::nullopt;
    }
    const auto& part = std::get<TidiedPart>(result);
    m_results[part.index] = part.tidy;

    // Everything before the reported count is known to be finished, so the search resumes there
    // and stops at the first gap.
    qsizetype finished = m_reportedCount;
    while (finished < m_parts.size() && m_results.at(finished)) {
        ++finished;
    }
    std::optional<PartialRefinement> report;
    // If the last part arrives before the labelling answer, the full run is still reported, with
    // an empty raw rest, because the caller would otherwise wait for the label without seeing the
    // finished text.
    const bool finalResultFollows = finished == m_parts.size() && m_metadata;
    if (!finalResultFollows && finished > m_reportedCount) {
        QStringList tidied;
        for (qsizetype i = 0; i < finished; ++i) {
            tidied.append(*m_results.at(i));
        }
        report = PartialRefinement{tidied.join(QStringLiteral("\n\n")),
                                   joinedParts(m_parts, finished, m_parts.size()), finished, m_parts.size()};
    }
    m_reportedCount = finished;
    return report;
}

// Meant for the end of a refinement, when each part has its result; a part without one would add
// an empty text to the join rather than raise an error.
Refinement DeepSeekRefiner::ResultCollector::refinement() const
{
    if (!m_metadata) {
        throw JournalError::invalidResponse(QStringLiteral("DeepSeek returned no title"));
    }
    QStringList tidied;
    for (const std::optional<QString>& result : m_results) {
        tidied.append(result.value_or(QString()));
    }
    return Refinement{m_metadata->title,   tidied.join(QStringLiteral("\n\n")),
                      m_metadata->summary, m_metadata->tags,
                      m_metadata->mood,    m_metadata->language};
}

// MARK: Refiner

const QUrl& DeepSeekRefiner::defaultEndpoint()
{
    // Built at the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QUrl url(QStringLiteral("https://api.deepseek.com/chat/completions"));
    return url;
}

DeepSeekRefiner::DeepSeekRefiner(std::shared_ptr<SecretStore> secrets, std::shared_ptr<HTTPSession> session,
                                 QUrl endpoint, QString model, std::optional<QTimeZone> timeZone)
    : DeepSeekRefiner(ProviderAuth::ownKey(std::move(secrets)), std::move(session), std::move(endpoint),
                      std::move(model), std::move(timeZone))
{
}

// Without a given zone, the system's zone is looked up once here and kept for later refinements.
DeepSeekRefiner::DeepSeekRefiner(ProviderAuth auth, std::shared_ptr<HTTPSession> session, QUrl endpoint,
                                 QString model, std::optional<QTimeZone> timeZone)
    : m_auth(std::move(auth)), m_session(std::move(session)), m_endpoint(std::move(endpoint)),
      m_model(std::move(model)), m_timeZone(timeZone.value_or(QTimeZone::systemTimeZone()))
{
}

Refinement DeepSeekRefiner::refine(const QString& rawTranscript, const std::optional<QString>& languageCode,
                                   const QDateTime& recordedAt, std::stop_token stop)
{
    // An empty callback means no partial results; the main overload tests it before each report.
    return refine(rawTranscript, languageCode, recordedAt, OnPartial(), std::move(stop));
}

Refinement DeepSeekRefiner::refine(const RefineRequest& request, std::stop_token stop)
{
    return refine(request, OnPartial(), std::move(stop));
}

Refinement DeepSeekRefiner::refine(const QString& rawTranscript, const std::optional<QString>& languageCode,
                                   const QDateTime& recordedAt, const OnPartial& onPartial,
                                   std::stop_token stop)
{
    return refine(RefineRequest{rawTranscript, EntrySource::voice, languageCode, recordedAt}, onPartial,
                  std::move(stop));
}

Refinement DeepSeekRefiner::refine(const RefineRequest& request, const OnPartial& onPartial,
                                   std::stop_token stop)
{
    // Authorisation first: a missing key or session is reported before
    // anything else, even for an empty text.
    const ResolvedAuth target = resolveTarget();
    // The request's source selects the style, which sets the wording of the messages as well as
    // the error for an empty text.
    const Prompts::Style& style = Prompts::forSource(request.source);
    const QString text = request.text.trimmed();
    if (text.isEmpty()) {
        throw JournalError::invalidResponse(style.emptyMessage);
    }
    const QString context = contextLines(request.languageCode, request.createdAt, style);

    const qsizetype length = TextUnits::characterCount(text);
    // The plan turns the length into a size cap and a part count, which then steer the cutting.
    // The log line below holds only counts, none of the entry's text.
    const TextChunker::PartPlan plan = TextChunker::partPlan(length, maxChunkChars(), maxConcurrentChunks());
    const QStringList parts = TextChunker::chunks(text, plan.cap, plan.count);
    log(QStringLiteral("refiner: %1 characters in %2 part(s)").arg(length).arg(parts.size()));

    ResultCollector collector(parts);
    CallGroup group(stop);
    const auto startPart = [&](qsizetype index) {
        // The captured values are copies, so a worker does not depend on this function's locals.
        // It does use the refiner itself, which stays valid because the group joins its threads
        // before refine is left.
        group.start([this, parts, index, context, style, target](std::stop_token token) -> CallResult {
            return TidiedPart{index, tidy(parts, index, context, style, target, std::move(token))};
        });
    };

    group.start([this, text, context, style, target](std::stop_token token) -> CallResult {
        return label(text, context, style, target, std::move(token));
    });
    // Counts calls whose result has not been taken yet, beginning with the labelling call. Each
    // start must raise it and each next() lower it: too low and results are dropped, too high and
    // the loop waits forever.
    int running = 1;
    // With six parts, parts 0 to 3 start here and five calls run in all; parts 4 and 5 follow as
    // earlier ones finish. The bound by the part total is what makes dereferencing the optional
    // index valid.
    for (qsizetype i = 0; i < std::min(maxConcurrentChunks(), collector.totalParts()); ++i) {
        startPart(*collector.startNextPart());
        ++running;
    }

    while (running > 0) {
        const CallResult result = group.next();
        --running;
        const std::optional<PartialRefinement> report = collector.take(result);
        // Only a finished part frees a place in the window. Starting a part when the labelling
        // call ends would put five tidy calls in flight instead of four.
        if (std::holds_alternative<TidiedPart>(result)) {
            // The window slides as soon as any part is done, before the
            // report is handed out, so the calls stay busy meanwhile.
            if (const std::optional<qsizetype> index = collector.startNextPart()) {
                startPart(*index);
                ++running;
            }
        }
        if (report && onPartial) {
            onPartial(*report);
        }
    }
    // The loop has taken every started call's result and none failed, so the label and all parts
    // are present.
    return collector.refinement();
}

QString DeepSeekRefiner::contextLines(const std::optional<QString>& languageCode, const QDateTime& createdAt,
                                      const Prompts::Style& style) const
{
    return Prompts::contextLines(languageCode, createdAt, style, m_timeZone);
}

// Static, so that DeepSeekAssistant can use the same key slot, header and proxy path with its own
// endpoint.
AuthTarget DeepSeekRefiner::authTarget(const QUrl& endpoint)
{
    return AuthTarget{SecretKey::deepSeekAPIKey, endpoint, QStringLiteral("Authorization"),
                      QStringLiteral("Bearer "), QString::fromLatin1(proxyPath)};
}

// Runs once per refinement; all its calls share the resolved target, so a key changed midway takes
// effect with the next refinement.
ResolvedAuth DeepSeekRefiner::resolveTarget() const
{
    return m_auth.resolve(authTarget(m_endpoint));
}

TolerantJSON::Metadata DeepSeekRefiner::label(const QString& text, const QString& context,
                                              const Prompts::Style& style, const ResolvedAuth& target,
                                              std::stop_token stop) const
{
    const Prompts::Messages messages = Prompts::metadataMessages(text, context, style);
    return TolerantJSON::metadata(
        complete(messages.system, messages.user, metadataMaxTokens, target, std::move(stop)));
}

// The message builder gets the whole list of parts along with the index, not just the one part. An
// empty or missing "tidy" counts as a failure, which ends the refinement instead of leaving a hole
// in the text. Errors number parts from one, so index 2 is reported as part 3; a text in one piece
// gets no number.
QString DeepSeekRefiner::tidy(const QStringList& parts, qsizetype index, const QString& context,
                              const Prompts::Style& style, const ResolvedAuth& target,
                              std::stop_token stop) const
{
    const Prompts::Messages messages = Prompts::tidyMessages(parts, index, context, style);
    const QJsonObject answer =
        complete(messages.system, messages.user, tidyMaxTokens, target, std::move(stop));
    const QString tidied = TolerantJSON::string(answer.value(QStringLiteral("tidy"))).value_or(QString());
    if (tidied.isEmpty()) {
        throw JournalError::invalidResponse(parts.size() == 1
                                                ? QStringLiteral("DeepSeek returned no tidy text")
                                                : QStringLiteral("DeepSeek returned no tidy text for part ") +
                                                      QString::number(index + 1));
    }
    return tidied;
}

// Common route of the labelling and tidy calls. JSON mode is on because both read named fields
// from the reply.
QJsonObject DeepSeekRefiner::complete(const QString& system, const QString& user, int maxTokens,
                                      const ResolvedAuth& target, std::stop_token stop) const
{
    return ChatCompletion::complete(*m_session, m_model, system, user, maxTokens, target, std::move(stop),
                                    {.temperature = ChatCompletion::temperature, .jsonMode = true});
}

} // namespace jg
