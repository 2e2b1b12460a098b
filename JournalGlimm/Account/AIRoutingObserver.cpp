/*
 * Reacts to a changed AI mode by rebuilding the pipeline runner and feeding waiting entries back
 * to it a few at a time. Calls to scheduleInputsChanged() start a zero-length timer, whose timeout
 * compares the host's current mode with the built one; only a difference leads on to resume().
 * That starts a coroutine which polls the entries through the host, and a generation counter
 * shared by the resumes lets the newest retire those before it.
 */
#include "JournalGlimm/Account/AIRoutingObserver.h"

#include "JournalCore/Support/Log.h"
#include "JournalGlimm/Foundation/ModelClock.h"

#include <QPointer>
#include <utility>

namespace jg {

namespace {

// A state written within this much before the hand-over still counts as
// written after it: dates are kept to the millisecond.
constexpr qint64 handOverSlackMilliseconds = 1;

} // namespace

AIRoutingObserver::AIRoutingObserver(Host host, std::shared_ptr<ModelClock> clock, const AIMode& builtMode,
                                     QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_clock(std::move(clock)), m_builtMode(builtMode)
{
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(0);
    connect(&m_coalesce, &QTimer::timeout, this, &AIRoutingObserver::inputsChanged);
    log(QStringLiteral("ai-routing: ") + builtMode.label());
}

AIRoutingObserver::~AIRoutingObserver()
{
    m_alive.request_stop();
}

void AIRoutingObserver::scheduleInputsChanged()
{
    if (!m_coalesce.isActive()) {
        m_coalesce.start();
    }
}

void AIRoutingObserver::inputsChanged()
{
    const AIMode mode = m_host.aiMode();
    if (mode == m_builtMode) {
        return;
    }
    log(QStringLiteral("ai-routing: ") + m_builtMode.label() + QStringLiteral(" -> ") + mode.label());
    // Kept to tell whether rebuildRunner() reached setBuiltMode(). Without the fallback below, the
    // next call would see the same change again and repeat the reaction.
    const AIMode before = m_builtMode;
    // Building a runner makes a transcriber, which records its mode here.
    m_host.rebuildRunner();
    if (m_builtMode == before) {
        // No runner was built (no library is open): remember the mode seen.
        m_builtMode = mode;
    }
    const bool withMissingKeys = mode.kind() == AIMode::Kind::managed || mode.kind() == AIMode::Kind::ownKeys;
    resume(m_host.entriesWaitingForAccount(withMissingKeys), QStringLiteral("mode ") + mode.label());
}

void AIRoutingObserver::resume(const QStringList& ids, const QString& reason)
{
    if (ids.isEmpty()) {
        return;
    }
    log(QStringLiteral("ai-routing: resuming ") + QString::number(ids.size()) +
        (ids.size() == 1 ? QStringLiteral(" entry") : QStringLiteral(" entries")) +
        QStringLiteral(" waiting for the account (") + reason + QLatin1Char(')'));
    runResume(ids, ++m_resumeGeneration);
}

QCoro::Task<> AIRoutingObserver::runResume(QStringList ids, quint64 generation)
{
    struct Handed {
        QString id;
        QDateTime startedAt;
    };
    const QPointer<AIRoutingObserver> self(this);
    const std::shared_ptr<ModelClock> clock = m_clock;
    const std::stop_token alive = m_alive.get_token();
    QList<Handed> handed;
    qsizetype next = 0;
    while (true) {
        // The observer may have gone during the sleep, so self is tested before the member is
        // read.
        if (!self || m_resumeGeneration != generation) {
            co_return;
        }
        const QDateTime now = clock->now();
        handed.removeIf(
            [&](const Handed& item) { return hasSettled(m_host.entry(item.id), item.startedAt, now); });
        // With five ids the first pass hands over two; the third follows on a later poll that
        // finds one of them settled.
        while (handed.size() < resumeConcurrency && next < ids.size()) {
            const QString id = ids.at(next++);
            if (!m_host.entry(id)) {
                continue; // deleted meanwhile
            }
            handed.append({id, now});
            m_host.process(id);
        }
        if (handed.isEmpty() && next >= ids.size()) {
            co_return;
        }
        co_await clock->sleep(resumePollInterval, alive);
    }
}

bool AIRoutingObserver::hasSettled(const std::optional<Entry>& entry, const QDateTime& startedAt,
                                   const QDateTime& now)
{
    if (!entry) {
        return true;
    }
    const PipelineState& state = entry->pipeline;
    // An older stamp means the pipeline has not written to the entry yet, so its failed or waiting
    // state dates from before the hand-over. For a hand-over at 12:00:00.001, a stamp of
    // 12:00:00.000 counts and one of 11:59:59.999 does not.
    if (state.updatedAt >= startedAt.addMSecs(-handOverSlackMilliseconds)) {
        return PipelineStages::isTerminal(state.stage) || state.isWaiting();
    }
    return startedAt.msecsTo(now) > qint64(resumeGiveUpAfter * 1000);
}

} // namespace jg
