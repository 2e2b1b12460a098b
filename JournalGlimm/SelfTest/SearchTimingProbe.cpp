/*
 * Times two costs on a live model and reports them through a SelfTestRun: lookups by id, then one
 * setSearchText call per typed character. run copies the ids, has timeLookups measure them with
 * two pool sizes, and then types two queries with pauses between keystrokes. After each pause it
 * checks that the model still exists and the run has not been stopped, since both can change while
 * the coroutine is suspended.
 */
#include "JournalGlimm/SelfTest/SearchTimingProbe.h"

#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"
#include "JournalGlimm/Sidebar/SidebarSections.h"

#include <algorithm>
#include <QElapsedTimer>
#include <QPointer>

namespace jg {

namespace {

constexpr double typingStartDelay = 2.0;
constexpr double keystrokeDelay = 0.1;
constexpr double settleDelay = 1.0;

double milliseconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Runs without suspending: the entry list cannot change under the loop.
void timeLookups(const AppModel& model, const QStringList& ids, qsizetype pool, SelfTestRun& run)
{
    QElapsedTimer timer;
    timer.start();
    int found = 0;
    // The pool must not be empty, or the remainder would divide by zero; run returns early when
    // there are no ids. With a pool of 30, 7919 % 30 is 29, so the ids are visited as 0, 29, 28
    // and so on through all 30.
    for (qint64 index = 0; index < SearchTimingProbe::lookups; ++index) {
        if (model.entry(ids.at((index * SearchTimingProbe::stride) % pool))) {
            ++found;
        }
    }
    // Milliseconds times 1000 are microseconds: 20000 lookups in 10 ms come out as 0.5 us each.
    const double perLookup = milliseconds(timer) * 1000 / SearchTimingProbe::lookups;
    run.say(
        QString::asprintf("entry(id) %d lookups among the first %d of %d entries: %.3f us/lookup (found %d)",
                          SearchTimingProbe::lookups, int(pool), int(ids.size()), perLookup, found));
}

} // namespace

QCoro::Task<> SearchTimingProbe::run(AppModel& model)
{
    // Turns null if the model is destroyed during a pause, where the reference alone would dangle
    // unnoticed.
    QPointer<AppModel> alive(&model);
    SelfTestRun run({QStringLiteral("perf: "), model.clock().shared_from_this(), {}});
    co_await run.pause(typingStartDelay);
    if (!alive || run.isStopped()) {
        co_return;
    }
    QStringList ids;
    for (const Entry& entry : model.entries()) {
        ids.append(entry.id);
    }
    if (ids.isEmpty()) {
        run.say(QStringLiteral("no entries"));
        co_return;
    }
    // With more than 30 entries the second pass repeats the same number of lookups over fewer ids,
    // which shows whether the spread of ids matters. With 30 or fewer both passes measure the same
    // pool.
    for (const qsizetype pool : {ids.size(), std::min<qsizetype>(ids.size(), smallPool)}) {
        timeLookups(model, ids, pool, run);
    }
    for (const QString& query : {QStringLiteral("coffee morning"), QStringLiteral("zzzz")}) {
        QString typed;
        for (const QChar character : query) {
            typed.append(character);
            // Only what the GUI thread does at once: the search itself runs
            // later, off this thread, after the debounce.
            QElapsedTimer timer;
            timer.start();
            model.setSearchText(typed);
            const double spent = milliseconds(timer);
            run.say(QString::asprintf("keystroke '%s': main thread %.3f ms", qUtf8Printable(typed), spent));
            co_await run.pause(keystrokeDelay);
            if (!alive || run.isStopped()) {
                co_return;
            }
        }
        // Gives the debounced search time to finish; read at once, the counts could still belong
        // to an earlier text.
        co_await run.pause(settleDelay);
        if (!alive || run.isStopped()) {
            co_return;
        }
        run.say(QStringLiteral("'") + query + QStringLiteral("' shows ") +
                QString::number(model.sidebarResultCount()) + QStringLiteral(" rows in ") +
                QString::number(model.sidebarSections().size()) + QStringLiteral(" months"));
        model.setSearchText(QString());
        co_await run.pause(settleDelay);
        if (!alive || run.isStopped()) {
            co_return;
        }
    }
    run.say(QStringLiteral("search timing complete"));
}

} // namespace jg
