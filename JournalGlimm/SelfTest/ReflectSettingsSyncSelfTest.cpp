/*
 * Plays the automatic-reflection switch against a fake settings server and counts the reads and
 * writes that reach it. SyncRun puts the fake and a token source into the controller through its
 * override hooks, then goes from signed out to signed in, a slow server, a flip online, a flip
 * offline and an expired session, handing each result to the caller's check. The steps build on
 * one another: each starts from the switch, the server value and the counters the last one left.
 * At the end restore() takes the hooks out again.
 */
#include "JournalGlimm/SelfTest/ReflectSettingsSyncSelfTest.h"

#include "JournalCore/Reflections/ReflectionSchedule.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Model/DayClock.h"
#include "JournalGlimm/Reflections/ReflectionsController.h"
#include "JournalGlimm/SelfTest/SelfTestJournalSettings.h"
#include "JournalGlimm/SelfTest/SelfTestRun.h"

#include <chrono>
#include <QPointer>

namespace jg {

namespace {

// The deadline of the checks made at start and on coming to the front.
constexpr double deadline = ReflectionsController::syncDeadlineSeconds;
// The fake server's wait in the slow step, far past the deadline.
constexpr double slowServerSeconds = 30;
// What the slow step may take at most: the deadline and some slack.
constexpr double slowStepLimit = 7;

// Holds the model and its controller weakly, as both are used across waits; alive() has to be
// asked after a wait before either is touched.
class SyncRun {
public:
    SyncRun(AppModel& model, QString week, QDateTime now, std::shared_ptr<ModelClock> sleeper,
            ReflectSettingsSyncSelfTest::Check check)
        : m_model(&model), m_controller(&model.reflections()), m_week(std::move(week)), m_now(std::move(now)),
          m_fake(std::make_shared<SelfTestJournalSettings>(std::move(sleeper))), m_check(std::move(check))
    {
    }

    QCoro::Task<> run();

private:
    bool alive() const { return m_model && m_controller; }
    ReflectionsController& controller() const { return *m_controller; }
    // Asks the schedule with a fixed moment, an assistant present and no stored weeks. That leaves
    // the switch as the condition these steps vary, and the reflection the caller has already
    // written for the week does not hide the answer.
    std::optional<QString> dueWeek() const
    {
        return ReflectionSchedule::dueWeek(m_now, m_model->entries(), {}, controller().autoEnabled(), true,
                                           m_model->dayClock().calendar());
    }
    // Changes just the token source. Nothing is sent by this alone; the next sync or flip sees the
    // new state.
    void signIn(bool on)
    {
        if (on) {
            controller().setTokenOverride([] {
                return std::optional<QString>(QString::fromLatin1(ReflectSettingsSyncSelfTest::sessionToken));
            });
        } else {
            controller().setTokenOverride([] { return std::optional<QString>(); });
        }
    }
    // Awaits the check a flip starts, if it starts one; says whether it did.
    QCoro::Task<bool> flip(bool on);
    QCoro::Task<> sync(bool force, std::optional<double> within);
    void restore();

