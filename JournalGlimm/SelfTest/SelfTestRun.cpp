/*
 * Gives a self-test scenario its log lines, checks, timed waits and shutdown. A scenario builds
 * one run, awaits its pauses and polls, and reports through check() or fail(), which both feed the
 * failure list that summary() prints. The runs of the process share one list of raw pointers and
 * each owns a stop source. finish() runs the restore steps, logs the result, then stops the listed
 * runs and asks the application to quit. Once a run is stopped, say() writes nothing and finish()
 * returns without restoring, so restores depend on finish() being reached first.
 */
#include "JournalGlimm/SelfTest/SelfTestRun.h"

#include "JournalCore/Support/Log.h"

#include <cmath>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>

namespace jg {

namespace {

// The runs alive in this process. The first to finish ends the process for
// all, so it stops the others: none of their lines may follow its "complete".
QList<SelfTestRun*>& liveRuns()
{
    static QList<SelfTestRun*> runs;
    return runs;
}

double seconds(ModelClock::Instant duration)
{
    return std::chrono::duration<double>(duration).count();
}

void quitApplication()
{
    QCoreApplication::quit();
}

} // namespace

SelfTestRun::SelfTestRun(Options options) : m_options(std::move(options))
{
    // A caller may pass a null clock or an empty quit function; both are filled in here, so the
    // later code calls them without testing.
    if (!m_options.clock) {
        m_options.clock = ModelClock::system();
    }
    if (!m_options.quit) {
        m_options.quit = &quitApplication;
    }
    m_hold = readHold(qgetenv(m_options.holdVariable.constData()));
    // The list holds plain pointers, so the destructor must take this one out again before the
    // object is gone.
    liveRuns().append(this);
}

SelfTestRun::~SelfTestRun()
{
    liveRuns().removeOne(this);
    for (const QString& folder : std::as_const(m_scratchFolders)) {
        QDir(folder).removeRecursively();
    }
}

void SelfTestRun::say(const QString& text)
{
    if (!isStopped()) {
        log(m_options.prefix + text);
    }
}

bool SelfTestRun::check(bool result, const QString& label)
{
    if (result) {
        say(QStringLiteral("ok ") + label);
    } else {
        say(QStringLiteral("FAIL ") + label);
        m_failures.append(label);
    }
    return result;
}

void SelfTestRun::fail(const QString& label, const QString& line)
{
    say(QStringLiteral("FAIL ") + line);
    m_failures.append(label);
}

QCoro::Task<> SelfTestRun::pause(double duration)
{
    // The clock outlives this run if the scenario is torn down mid-sleep.
    const std::shared_ptr<ModelClock> clock = m_options.clock;
    co_await clock->sleep(duration, m_stop.get_token());
}

QCoro::Task<> SelfTestRun::shot(const QString& name)
{
    if (m_hold <= 0) {
        co_return;
    }
    say(QStringLiteral("shot ") + name);
    co_await pause(m_hold);
}

// The clock and the stop token are copied into the coroutine, so the loop itself touches no member
// after the first suspension. With an interval of 0.05 and a time-out of 0.12, the sleeps are
// about 0.05, 0.05 and 0.02. A time-out of 0 gives exactly one look.
QCoro::Task<bool> SelfTestRun::waitUntil(std::function<bool()> condition, double interval, double timeout)
{
    const std::shared_ptr<ModelClock> clock = m_options.clock;
    const std::stop_token stop = m_stop.get_token();
    const ModelClock::Instant start = clock->continuousNow();
    bool seen = condition();
    while (!seen && !stop.stop_requested()) {
        const double elapsed = seconds(clock->continuousNow() - start);
        // Written as a negation so that a time-out that is not a number also ends the loop.
        if (!(elapsed < timeout)) {
            break;
        }
        // The last look falls on the time-out itself, not an interval past it.
        const double step = std::min(interval, timeout - elapsed);
        co_await clock->sleep(step, stop);
        seen = condition();
    }
    co_return seen;
}

void SelfTestRun::addRestore(std::function<void()> restore)
{
    m_restores.append(std::move(restore));
}

void SelfTestRun::finish()
{
    if (m_finished || isStopped()) {
        return;
    }
    // Set before the restore steps run, so a step that calls finish() again returns at once
    // instead of running the list twice.
    m_finished = true;
    for (const std::function<void()>& restore : std::as_const(m_restores)) {
        restore();
    }
    // The last two lines must be written before the loop below, because that loop stops this run
    // as well and say() is silent from then on.
    say(summary());
    say(QStringLiteral("complete"));
    for (SelfTestRun* other : liveRuns()) {
        other->stop();
    }
    m_options.quit();
}

void SelfTestRun::note(const QString& name, const QString& value)
{
    m_notes.append(name + QLatin1Char('=') + value);
}

void SelfTestRun::removeAfterFinish(const QString& folder)
{
    // An empty path has to be refused: QDir takes it as the current directory, and the destructor
    // would remove that with everything in it.
    if (!folder.isEmpty() && !m_scratchFolders.contains(folder)) {
        m_scratchFolders.append(folder);
    }
}

void SelfTestRun::stop()
{
    m_stop.request_stop();
}

bool SelfTestRun::isStopped() const
{
    return m_stop.stop_requested();
}

QString SelfTestRun::summary() const
{
    if (m_failures.isEmpty()) {
        return QStringLiteral("all checks passed");
    }
    return QString::number(m_failures.size()) + QStringLiteral(" check(s) failed: ") +
           m_failures.join(QStringLiteral("; "));
}

double SelfTestRun::readHold(const QByteArray& text)
{
    // Blanks around the number make it unreadable, as they do for the
    // watchdog's time-out; QLocale would skip them.
    if (text.isEmpty() || text.trimmed().size() != text.size()) {
        return 0;
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(QString::fromLatin1(text), &ok);
    // "1.5" gives 1.5, while "-2" and "inf" both give 0, so shot() can treat every refused text as
    // no hold.
    if (!ok || !std::isfinite(value) || value < 0) {
        return 0;
    }
    return value;
}

QString SelfTestRun::list(const QStringList& items)
{
    QStringList quoted;
    for (const QString& item : items) {
        quoted.append(QLatin1Char('"') + item + QLatin1Char('"'));
    }
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString SelfTestRun::boolean(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString SelfTestRun::number(double value)
{
    return QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// An empty file gives an empty byte array, which is distinct from the missing value for a file
// that could not be opened.
std::optional<QByteArray> readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

} // namespace jg