    QPointer<AppModel> m_model;
    QPointer<ReflectionsController> m_controller;
    QString m_week;
    QDateTime m_now;
    std::shared_ptr<SelfTestJournalSettings> m_fake;
    ReflectSettingsSyncSelfTest::Check m_check;
    // The unsent mark as found, because the steps below set and clear it; restore() puts it back.
    bool m_pendingAtStart = false;
};

// Goes through the user's own path, unlike setAutoEnabled, which the set-up uses. An empty
// optional means the flip started no server check, and the signed-out step relies on that answer.
QCoro::Task<bool> SyncRun::flip(bool on)
{
    std::optional<QCoro::Task<>> sending = controller().setAutoEnabledByUser(on);
    if (!sending) {
        co_return false;
    }
    co_await *sending;
    co_return true;
}

// `force` is true for the checks made as at start and false for those made as on coming to the
// front, which may be skipped. An empty `within` sets no deadline.
QCoro::Task<> SyncRun::sync(bool force, std::optional<double> within)
{
    auto syncing = controller().syncWithServer(force, within);
    co_await syncing;
}

QCoro::Task<> SyncRun::run()
{
    // Set-up: the fake, signed out, the switch on.
    m_pendingAtStart = controller().pendingUpload();
    // Comes before the first sync, so that the calls below go to the fake and not to the real
    // service.
    controller().setSettingsOverride(m_fake);
    signIn(false);
    // The caller has already written reflections, so "writes nothing" is measured against this
    // count and not against zero.
    const qsizetype storedAtStart = controller().history().size();
    controller().setAutoEnabled(true);

    // Signed out.
    auto first = sync(true, deadline);
    co_await first;
    if (!alive()) {
        co_return;
    }
    // The same check without a deadline: signed out, neither form may call the server.
    auto second = sync(true, std::nullopt);
    co_await second;
    if (!alive()) {
        co_return;
    }
    auto flipping = flip(false);
    const bool started = co_await flipping;
    if (!alive()) {
        co_return;
    }
    m_check(m_fake->gets() == 0 && m_fake->patches() == 0 && !started && !controller().autoEnabled() &&
                !controller().pendingUpload() && !controller().signedIn(),
            QStringLiteral("signed out: no server calls, the flip stays local (gets ") +
                QString::number(m_fake->gets()) + QStringLiteral(", patches ") +
                QString::number(m_fake->patches()) + QLatin1Char(')'));

    // Signed in; the server says off.
    controller().setAutoEnabled(true);
    signIn(true);
    // Shows that the week is due with the switch on, so that the missing answer after the sync can
    // be put down to the server's "off".
    m_check(dueWeek() == m_week, QStringLiteral("local on: ") + m_week + QStringLiteral(" due"));
    // The fake's value is still off here, while the local switch has just been turned on, so the
    // check has a difference to settle.
    auto atStart = sync(true, deadline);
    co_await atStart;
    if (!alive()) {
        co_return;
    }
    m_check(!controller().autoEnabled() && controller().signedIn(),
            QStringLiteral("start: the server's 'off' replaces the local 'on'"));
    // The one read comes from the check just made; the two signed-out checks before it added none.
    m_check(m_fake->gets() == 1 && m_fake->patches() == 0,
            QStringLiteral("server-driven change sends no PATCH (gets ") + QString::number(m_fake->gets()) +
                QStringLiteral(", patches ") + QString::number(m_fake->patches()) + QLatin1Char(')'));
    m_check(!dueWeek(), QStringLiteral("server 'off' stops auto-generation (dueWeek nil)"));
    auto generating = controller().autoGenerateIfDue();
    co_await generating;
    if (!alive()) {
        co_return;
    }
    m_check(!controller().generatingWeek() && controller().history().size() == storedAtStart,
            QStringLiteral("autoGenerateIfDue writes nothing while the server says off"));
    // Not forced and made moments after the last check, so the count of reads has to stay at 1.
    auto onActivation = sync(false, deadline);
    co_await onActivation;
    if (!alive()) {
        co_return;
    }
    m_check(m_fake->gets() == 1, QStringLiteral("activation within 10 minutes makes no call (gets ") +
                                     QString::number(m_fake->gets()) + QLatin1Char(')'));

    // A slow server.
    m_fake->setDelay(slowServerSeconds);
    // Measured on the steady clock, which a change of the date or the moved wall clock does not
    // affect.
    const auto slowStart = std::chrono::steady_clock::now();
    controller().clearLastServerCheck();
    auto slow = sync(true, deadline);
    co_await slow;
    if (!alive()) {
        co_return;
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - slowStart).count();
    // The server's 30 s would go far over the limit of 7 s, so passing means that the deadline
    // ended the wait. The switch keeps the "off" from the earlier answer.
    m_check(elapsed < slowStepLimit && !controller().autoEnabled(),
            QStringLiteral("slow server: start waits ") + QString::asprintf("%.1f", elapsed) +
                QStringLiteral(" s, keeps the local value"));

    // A flip while online.
    m_fake->setDelay(std::nullopt);
    // Counted from here on, since the call that was cut off may have been counted as well.
    int getsBefore = m_fake->gets();
    int patchesBefore = m_fake->patches();
    auto flipOn = flip(true);
    co_await flipOn;
    if (!alive()) {
        co_return;
    }
    const QList<bool> sent = m_fake->patchValues();
    // One write and no read: a flip sends the new value without first asking for the server's.
    m_check(m_fake->patches() == patchesBefore + 1 && m_fake->gets() == getsBefore && !sent.isEmpty() &&
                sent.constLast() && !controller().pendingUpload(),
            QStringLiteral("flip on: one PATCH true (patches ") +
                QString::number(m_fake->patches() - patchesBefore) + QStringLiteral(", values ") +
                ReflectSettingsSyncSelfTest::values(sent) + QLatin1Char(')'));
    m_check(dueWeek() == m_week, QStringLiteral("on again: ") + m_week + QStringLiteral(" due"));

    // A flip while offline.
    m_fake->setOffline(true);
    auto flipOffline = flip(false);
    co_await flipOffline;
    if (!alive()) {
        co_return;
    }
    // The stored mark is asked for as well as the controller's own. Comparing the optional with
    // true also fails when no mark was stored.
    const std::optional<bool> storedUnsent = controller().storedPendingUpload();
    m_check(!controller().autoEnabled() && controller().pendingUpload() && m_fake->serverValue() &&
                storedUnsent == true,
            QStringLiteral("offline flip: off locally, remembered as unsent, server still on"));
    m_fake->setOffline(false);
    getsBefore = m_fake->gets();
    patchesBefore = m_fake->patches();
    // Without this, the unforced check below would fall within ten minutes of an earlier one and
    // make no call.
    controller().clearLastServerCheck();
    auto nextCheck = sync(false, deadline);
    co_await nextCheck;
    if (!alive()) {
        co_return;
    }
    // While a value is unsent the check sends it instead of reading. A read would bring back the
    // server's "on" and undo the user's flip.
    m_check(m_fake->patches() == patchesBefore + 1 && m_fake->gets() == getsBefore && !m_fake->serverValue(),
            QStringLiteral("next check sends the unsent 'off' (PATCH, no GET)"));
    m_check(!controller().autoEnabled() && !controller().pendingUpload(),
            QStringLiteral("unsent value not overwritten, now sent"));

    // An expired session.
    m_fake->setExpired(true);
    // Compared with afterwards instead of expecting none, because the caller's step without a key
    // may have left an error here.
    const std::optional<QString> errorBefore = controller().lastError();
    auto flipExpired = flip(true);
    co_await flipExpired;
    if (!alive()) {
        co_return;
    }
    m_check(controller().autoEnabled() && !controller().pendingUpload() &&
                controller().lastError() == errorBefore,
            QStringLiteral("401: stops quietly, keeps the local value"));
    m_fake->setExpired(false);
    restore();
}

// Takes the fake and the token source out and puts the unsent mark back. The time of the last
// check is cleared too, since it belongs to a check against the fake and could hold back the next
// real one.
void SyncRun::restore()
{
    if (!m_controller) {
        return;
    }
    controller().setPendingUpload(m_pendingAtStart);
    controller().setSettingsOverride(nullptr);
    controller().setTokenOverride({});
    controller().clearLastServerCheck();
}

} // namespace

QCoro::Task<> ReflectSettingsSyncSelfTest::run(AppModel& model, QString week, QDateTime now,
                                               std::shared_ptr<ModelClock> sleeper, Check check)
{
    // Lives in this coroutine's frame while run() is awaited, so the steps can use its members
    // across their waits.
    SyncRun syncRun(model, std::move(week), std::move(now), std::move(sleeper), std::move(check));
    co_await syncRun.run();
}

QString ReflectSettingsSyncSelfTest::values(const QList<bool>& values)
{
    QStringList written;
    for (const bool value : values) {
        written.append(SelfTestRun::boolean(value));
    }
    return QLatin1Char('[') + written.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace jg
